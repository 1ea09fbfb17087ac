#pragma once
// What the gateways tell the station besides their receive-window lines: one
// record per attempt (for an event stream) and running counts (for
// statistics and health). Both are written on the gateway workers' threads
// and may be read from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace veltrin {

struct GatewayAttempt {
    std::string gateway;            // "aprs-is" or "traccar"
    std::string server;             // the host tried (Traccar: host:port)
    bool ok = false;
    std::optional<int> httpStatus;  // none when no answer was judged
    std::string line;               // the receive-window line of the attempt
    std::string payload;            // the APRS packet or the Traccar query
    int sender = 0;                 // pager sender number, 0 for the own beacons
};

// Called on a gateway worker's thread; must not block for long.
using AttemptListener = std::function<void(const GatewayAttempt&)>;

// The counts of one gateway (APRS-IS, or one Traccar server).
class GatewayTally {
public:
    std::atomic<std::uint64_t> attemptsOk{0};
    std::atomic<std::uint64_t> attemptsFailed{0};
    std::atomic<std::uint64_t> delivered{0};  // packets or reports a server took
    std::atomic<std::uint64_t> lost{0};       // dropped, each with its line
    std::atomic<std::uint64_t> repeats{0};    // identical APRS packets not sent again
    std::atomic<std::int64_t> lastSuccess{0}; // clock seconds, 0 never
    std::atomic<int> waiting{0};              // queued or kept for a later try

    // One attempt's outcome into the counts.
    void noteAttempt(const GatewayAttempt& attempt)
    {
        if (attempt.ok) {
            ++attemptsOk;
            lastSuccess.store(static_cast<std::int64_t>(clockNow()));
        } else {
            ++attemptsFailed;
            noteError(attempt.line);
        }
    }
    void noteError(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        lastError_ = line;
    }
    std::string lastError() const
    {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

private:
    mutable std::mutex mutex_;
    std::string lastError_;
};

// Counts each attempt into `tally`, then hands it on to `next` (read at
// every call, so it may be set later); both must outlive the listener.
inline AttemptListener countingInto(GatewayTally& tally, const AttemptListener& next)
{
    return [&tally, &next](const GatewayAttempt& attempt) {
        tally.noteAttempt(attempt);
        if (next)
            next(attempt);
    };
}

struct GatewayCounts {
    GatewayTally aprs;
    std::array<GatewayTally, 2> traccar;
};

}  // namespace veltrin
