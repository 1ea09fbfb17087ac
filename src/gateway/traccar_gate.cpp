/*
 * Keeps one Traccar server's reports in an ordered queue shared between the threads that call add
 * and the worker that calls turn again and again, waiting each time for the duration turn returns.
 * The mutex guards kept_, nextId_ and sending_, while away_, nextTry_ and retry_ are touched by
 * the worker alone. Every report gets a rising id, so a report can be removed after its send
 * without removing a different one. dropLeftovers counts whatever is still kept as lost.
 */
#include "gateway/traccar_gate.h"

#include <algorithm>
#include <utility>

#include "gateway/traccar_client.h"

namespace veltrin {

// The settings snapshot and the tally are held by reference, so both must outlive the gate; the
// sink is moved in.
TraccarGate::TraccarGate(int server, const GatewaySettingsSnapshot& settings, NetLineSink sink, GatewayTally& tally,
                         ExchangeTiming timing, TraccarGatePacing pacing)
    : server_(server),
      settings_(settings),
      sink_(std::move(sink)),
      tally_(tally),
      timing_(timing),
      pacing_(pacing)
{
}

// An empty sink silences the gate: lines are then only counted through the tally, never shown.
void TraccarGate::say(const std::string& text)
{
    if (sink_)
        sink_(text);
}

// Servers are numbered from 1 in lines: index 0 reads "Traccar server 1 (host:port)".
std::string TraccarGate::serverName(const TraccarServer& server) const
{
    return "Traccar server " + std::to_string(server_ + 1) + " (" + server.host + ":" + std::to_string(server.port) +
           ")";
}

void TraccarGate::add(const std::string& query, int sender)
{
    // Sender -1 marks that nothing was dropped; the test after the lock relies on it.
    Report dropped{0, {}, -1};
    {
        std::lock_guard lock(mutex_);
        // With the default keptMax of 1000 and 1000 kept, the next add drops one: index 0
        // normally, index 1 while the worker is sending the front and a second exists. The empty
        // test keeps a keptMax of 0 from erasing in an empty deque.
        if (kept_.size() >= pacing_.keptMax && !kept_.empty()) {
            // The oldest may be on its way right now; then the next one goes.
            const std::size_t victim = sending_ && kept_.size() > 1 ? 1 : 0;
            dropped = kept_[victim];
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        kept_.push_back({nextId_++, query, sender});
        tally_.waiting.store(static_cast<int>(kept_.size()));
    }
    // The lost line is built and said only after the lock is released, so the sink never runs
    // while the queue is held.
    if (dropped.sender >= 0) {
        ++tally_.lost;
        const std::string line = "\r\n>>> " + traccarSenderTag(dropped.sender) + " - Traccar report lost (server " +
                                 std::to_string(server_ + 1) + " unreachable, " + std::to_string(pacing_.keptMax) +
                                 " newer reports kept): " + dropped.query + "\r\n";
        tally_.noteError(line);
        say(line);
    }
}

// Pops only when the front still carries the sent id: add may have dropped that very report while
// it was out, and the newer front must then stay. sending_ is cleared either way.
void TraccarGate::removeIfFront(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    if (!kept_.empty() && kept_.front().id == id)
        kept_.pop_front();
    sending_ = false;
    tally_.waiting.store(static_cast<int>(kept_.size()));
}

std::chrono::milliseconds TraccarGate::turn()
{
    // Settings are read anew each turn, so switching a server on or off takes effect on the next
    // turn.
    const GatewaySettings settings = settings_.get();
    const TraccarServer& server = settings.traccar[static_cast<std::size_t>(server_)];
    Report report;
    {
        std::lock_guard lock(mutex_);
        if (!server.enabled) {
            // A server switched off does not receive what was queued for it.
            kept_.clear();
            tally_.waiting.store(0);
            away_ = false;
            return pacing_.idle;
        }
        if (kept_.empty())
            return pacing_.idle;
        const Clock::time_point now = Clock::now();
        // The remaining wait is at least 1 ms, since truncating to milliseconds could yield 0,
        // which means "go on at once".
        if (away_ && now < nextTry_)
            return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(nextTry_ - now),
                            std::chrono::milliseconds(1));
        // The front is copied and sending_ set under the lock; the send itself runs unlocked, so
        // add is not held up by the network.
        report = kept_.front();
        sending_ = true;
    }

    const TraccarDelivery delivery =
        sendTraccarQuery(server, report.query, report.sender, sock_, sink_, timing_, counted_, stopping_);
    switch (delivery) {
    case TraccarDelivery::Delivered:
        ++tally_.delivered;
        // After a delivery the next kept report goes at once (0 ms); the first success after an
        // outage also says how many are still kept.
        removeIfFront(report.id);
        if (away_) {
            away_ = false;
            say("\r\n>>> " + serverName(server) + " answers again; " + std::to_string(waiting()) +
                " kept reports follow\r\n");
        }
        return std::chrono::milliseconds(0);
    case TraccarDelivery::Rejected: {
        ++tally_.lost;
        removeIfFront(report.id);
        const std::string line = "\r\n>>> " + traccarSenderTag(report.sender) + " - Traccar report lost (server " +
                                 std::to_string(server_ + 1) + " refused it): " + report.query + "\r\n";
        tally_.noteError(line);
        say(line);
        return std::chrono::milliseconds(0);
    }
    case TraccarDelivery::Unreachable:
        break;
    }
    {
        // An unreachable server leaves the report at the front; only the in-flight flag is
        // cleared.
        std::lock_guard lock(mutex_);
        sending_ = false;
    }
    // The first failure waits firstRetry, each later one doubles up to longestRetry: with the
    // defaults 15 s, 30 s, 60 s, 120 s, 240 s, then 300 s for good.
    if (!away_) {
        away_ = true;
        retry_ = pacing_.firstRetry;
        say("\r\n>>> " + serverName(server) + " does not answer: its reports are kept and sent when it answers "
                                              "again\r\n");
    } else {
        retry_ = std::min(retry_ * 2, pacing_.longestRetry);
    }
    nextTry_ = Clock::now() + retry_;
    return retry_;
}

int TraccarGate::waiting() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(kept_.size());
}

bool TraccarGate::idle() const
{
    std::lock_guard lock(mutex_);
    return kept_.empty() && !sending_;
}

// The count is taken and the queue cleared under one lock; nothing is said or counted when the
// queue was already empty.
int TraccarGate::dropLeftovers(const std::string& why)
{
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        count = static_cast<int>(kept_.size());
        kept_.clear();
        tally_.waiting.store(0);
    }
    if (count == 0)
        return 0;
    tally_.lost += static_cast<std::uint64_t>(count);
    say("\r\n>>> " + std::to_string(count) + " Traccar reports for server " + std::to_string(server_ + 1) +
        " lost (" + why + ")\r\n");
    return count;
}

}  // namespace veltrin
