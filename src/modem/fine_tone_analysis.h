#pragma once
// Tone analysis of the enhanced decoding: the standard tone estimate for the
// symbol timing, plus, per hop, the power of a finer spectrum (a quarter of
// the tone spacing per bin) around the 18 tone positions, kept for the last
// 1024 hops so that a soft block decoding can measure every tone at the
// hops where the block search read the symbols, under every frequency
// offset the standard analysis would still find the tones at.
#include "modem/symbol_timing.h"
#include "modem/tone_analysis.h"

namespace veltrin {

class FineToneAnalysis : public ToneAnalysis {
public:
    static constexpr int kBinsPerPosition = 4;
    // Offsets tried, in fine bins either side of the nominal tones: as far
    // as the standard analysis searches beyond the tone band (two and a half
    // tone spacings and 120 Hz), 174 bins at speed 1.
    static constexpr int kOffsetLimit = 176;
    static constexpr int kMaxBins = 17 * kBinsPerPosition + 2 * kOffsetLimit + 1;
    static constexpr int kMaxOffsets = 2 * kOffsetLimit + 1;

    void configure(const DecoderGeometry& geometry) override;
    HopTone analyse(const float* window, bool analyse, const SpectrumOut* spectrum, int hopIndex) override;

    bool usable() const { return usable_; }
    // Offsets tried either side of the nominal tones, in fine bins.
    int maxOffset() const { return maxOffset_; }
    // Fine-bin powers of a history slot; bin maxOffset() + 4k is tone k when
    // the transmitter is on frequency.
    const float* powersAt(int hopIndex) const { return powers_[SymbolTiming::wrap(hopIndex)]; }
    // Per offset -maxOffset()..maxOffset() (index offset + maxOffset()): the
    // largest power of the 18 tones of a history slot under that offset.
    const float* strongestAt(int hopIndex) const { return strongest_[SymbolTiming::wrap(hopIndex)]; }

private:
    static constexpr int kMaxFineSize = 16384;
    StandardToneAnalysis standard_;
    DecoderGeometry g_{};
    bool usable_ = false;
    int fineSize_ = 0;
    int maxOffset_ = 0;
    int bins_ = 0;
    int firstBin_ = 0;  // fine bin of powers_[h][0]
    float powers_[SymbolTiming::kHistorySize][kMaxBins] = {};
    float strongest_[SymbolTiming::kHistorySize][kMaxOffsets] = {};
    float re_[kMaxFineSize / 2 + 1] = {};
    float im_[kMaxFineSize / 2 + 1] = {};
    float workRe_[kMaxFineSize / 2] = {};
    float workIm_[kMaxFineSize / 2] = {};
};

}  // namespace veltrin
