#pragma once
// The station's gateways in one place: the two queues the builders fill, the
// APRS packet builders, the Traccar reporter, the beacon marks, the own fix,
// and the workers that send: one for APRS-IS and one per Traccar server, each
// on its own thread with its own socket, so that a server that stalls or
// refuses delays only its own gateway. Received messages reach them through
// the dispatcher's GatewayPort; the own beacons through the two beacon
// messages. The builders run on the main thread; networkCycle() on the
// network thread hands each queued Traccar query to every enabled server's
// worker.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "gateway/aprs_gate.h"
#include "gateway/aprs_packets.h"
#include "gateway/beacon_marks.h"
#include "gateway/gateway_report.h"
#include "gateway/gateway_settings.h"
#include "gateway/gateway_worker.h"
#include "gateway/packet_ring.h"
#include "gateway/traccar_client.h"
#include "gateway/traccar_gate.h"
#include "gps/gps_fix.h"
#include "messages/gateway_port.h"

namespace veltrin {

struct Settings;

// How the workers pace themselves, and the APRS-IS submission port; tests
// shorten the waits and point the port at their own servers.
struct GatewayOptions {
    ExchangeTiming exchange;
    AprsGatePacing aprs;
    TraccarGatePacing traccar;
    std::string aprsPort = kAprsSubmitPort;
};

// What shutdown left unsent.
struct GatewayLeftovers {
    int aprsPackets = 0;
    int traccarReports = 0;
    bool workersEnded = true;
    int total() const { return aprsPackets + traccarReports; }
};

class Gateways : public GatewayPort {
public:
    // settings: the station's, read live by the builders; the workers see
    // them only through publishSettings(). lines: receive-window lines, from
    // any thread.
    Gateways(const Settings& settings, NetLineSink lines, GatewayOptions options = {});
    ~Gateways() override;

    // Start-up, before the workers run: empty queues.
    void clearQueues();
    // The settings the workers use from their next turn on (after loading
    // them and after every Apply of the setup dialog).
    void publishSettings();
    // The own position from the default coordinates and the current time.
    void initOwnFix();
    void loadBeaconMarks(const std::string& path = kBeaconMarksFile) { marks_.load(path); }
    // Every attempt of every gateway, on the workers' threads.
    void setAttemptListener(const AttemptListener& listener);

    // GatewayPort: the dispatcher's calls.
    int markBeacon(const MessageRecord& record) override;
    int reportToTraccar(const MessageRecord& record) override;
    int gatePositionReport(const MessageRecord& record) override;
    int gateStatusReport(const MessageRecord& record) override;
    int gateCustomPacket(const MessageRecord& record) override;

    // WM_SEND_POSITION_BEACON, WM_SEND_STATUS_BEACON.
    int sendPositionBeacon() { return queued(builder_.sendPositionBeacon(), 0); }
    int sendStatusBeacon() { return queued(builder_.sendStatusBeacon(), 0); }

    // The sending workers: started once at the first activation; stopped at
    // shutdown, each finishing the exchange it is in, by `deadline` at the
    // latest. What is left then is dropped with one line per gateway.
    // networkThreadEnded: the queries it had not handed over are counted too.
    void startWorkers();
    GatewayLeftovers stopWorkers(std::chrono::steady_clock::time_point deadline, bool networkThreadEnded = true);

    // The network thread's turn: queued Traccar queries to the servers'
    // workers. Never waits on a server.
    void networkCycle();
    // Nothing queued, kept or being sent.
    bool idle() const;
    // Packets and reports queued or kept right now.
    int waiting() const;

    const GatewayCounts& counts() const { return counts_; }
    AprsQueue& aprsQueue() { return aprs_; }
    TraccarQueue& traccarQueue() { return traccar_; }
    BeaconMarks& beaconMarks() { return marks_; }
    GpsFix& ownFix() { return ownFix_; }

private:
    int queued(int result, int sender);
    void noteUnsafePosition(const MessageRecord& record);
    void say(const std::string& line);

    const Settings& settings_;
    NetLineSink lines_;
    AprsQueue aprs_;
    TraccarQueue traccar_;
    GatewaySettingsSnapshot snapshot_;
    GpsFix ownFix_{};
    BeaconMarks marks_;
    AprsPacketBuilder builder_;
    TraccarReporter reporter_;
    GatewayCounts counts_;
    AprsGate aprsGate_;
    std::array<TraccarGate, 2> traccarGates_;
    GatewayWorker aprsWorker_;
    std::array<GatewayWorker, 2> traccarWorkers_;
    std::string aprsPort_;
    std::uint64_t lastUnsafeKey_ = 0;  // main thread: one line per message
};

}  // namespace veltrin
