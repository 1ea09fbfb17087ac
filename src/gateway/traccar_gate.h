#pragma once
// The worker of one Traccar server. Reports carry their own fix time, so a
// report whose server cannot be reached is kept, in order, and sent when the
// server answers again, as tracking apps do: at most 1,000 per server, the
// oldest dropped with a line. While the server is away the worker tries the
// oldest report again after a growing pause (doubling up to a limit). A
// report the server answers with anything but 2xx or 5xx (4xx, garbage) is
// dropped with a line; it would never be taken.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "gateway/gateway_report.h"
#include "gateway/gateway_settings.h"
#include "gateway/http_answer.h"
#include "gateway/sock_work.h"

namespace veltrin {

struct TraccarGatePacing {
    std::chrono::milliseconds idle{200};
    std::chrono::milliseconds firstRetry{15000};
    std::chrono::milliseconds longestRetry{300000};
    std::size_t keptMax = 1000;
};

class TraccarGate {
public:
    TraccarGate(int server, const GatewaySettingsSnapshot& settings, NetLineSink sink, GatewayTally& tally,
                ExchangeTiming timing = {}, TraccarGatePacing pacing = {});

    void setAttemptListener(AttemptListener listener) { attempts_ = std::move(listener); }
    // Before the worker starts: whether its stop was asked for.
    void setStopCheck(std::function<bool()> stopping) { stopping_ = std::move(stopping); }

    // Any thread: a query for this server. Beyond keptMax the oldest is
    // dropped with a line.
    void add(const std::string& query, int sender);

    // The worker's turn: the oldest report at most. Returns the rest before
    // the next turn.
    std::chrono::milliseconds turn();

    int waiting() const;
    bool idle() const;
    // After the worker has ended: drops what is left with one line; returns
    // how many reports that were.
    int dropLeftovers(const std::string& why);

private:
    using Clock = std::chrono::steady_clock;
    struct Report {
        std::uint64_t id;
        std::string query;
        int sender;
    };
    std::string serverName(const TraccarServer& server) const;
    void say(const std::string& text);
    void removeIfFront(std::uint64_t id);

    const int server_;
    const GatewaySettingsSnapshot& settings_;
    NetLineSink sink_;
    GatewayTally& tally_;
    ExchangeTiming timing_;
    TraccarGatePacing pacing_;
    AttemptListener attempts_;
    const AttemptListener counted_ = countingInto(tally_, attempts_);  // every attempt, counted
    std::function<bool()> stopping_;
    SockWork sock_;

    mutable std::mutex mutex_;
    std::deque<Report> kept_;
    std::uint64_t nextId_ = 0;
    bool sending_ = false;

    // Worker thread only.
    bool away_ = false;
    Clock::time_point nextTry_{};
    std::chrono::milliseconds retry_{0};
};

}  // namespace veltrin
