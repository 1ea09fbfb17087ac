/*
 * Keeps each data block's second reading in a slot per body block and, on request, builds at most
 * two candidate bodies from those readings, taking one whose CRC-16 matches. noteBlock fills a
 * slot as each block lands, start clears the slots for a new message, and repair then needs every
 * block covering `length` to have a slot filled.
 */
#include "modem/body_crc_repair.h"

#include <algorithm>
#include <cstring>

#include "modem/crc16.h"

namespace veltrin {

// Only the flags are cleared: the stale bytes and scores of other slots stay unread until
// noteBlock marks them known.
void BodyCrcRepair::start() { std::fill(known_, known_ + kBlocks, false); }

void BodyCrcRepair::noteBlock(int at, const BlockAlternative* alternative)
{
    // Offsets off a block boundary or past the body are ignored; at = 24 fills slot 2.
    if (at < 0 || at % kBlockBytes != 0 || at / kBlockBytes >= kBlocks)
        return;
    const int b = at / kBlockBytes;
    // A null reading unmarks the slot, so repair refuses the whole body.
    known_[b] = alternative != nullptr;
    if (!alternative)
        return;
    std::memcpy(second_ + at, alternative->bytes, kBlockBytes);
    failed_[b] = alternative->failed;
    std::copy(alternative->logLikelihood, alternative->logLikelihood + kBlockCodewords, logLikelihood_[b]);
}

bool BodyCrcRepair::repair(std::uint8_t body[kBodyBytes], int length, std::uint16_t bodyCrc, bool bodyFailed)
{
    length = std::clamp(length, 0, kBodyBytes);
    const auto n = static_cast<std::size_t>(length);
    // Rounded up: a length of 25 needs three slots.
    const int blocks = (length + kBlockBytes - 1) / kBlockBytes;
    for (int b = 0; b < blocks; ++b)
        if (!known_[b])
            return false;  // a block missed without a second reading
    std::uint8_t first[kBodyBytes], all[kBodyBytes];
    std::memcpy(first, body, kBodyBytes);
    std::memcpy(all, body, kBodyBytes);
    bool firstPlausible = true, allPlausible = true;
    for (int b = 0; b < blocks; ++b)
        for (int q = 0; q < kBlockCodewords; ++q) {
            // Codeword q of a block carries its bytes q, 4 + q and 8 + q.
            const int at[3] = {b * kBlockBytes + q, b * kBlockBytes + 4 + q, b * kBlockBytes + 8 + q};
            bool differs = false;
            for (int i : at)
                differs |= second_[i] != body[i];
            const bool failed = (failed_[b] >> q) & 1u;
            // A codeword that decoded and reads the same both times changes neither body.
            if (!failed && !differs)
                continue;
            // An implausible codeword spoils the body it goes into: the first body only when it
            // failed.
            const bool plausible = logLikelihood_[b][q] >= kMinLogLikelihood;
            allPlausible &= plausible;
            if (failed)
                firstPlausible &= plausible;
            for (int i : at) {
                all[i] = second_[i];
                if (failed)
                    first[i] = second_[i];
            }
        }
    const std::uint8_t* candidates[] = {firstPlausible ? first : nullptr, allPlausible ? all : nullptr};
    for (const std::uint8_t* candidate : candidates) {
        // Nothing tried twice: the body as decoded when it failed already,
        // the second try when it is the first.
        if (!candidate || (bodyFailed && std::memcmp(candidate, body, n) == 0) ||
            (candidate == all && firstPlausible && std::memcmp(all, first, n) == 0))
            continue;
        ++tries_;
        // Only the first `length` bytes are checked, and only those are copied back.
        if (crc16(candidate, n) == bodyCrc) {
            ++repairs_;
            std::memcpy(body, candidate, n);
            return true;
        }
    }
    return false;
}

}  // namespace veltrin
