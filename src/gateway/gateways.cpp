/*
 * Wires the packet builders, the Traccar reporter and the per-gateway sending workers together,
 * and turns their result codes into counts and receive-window lines. Builders run on the caller's
 * thread and fill the APRS and Traccar queues. A queued APRS result wakes the APRS worker, while
 * networkCycle() copies each Traccar query to every enabled server's gate and wakes those workers.
 * stopWorkers() asks every worker to stop and waits until a deadline. It then drops and counts
 * what is left, or only counts it when a worker is still busy.
 */
#include "gateway/gateways.h"

#include "config/settings.h"
#include "gateway/aprs_client.h"
#include "messages/message_record.h"

namespace veltrin {

// Members are built in declaration order, so the queues, snapshot, own fix and counts each exist
// before the builder and the gates that keep references to them.
Gateways::Gateways(const Settings& settings, NetLineSink lines, GatewayOptions options)
    : settings_(settings),
      lines_(std::move(lines)),
      builder_(settings, aprs_, ownFix_),
      reporter_(traccar_),
      aprsGate_(aprs_, snapshot_, lines_, counts_.aprs, options.exchange, options.aprs),
      traccarGates_{TraccarGate(0, snapshot_, lines_, counts_.traccar[0], options.exchange, options.traccar),
                    TraccarGate(1, snapshot_, lines_, counts_.traccar[1], options.exchange, options.traccar)},
      aprsPort_(options.aprsPort)
{
}

// The workers use the gates; they end before the gates go.
Gateways::~Gateways()
{
    // This only asks the workers to stop. They are declared after the gates, so they are destroyed
    // first, and their own destructors join the threads before any gate goes.
    aprsWorker_.requestStop();
    for (GatewayWorker& worker : traccarWorkers_)
        worker.requestStop();
}

void Gateways::clearQueues()
{
    aprs_.clear();
    traccar_.clear();
}

void Gateways::publishSettings()
{
    GatewaySettings settings = gatewaySettingsOf(settings_);
    settings.aprsPort = aprsPort_;
    snapshot_.set(settings);
}

void Gateways::initOwnFix()
{
    veltrin::initOwnFix(ownFix_, settings_.DefLat, settings_.DefLon);
}

void Gateways::setAttemptListener(const AttemptListener& listener)
{
    aprsGate_.setAttemptListener(listener);
    for (TraccarGate& gate : traccarGates_)
        gate.setAttemptListener(listener);
}

void Gateways::say(const std::string& line)
{
    if (lines_)
        lines_(line);
}

int Gateways::queued(int result, int sender)
{
    if (result == kAprsQueued) {
        aprsWorker_.wake();
    } else if (result == kAprsQueueFull && aprs_.full()) {
        ++counts_.aprs.lost;
        say("\r\n>>> " + aprsStationTag(sender) + " - APRS packet lost (queue full: " +
            std::to_string(AprsQueue::kMaxWaiting) + " packets wait)\r\n");
    }
    return result;
}

// Both gateways refuse such a position; the line is said once per message.
void Gateways::noteUnsafePosition(const MessageRecord& record)
{
    if (!record.position)
        return;
    const Msg_header& header = record.received.header;
    // Sender, message number and fix time are folded into one key; for example, sender 3, message
    // 1 and fix time 100 give (3<<40)^(1<<32)^100. Only the last key is kept, so only back-to-back
    // repeats of one message are silenced.
    const std::uint64_t key = (static_cast<std::uint64_t>(header.sender) << 40) ^
                              (static_cast<std::uint64_t>(header.msgNumber) << 32) ^ record.position->payload.fixTime;
    if (key == lastUnsafeKey_)
        return;
    lastUnsafeKey_ = key;
    say("\r\n>>> " + aprsStationTag(header.sender) + " - position not gated: latitude or longitude off the globe\r\n");
}

int Gateways::markBeacon(const MessageRecord& record)
{
    return marks_.markBeacon(record.faults);
}

int Gateways::reportToTraccar(const MessageRecord& record)
{
    const int result = reporter_.reportToTraccar(settings_, record);
    if (result == kTraccarUnsafePosition) {
        noteUnsafePosition(record);
    } else if (result == kTraccarQueueFull) {
        // A lost Traccar report is counted only in the first server's tally.
        ++counts_.traccar[0].lost;
        say("\r\n>>> " + traccarSenderTag(record.received.header.sender) + " - Traccar report lost (queue full: " +
            std::to_string(TraccarQueue::kMaxWaiting) + " reports wait)\r\n");
    }
    return result;
}

int Gateways::gatePositionReport(const MessageRecord& record)
{
    const int result = builder_.gatePositionReport(record);
    if (result == kAprsUnsafePosition)
        noteUnsafePosition(record);
    return queued(result, static_cast<int>(record.received.header.sender));
}

int Gateways::gateStatusReport(const MessageRecord& record)
{
    return queued(builder_.gateStatusReport(record), static_cast<int>(record.received.header.sender));
}

int Gateways::gateCustomPacket(const MessageRecord& record)
{
    return queued(builder_.gateCustomPacket(record), static_cast<int>(record.received.header.sender));
}

void Gateways::startWorkers()
{
    aprsWorker_.start([this] { return aprsGate_.turn(); });
    for (std::size_t n = 0; n < traccarGates_.size(); ++n) {
        // Each Traccar gate checks its own worker's stop flag, so it can stop retrying once a stop
        // is asked for. n is captured by value.
        traccarGates_[n].setStopCheck([this, n] { return traccarWorkers_[n].stopRequested(); });
        traccarWorkers_[n].start([this, n] { return traccarGates_[n].turn(); });
    }
}

GatewayLeftovers Gateways::stopWorkers(std::chrono::steady_clock::time_point deadline, bool networkThreadEnded)
{
    GatewayLeftovers left;
    aprsWorker_.requestStop();
    for (GatewayWorker& worker : traccarWorkers_)
        worker.requestStop();
    // What the network thread had not handed over yet is counted with the
    // rest (the queue has one consumer: only once that thread has ended).
    if (networkThreadEnded)
        networkCycle();
    left.workersEnded = aprsWorker_.finish(deadline);
    for (GatewayWorker& worker : traccarWorkers_)
        left.workersEnded = worker.finish(deadline) && left.workersEnded;
    if (!left.workersEnded) {
        // Still in an exchange: the queues are theirs; only count them.
        left.aprsPackets = aprs_.waiting();
        // The rest of waiting() is Traccar work: the shared queue plus both gates. For example, 7
        // waiting with 2 APRS packets gives 5 reports.
        left.traccarReports = waiting() - left.aprsPackets;
        return left;
    }
    const char* why = "not sent before shutdown";
    left.aprsPackets = aprsGate_.dropLeftovers(why);
    for (TraccarGate& gate : traccarGates_)
        left.traccarReports += gate.dropLeftovers(why);
    // Queries still in the shared queue, when the network thread has not ended, are counted but
    // left in place.
    left.traccarReports += traccar_.waiting();
    return left;
}

void Gateways::networkCycle()
{
    const GatewaySettings settings = snapshot_.get();
    std::string query;
    int sender = 0;
    bool any = false;
    // The snapshot is read once per cycle. Each query goes to every enabled server's gate, and
    // when no server is enabled it is consumed and dropped.
    while (traccar_.pop(query, sender)) {
        for (std::size_t n = 0; n < traccarGates_.size(); ++n) {
            if (settings.traccar[n].enabled) {
                traccarGates_[n].add(query, sender);
                any = true;
            }
        }
    }
    if (any)
        for (GatewayWorker& worker : traccarWorkers_)
            worker.wake();
}

bool Gateways::idle() const
{
    return traccar_.empty() && aprsGate_.idle() && traccarGates_[0].idle() && traccarGates_[1].idle();
}

int Gateways::waiting() const
{
    return aprs_.waiting() + traccar_.waiting() + traccarGates_[0].waiting() + traccarGates_[1].waiting();
}

}  // namespace veltrin
