#include "modem/body_crc_repair.h"

#include <algorithm>
#include <cstring>

#include "modem/crc16.h"

namespace veltrin {

void BodyCrcRepair::start() { std::fill(known_, known_ + kBlocks, false); }

void BodyCrcRepair::noteBlock(int at, const BlockAlternative* alternative)
{
    if (at < 0 || at % kBlockBytes != 0 || at / kBlockBytes >= kBlocks)
        return;
    const int b = at / kBlockBytes;
    known_[b] = alternative != nullptr;
    if (!alternative)
        return;
    std::memcpy(second_ + at, alternative->bytes, kBlockBytes);
    failed_[b] = alternative->failed;
}

bool BodyCrcRepair::repair(std::uint8_t body[kBodyBytes], int length, std::uint16_t bodyCrc)
{
    length = std::clamp(length, 0, kBodyBytes);
    const int blocks = (length + kBlockBytes - 1) / kBlockBytes;
    for (int b = 0; b < blocks; ++b)
        if (!known_[b])
            return false;  // a block missed or read without a second reading
    // Codeword q of a block carries its bytes q, 4 + q and 8 + q.
    auto take = [&](std::uint8_t* out, int b, unsigned codewords) {
        for (int q = 0; q < kBlockCodewords; ++q)
            if ((codewords >> q) & 1u)
                for (int j = 0; j < 3; ++j)
                    out[b * kBlockBytes + 4 * j + q] = second_[b * kBlockBytes + 4 * j + q];
    };
    std::uint8_t first[kBodyBytes], all[kBodyBytes];
    std::memcpy(first, body, kBodyBytes);
    std::memcpy(all, body, kBodyBytes);
    for (int b = 0; b < blocks; ++b) {
        take(first, b, failed_[b]);
        take(all, b, (1u << kBlockCodewords) - 1);
    }
    const auto n = static_cast<std::size_t>(length);
    const std::uint8_t* candidates[kMaxTries] = {first, all};
    for (const std::uint8_t* candidate : candidates) {
        // The body as it is failed already; the second try may be the first.
        if (std::memcmp(candidate, body, n) == 0 || (candidate == all && std::memcmp(all, first, n) == 0))
            continue;
        ++tries_;
        if (crc16(candidate, n) == bodyCrc) {
            ++repairs_;
            std::memcpy(body, candidate, n);
            return true;
        }
    }
    return false;
}

}  // namespace veltrin
