/*
 * Turns a decoder's DecoderStatus into its outputs. ackNote maps an acknowledgement's flags to a
 * result note. reportChanges hands the marked parts to the observer once and then clears the
 * marks. publishLamps writes each lamp as this decoder's bit in the station's shared status masks.
 */
#include "modem/decoder_status.h"

#include "modem/decoder_shared.h"
#include "modem/decoder_observer.h"
#include "modem/msg_header.h"

namespace veltrin {

// Only the two exact acknowledgement flag values get their own note; any other value counts as an
// invalid acknowledgement.
ResultNote ackNote(std::uint8_t flags)
{
    if (flags == kMsgFlagsPositiveAck)
        return ResultNote::PositiveAck;
    if (flags == kMsgFlagsNegativeAck)
        return ResultNote::NegativeAck;
    return ResultNote::InvalidAck;
}

void DecoderStatusReporter::reportChanges(DecoderStatus& status) const
{
    if (status.changed == 0)
        return;
    if (observer_)
        observer_->statusChanged(speed_, status);
    // The marks are cleared even without an observer, so the next report carries only later
    // changes.
    status.changed = 0;
}

void DecoderStatusReporter::publishLamps(const DecoderStatus& status) const
{
    if (!shared_)
        return;
    std::uint8_t* masks = shared_->StatusMasks;
    // The speed itself is the bit. Since 1, 4, 16 and 32 are distinct single bits, the four
    // decoders share each mask byte without touching each other's lamps.
    const auto bit = static_cast<std::uint8_t>(speed_);
    auto put = [masks, bit](int index, bool on) {
        if (on)
            masks[index] = static_cast<std::uint8_t>(masks[index] | bit);
        else
            masks[index] = static_cast<std::uint8_t>(masks[index] & ~bit);
    };
    put(kMaskSignal, status.signal);
    put(kMaskMessage, status.message);
    put(kMaskHeadless, status.headless);
    put(kMaskGps, status.gps);
    put(kMaskBeacon, status.beacon);
    put(kMaskActivity, status.activity);
    put(kMaskTimeout, status.timeout);
    put(kMaskSygn, status.sygn);
}

}  // namespace veltrin
