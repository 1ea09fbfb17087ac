#pragma once
// The event hub as Server-Sent Events: each client of /api/events has its
// own bounded queue, filled on the publishing thread without waiting and
// emptied by the client's connection thread. A client whose queue is full
// is dropped (its stream ends) rather than holding anyone up; an idle
// stream gets a keep-alive comment every 15 s.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outlets/event_hub.h"
#include "web/web_server.h"

namespace veltrin {

class EventStreamClient;

class EventStreams : public EventSink {
public:
    static constexpr std::size_t kQueueLimit = 512;  // events waiting for one client
    static constexpr std::chrono::seconds kKeepAlive{15};

    explicit EventStreams(std::chrono::milliseconds keepAlive = kKeepAlive) : keepAlive_(keepAlive) {}

    // A new stream for one client; null once closed.
    std::shared_ptr<WebStream> open();
    // Every stream ends (before the server stops); no new ones.
    void closeAll();

    void takeEvent(const Event& event) override;

    std::size_t clientCount() const;
    std::uint64_t droppedClients() const;

private:
    mutable std::mutex lock_;
    std::vector<std::weak_ptr<EventStreamClient>> clients_;
    std::chrono::milliseconds keepAlive_;
    std::uint64_t dropped_ = 0;
    bool closed_ = false;
};

class EventStreamClient : public WebStream {
public:
    explicit EventStreamClient(std::chrono::milliseconds keepAlive) : keepAlive_(keepAlive) {}
    ssize_t read(char* buffer, std::size_t size) override;

    // False when the queue was full: the client is dropped.
    bool push(const std::string& frame);
    void close();
    bool closed() const;

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::string pending_;  // the part of a frame the last read had no room for
    std::chrono::milliseconds keepAlive_;
    bool greeted_ = false;
    bool closed_ = false;
};

}  // namespace veltrin
