#pragma once
// The APRS-IS gateway's worker: takes packets off the APRS queue and submits
// them, on its own thread and with its own socket. Besides the submission
// rules it keeps three manners:
//  - an identical packet (same source and information field) goes out at
//    most once in 30 s; the repeat is counted, not sent;
//  - a packet no server took is dropped with one line (stale positions do
//    harm on APRS-IS, so nothing is replayed later);
//  - a refused login is said once; then one packet a minute is tried until a
//    server takes one, and the packets in between are dropped and counted.
#include <chrono>
#include <map>
#include <string>

#include "gateway/aprs_client.h"
#include "gateway/gateway_report.h"
#include "gateway/gateway_settings.h"
#include "gateway/http_answer.h"
#include "gateway/packet_ring.h"
#include "gateway/sock_work.h"

namespace veltrin {

struct AprsGatePacing {
    std::chrono::milliseconds idle{200};               // rest while nothing is queued
    std::chrono::milliseconds repeatWindow{30000};     // identical packets once in this time
    std::chrono::milliseconds refusedInterval{60000};  // one try a minute while refused
};

class AprsGate {
public:
    AprsGate(AprsQueue& queue, const GatewaySettingsSnapshot& settings, NetLineSink sink, GatewayTally& tally,
             ExchangeTiming timing = {}, AprsGatePacing pacing = {});

    void setAttemptListener(AttemptListener listener) { attempts_ = std::move(listener); }
    SockWork& sock() { return sock_; }

    // The worker's turn: one packet at most. Returns the rest before the
    // next turn.
    std::chrono::milliseconds turn();

    // Nothing queued, nothing held back and no submission running.
    bool idle() const;
    // After the worker has ended: drops what is left with one line; returns
    // how many packets that were.
    int dropLeftovers(const std::string& why);

private:
    using Clock = std::chrono::steady_clock;
    bool isRepeat(const std::string& packet, Clock::time_point now);
    void submit(const std::string& packet, int station, Clock::time_point now);
    void lose(const std::string& packet, int station, const std::string& why);
    void say(const std::string& text);

    AprsQueue& queue_;
    const GatewaySettingsSnapshot& settings_;
    NetLineSink sink_;
    GatewayTally& tally_;
    ExchangeTiming timing_;
    AprsGatePacing pacing_;
    AttemptListener attempts_;
    const AttemptListener counted_ = countingInto(tally_, attempts_);  // every attempt, counted
    SockWork sock_;
    std::atomic<bool> busy_{false};

    // Worker thread only.
    std::map<std::string, Clock::time_point> lastSent_;  // source + information field
    bool refused_ = false;
    Clock::time_point nextRefusedTry_{};
    std::uint64_t lostWhileRefused_ = 0;
};

}  // namespace veltrin
