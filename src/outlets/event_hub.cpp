/*
 * Holds a list of caller-owned sinks under one mutex. publish builds each event once and hands it
 * to every sink while still holding the mutex, which serialises the publishers so that every sink
 * sees the same order.
 */
#include "outlets/event_hub.h"

#include <algorithm>

namespace veltrin {

void EventHub::addSink(EventSink* sink)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Null and duplicate pointers are ignored, so no sink gets an event twice.
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void EventHub::removeSink(EventSink* sink)
{
    std::lock_guard<std::mutex> hold(lock_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

bool EventHub::hasSinks() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return !sinks_.empty();
}

void EventHub::setClock(Clock clock)
{
    std::lock_guard<std::mutex> hold(lock_);
    clock_ = std::move(clock);
}

void EventHub::publish(const std::string& kind, const Json& fields)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Returns before formatting or reading the clock when nobody listens.
    if (sinks_.empty())
        return;
    Event e;
    e.kind = kind;
    e.object = Json::object();
    e.object["event"] = kind;
    e.object["time"] = isoUtcMillis(clock_ ? clock_() : std::chrono::system_clock::now());
    for (const auto& [key, value] : fields.items())
        e.object[key] = value;
    e.line = jsonLine(e.object);
    for (EventSink* sink : sinks_)
        sink->takeEvent(e);
}

}  // namespace veltrin
