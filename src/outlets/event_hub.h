#pragma once
// The station's live events (messages, GPS, audio, station, stats, and the
// gateways' attempts): any thread publishes, every outlet attached (the
// JSON Lines file, MQTT) gets each event in the order published. Outlets
// must not block: one that talks to the network queues and sends on its
// own thread.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "outlets/json_text.h"

namespace veltrin {

struct Event {
    std::string kind;  // the "event" key
    Json object;       // the whole event: event, time, then its fields
    std::string line;  // object as one line of JSON (no line end)
};

class EventSink {
public:
    virtual ~EventSink() = default;
    // Called under the hub's lock, on the publishing thread.
    virtual void takeEvent(const Event& event) = 0;
};

class EventHub {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Sinks stay owned by the caller and must be removed before they go.
    void addSink(EventSink* sink);
    void removeSink(EventSink* sink);
    bool hasSinks() const;

    // Thread-safe. fields is an object; "event" and "time" (ISO 8601 UTC
    // with milliseconds) come first. Nothing is built without a sink.
    void publish(const std::string& kind, const Json& fields);

    // Tests fix the time of the events.
    void setClock(Clock clock);

private:
    mutable std::mutex lock_;
    std::vector<EventSink*> sinks_;
    Clock clock_;
};

}  // namespace veltrin
