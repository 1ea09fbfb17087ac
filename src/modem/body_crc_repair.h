#pragma once
// The body CRC as a check on the enhanced decoding's data blocks. While a
// message with a known header comes in, every data block is also kept as
// the soft decoding reads it best with the block's own sync nibbles,
// whatever the probability. When the message is complete but for weak
// blocks and its body CRC fails, two bodies are tried against the CRC the
// header carries: the body with the failed codewords taken from that second
// reading, then the second reading of every codeword (which also undoes a
// hard decoding's miscorrection). At most two tries per message keep a
// wrong body passing the 16-bit CRC below 2 in 65536 messages that need
// them; the counters tell how often they were needed.
#include <cstdint>

#include "modem/block_codec.h"
#include "modem/msg_header.h"

namespace veltrin {

// A data block's second reading.
struct BlockAlternative {
    std::uint8_t bytes[kBlockBytes] = {};
    unsigned failed = 0;       // bit q: codeword q failed or did not fit the block's pattern
    bool lastPattern = false;  // the block carried LastSync (wholly or mostly)
};

class BodyCrcRepair {
public:
    static constexpr int kMaxTries = 2;

    // A message with a header opens: nothing kept yet.
    void start();
    // The block whose 12 bytes went to body offset `at`, with its second
    // reading (null: none, as in the standard decoding).
    void noteBlock(int at, const BlockAlternative* alternative);
    // Tries the bodies above on `body` (the first `length` bytes checked);
    // true with `body` replaced when one matches `bodyCrc`.
    bool repair(std::uint8_t body[kBodyBytes], int length, std::uint16_t bodyCrc);

    // Bodies tried against the CRC, and those that matched, since construction.
    long long tries() const { return tries_; }
    long long repairs() const { return repairs_; }

private:
    static constexpr int kBlocks = kBodyBytes / kBlockBytes;

    std::uint8_t second_[kBodyBytes] = {};
    unsigned failed_[kBlocks] = {};
    bool known_[kBlocks] = {};
    long long tries_ = 0;
    long long repairs_ = 0;
};

}  // namespace veltrin
