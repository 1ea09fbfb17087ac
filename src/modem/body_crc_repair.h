#pragma once
// The body CRC as a check on the enhanced decoding's data blocks. While a
// message with a known header comes in, every data block, and a block due
// but lost, is also kept as the soft decoding reads it best with the
// block's own sync nibbles, whatever the probability. When the message is
// complete but for weak or lost blocks, or has no fault and fails its body
// CRC, at most two bodies are tried against the CRC the header carries:
// the failed and lost codewords taken from that second reading (which may
// be the body as decoded: a weak block's failed codewords can still hold
// the right data nibbles), then every codeword that reads differently there
// (which also undoes a miscorrection of the hard decoding). A try is made
// only when each codeword it changes reaches kMinLogLikelihood: on the
// sensitivity trials nearly every try above it matched and nearly none
// below -30 did, so wrong bodies are rarely offered to the CRC, which lets
// one in 65536 through. The counters give the false-acceptance estimate:
// tries times 2^-16.
#include <cstdint>

#include "modem/block_codec.h"
#include "modem/msg_header.h"

namespace veltrin {

// A data block's second reading.
struct BlockAlternative {
    std::uint8_t bytes[kBlockBytes] = {};
    unsigned failed = 0;       // bit q: codeword q failed or did not fit the block's pattern
    bool lastPattern = false;  // the block carried LastSync (wholly or mostly)
    double logLikelihood[kBlockCodewords] = {};  // of each codeword as read here
};

class BodyCrcRepair {
public:
    // Smallest log-probability of a codeword a try may change.
    static constexpr double kMinLogLikelihood = -28.0;

    // A message with a header opens: nothing kept yet.
    void start();
    // The block whose 12 bytes went to body offset `at`, with its second
    // reading (null: none, as in the standard decoding).
    void noteBlock(int at, const BlockAlternative* alternative);
    // Whether the block at body offset `at` has a second reading.
    bool knows(int at) const
    {
        return at >= 0 && at % kBlockBytes == 0 && at / kBlockBytes < kBlocks && known_[at / kBlockBytes];
    }
    // Tries the bodies above on `body` (the first `length` bytes checked;
    // `bodyFailed`: the body as decoded is known to fail); true with `body`
    // replaced when one matches `bodyCrc`.
    bool repair(std::uint8_t body[kBodyBytes], int length, std::uint16_t bodyCrc, bool bodyFailed);

    // Bodies tried against the CRC, and those that matched, since construction.
    long long tries() const { return tries_; }
    long long repairs() const { return repairs_; }

private:
    static constexpr int kBlocks = kBodyBytes / kBlockBytes;

    std::uint8_t second_[kBodyBytes] = {};
    unsigned failed_[kBlocks] = {};
    double logLikelihood_[kBlocks][kBlockCodewords] = {};
    bool known_[kBlocks] = {};
    long long tries_ = 0;
    long long repairs_ = 0;
};

}  // namespace veltrin
