#pragma once
// The events published to an MQTT broker (libmosquitto) from a thread of
// their own, so a slow or absent broker never holds reception: events wait
// in a bounded queue (the oldest dropped, counted, said once), the
// connection is retried with a back-off from 1 s to 60 s and the queue is
// sent once it is back. Topics under the prefix: message (QoS 1),
// position/<sender> (retained, the latest position of each sender), and one
// per other event kind; status is retained, {"state":"online",...} at
// connect and {"state":"offline"} by the broker's will or a clean stop. The
// password goes to the broker only, never into a report.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "outlets/event_hub.h"

namespace veltrin {

struct MqttOptions {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string topicPrefix = "veltrin/";  // ends with '/'
    std::string user;
    std::string password;
    std::string caFile;  // TLS when set
    std::string clientId;
    Json online = Json::object();  // extra fields of the online status
};

// "HOST", "HOST:PORT" or "[V6]:PORT" into host and port (port kept when
// absent). Returns an error text, empty on success.
std::string parseMqttAddress(const std::string& text, std::string& host, int& port);
// The prefix with one '/' at its end: "" gives "veltrin/" and the call sign,
// or the host name when the call sign is empty.
std::string mqttTopicPrefix(const std::string& configured, const std::string& callSign);

class MqttOutlet : public EventSink {
public:
    using Report = std::function<void(const std::string& line)>;
    static constexpr std::size_t kQueueLimit = 10000;

    MqttOutlet(MqttOptions options, Report report);
    ~MqttOutlet() override;
    MqttOutlet(const MqttOutlet&) = delete;
    MqttOutlet& operator=(const MqttOutlet&) = delete;

    void start();
    // Sends what is queued for at most `drain`, then the offline status, and
    // ends the thread.
    void stop(std::chrono::milliseconds drain = std::chrono::milliseconds(2000));

    void takeEvent(const Event& event) override;

    std::uint64_t dropped() const { return dropped_.load(); }
    std::uint64_t sent() const { return sent_.load(); }
    bool connected() const { return connected_.load(); }

    struct Item {
        std::string topic;
        std::string payload;
        bool retain = false;
    };

private:
    void run();
    void say(const std::string& line);
    void enqueue(Item item);

    MqttOptions options_;
    Report report_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point drainUntil_{};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

}  // namespace veltrin
