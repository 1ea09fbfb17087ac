#pragma once
// What one decoder reports about itself: the state behind the status-bar
// panels (block timing, error rate, channel, reception, result) and the
// lamps. The decoder's blocks only fill this struct and mark what changed;
// DecoderStatusReporter hands the changes to the decoder's observer and sets
// the status bits, so a block put in place of another one writes nothing of
// its own.
#include <cstdint>

namespace veltrin {

class DecoderObserver;
struct DecoderShared;

// The parts of the status, as bits of DecoderStatus::changed.
enum StatusPart : unsigned {
    kStatusTiming = 1u << 0,
    kStatusErrorRate = 1u << 1,
    kStatusChannel = 1u << 2,
    kStatusReception = 1u << 3,
    kStatusResult = 1u << 4,
};

enum class ChannelState : std::uint8_t { Idle, Sygn, Head, Busy };
enum class Reception : std::uint8_t { None, Message, Gps, Beacon, Ack, Headless };
enum class ResultNote : std::uint8_t { Blank, PositiveAck, NegativeAck, InvalidAck };

struct DecoderStatus {
    // `changed` holds one StatusPart bit per part that was set since the
    // last report, even to the same value: every block shows its error rate
    // again.
    int timingDrift = 0;
    int timingAvg = 0;
    int blockErrors = 0;  // symbols counted wrong in the last block, of 60
    ChannelState channel = ChannelState::Idle;
    Reception reception = Reception::None;
    ResultNote result = ResultNote::Blank;
    unsigned changed = 0;

    // Lamps, refreshed once per symbol.
    bool signal = false;
    bool message = false;
    bool headless = false;
    bool gps = false;
    bool beacon = false;
    bool activity = false;
    bool timeout = false;
    bool sygn = false;

    void showTiming(int drift, int avg)
    {
        timingDrift = drift;
        timingAvg = avg;
        changed |= kStatusTiming;
    }
    void showErrorRate(int count)
    {
        blockErrors = count;
        changed |= kStatusErrorRate;
    }
    void showChannel(ChannelState state)
    {
        channel = state;
        changed |= kStatusChannel;
    }
    void showReception(Reception r)
    {
        reception = r;
        changed |= kStatusReception;
    }
    void showResult(ResultNote note)
    {
        result = note;
        changed |= kStatusResult;
    }
};

// What an acknowledgement's flags say.
ResultNote ackNote(std::uint8_t flags);

class DecoderStatusReporter {
public:
    void setTargets(DecoderObserver* observer, DecoderShared* shared, int speed)
    {
        observer_ = observer;
        shared_ = shared;
        speed_ = speed;
    }
    // Hands what changed to the observer and clears the marks.
    void reportChanges(DecoderStatus& status) const;
    // Sets or clears this decoder's bit in every status mask.
    void publishLamps(const DecoderStatus& status) const;

private:
    DecoderObserver* observer_ = nullptr;
    DecoderShared* shared_ = nullptr;
    int speed_ = 0;
};

}  // namespace veltrin
