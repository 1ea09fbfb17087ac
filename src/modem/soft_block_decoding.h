#pragma once
// Soft-decision block decoding of the enhanced mode. From the fine tone
// powers of the 61 tones of a block (the one before it and its 60), at the
// block timing and frequency offset under which its strongest tones are
// strongest: noncoherent tone likelihoods, the probabilities of the 16 step
// values of every symbol from a forward-backward pass over the 18 tone
// positions, and a list decoding of every RS(15,7) codeword. The four
// codewords are decoded together: once some are accepted, their symbols are
// pinned in the tone trellis and the others are decoded again with the
// sharper values this gives their neighbours; where a block is likely (one
// of its codewords taken, or a message in progress) the list decoding also
// searches deeper, and a message's blocks are sought near the frequency
// offset of its last whole block. What the hard decoding of the block
// search's reading corrects comes first and stands (a whole block, or
// codewords with up to three corrections), so nothing the standard decoding
// gives is lost; a soft candidate is accepted only when its probability
// reaches a floor and its sync nibble is one the block can carry, which
// keeps noise from passing as blocks. All work arrays are fixed members.
#include <cstdint>

#include "modem/block_decoding.h"
#include "modem/codeword_list_decoding.h"
#include "modem/tone_trellis.h"

namespace veltrin {

class FineToneAnalysis;
class SymbolTiming;

class SoftBlockDecoding : public BlockDecoding {
public:
    static constexpr int kValues = ToneTrellis::kValues;
    // Smallest accepted log-probability of a codeword (the sum over its
    // symbols, natural log). In noise the probabilities of all 16^15 words
    // sum to 1 and average 16^-15, so the expected number of codewords with
    // one given sync nibble above exp(L) is at most 16^-9 exp(-L): at -18
    // about 1e-3, the share of noise words the hard decoding corrects into
    // a codeword with that nibble.
    static constexpr double kMinLogLikelihood = -22.0;
    // Values ranked at most this far below a symbol's best (natural log):
    // one bad symbol then weighs like an erasure instead of vetoing a codeword.
    static constexpr float kRankFloor = -3.0f;

    SoftBlockDecoding(const FineToneAnalysis& tones, const SymbolTiming& timing) : tones_(tones), timing_(timing) {}

    void prepare(const BlockReading& reading) override;
    int decodeCodeword(int q, std::uint8_t decoded[kRsLength]) override;
    bool soft() const override { return soft_; }
    bool bestWithSync(int q, std::uint8_t sync, std::uint8_t word[kRsLength], double& logLikelihood) override;

private:
    static constexpr int kTones = 61;  // the tone before the block and its 60
    static constexpr int kPositions = ToneTrellis::kPositions;

    void measureTones(const BlockReading& reading);
    void pinAccepted();
    // Symbol probabilities into logP, with the accepted codewords pinned or not.
    void runTrellis(bool pinning, float logP[kBlockSymbols][kValues]);
    void rankCodeword(const float logP[kBlockSymbols][kValues], int q, float rank[kRsLength][kValues],
                      const float* rows[kRsLength]) const;
    // Codeword q under logP among those with a sync nibble in `mask`: the
    // candidate the ranking prefers, or the one the log-probabilities rank
    // first when only that reaches `floor`; deep: search deeper for words
    // that can reach it.
    CodewordChoice listDecode(const float logP[kBlockSymbols][kValues], int q, unsigned mask, double floor, bool deep,
                              double& logLikelihood) const;
    bool decideCodeword(int q, bool deep);

    const FineToneAnalysis& tones_;
    const SymbolTiming& timing_;
    const BlockReading* reading_ = nullptr;
    bool soft_ = false;
    bool measured_ = false;  // tones measured for the prepared block
    bool unpinned_ = false;  // freeLogP_ made for it
    int offset_ = 0;
    // The offset of the last block read with all four codewords, and the
    // symbol clock then: where a message's next blocks are sought.
    bool havePrior_ = false;
    int priorOffset_ = 0;
    int priorClock_ = 0;
    float energy_[kTones][kPositions] = {};
    double like_[kTones][kPositions] = {};
    int pinned_[kBlockSymbols] = {};
    ToneTrellis trellis_;
    float logP_[kBlockSymbols][kValues] = {};
    float freeLogP_[kBlockSymbols][kValues] = {};  // nothing pinned
    bool accepted_[kBlockCodewords] = {};
    bool hardOk_[kBlockCodewords] = {};
    int hardErrors_[kBlockCodewords] = {};
    std::uint8_t hard_[kBlockCodewords][kRsLength] = {};
    std::uint8_t words_[kBlockCodewords][kRsLength] = {};
};

}  // namespace veltrin
