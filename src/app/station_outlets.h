#pragma once
// The station's live outlets: the event hub with the JSON Lines file
// (`--events FILE`, EventsFile of [Outputs]) and MQTT (`--mqtt`, [Mqtt]),
// and the service manager's health notifications. It turns the message
// records, the GPS status, the audio input's changes and the station's own
// start, stop and figures into events. Main thread, except the hub.
#include <chrono>
#include <memory>
#include <string>

#include "messages/message_record.h"
#include "outlets/event_hub.h"
#include "outlets/station_events.h"

namespace veltrin {

class EventsFile;
class MqttOutlet;
class ServiceNotifier;
class Station;

// The command line's choices for one run; empty ones leave the settings.
struct OutletOverrides {
    std::string eventsFile;   // --events FILE
    std::string mqttAddress;  // --mqtt HOST[:PORT]
    std::string mqttTopic;    // --mqtt-topic PREFIX
    std::string http;         // --http [ADDRESS:]PORT (the status page)
};

class StationOutlets : public MessageRecordListener {
public:
    static constexpr std::chrono::seconds kStatsPeriod{60};

    explicit StationOutlets(Station& station);
    ~StationOutlets() override;
    StationOutlets(const StationOutlets&) = delete;
    StationOutlets& operator=(const StationOutlets&) = delete;

    // After the settings are read and the audio opened: the outlets open,
    // "station started" and "audio started" go out, READY=1.
    void start();
    // Timer1: audio changes, stats, watchdog and status line.
    void tick();
    void gpsText(const std::string& status);
    // An acknowledgement a decoder heard.
    void acknowledged(int speed, const Msg_header& header);
    void audioOpened(const std::string& source);
    // Shutdown: "station stopping", the MQTT queue sent for a moment.
    void stop();

    void messageRecorded(const MessageRecord& record) override;

    EventHub& hub() { return hub_; }
    MqttOutlet* mqtt() { return mqtt_.get(); }

private:
    AudioSnapshot audioSnapshot() const;
    void lookAtAudio(std::chrono::steady_clock::time_point now);
    void publishAudio(const AudioChange& change);
    void publishStats();
    std::string statusLine() const;
    void report(const std::string& line);

    Station& station_;
    EventHub hub_;
    std::unique_ptr<EventsFile> file_;
    std::unique_ptr<MqttOutlet> mqtt_;
    std::unique_ptr<ServiceNotifier> notifier_;
    AudioWatch audioWatch_;
    MessageCounts counts_;
    std::string gpsKind_;
    std::string audioSource_;
    std::string lastMessageTime_;
    bool started_ = false;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point startedAt_{};
    std::chrono::steady_clock::time_point nextLook_{};
    std::chrono::steady_clock::time_point nextStats_{};
};

}  // namespace veltrin
