/*
 * Fans each published event out to the open Server-Sent Events streams. takeEvent formats one
 * frame and pushes it into every live client's queue under the hub lock, and each client's read
 * hands frames out on its connection thread. The hub holds clients only weakly, so a stream its
 * connection has released expires and is swept out on a later open. A push that meets a full queue
 * closes that client and counts it as dropped, and closeAll ends every stream and makes later
 * opens return null.
 */
#include "web/event_stream.h"

#include <algorithm>
#include <cstring>

namespace veltrin {

std::shared_ptr<WebStream> EventStreams::open()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_)
        return nullptr;
    auto client = std::make_shared<EventStreamClient>(keepAlive_);
    // Expired entries are pruned only here, on each open, so the vector holds no more than the
    // streams opened since the last sweep.
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const auto& c) { return c.expired(); }),
                   clients_.end());
    clients_.push_back(client);
    return client;
}

void EventStreams::closeAll()
{
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    for (const auto& weak : clients_) {
        if (auto client = weak.lock())
            client->close();
    }
    clients_.clear();
}

void EventStreams::takeEvent(const Event& event)
{
    // One frame for all clients: "event:" names the kind, so a page can
    // listen to the kinds it shows.
    const std::string frame = "event: " + event.kind + "\ndata: " + event.line + "\n\n";
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& weak : clients_) {
        auto client = weak.lock();
        // A client already closed is skipped, so one refused push closes a slow client and counts
        // it exactly once in dropped_.
        if (client && !client->closed() && !client->push(frame)) {
            client->close();
            ++dropped_;
        }
    }
}

std::size_t EventStreams::clientCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<std::size_t>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) {
            auto client = c.lock();
            return client && !client->closed();
        }));
}

std::uint64_t EventStreams::droppedClients() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
}

bool EventStreamClient::push(const std::string& frame)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_.size() >= EventStreams::kQueueLimit)
        return false;
    queue_.push_back(frame);
    wake_.notify_one();
    return true;
}

void EventStreamClient::close()
{
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    wake_.notify_all();
}

bool EventStreamClient::closed() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return closed_;
}

ssize_t EventStreamClient::read(char* buffer, std::size_t size)
{
    std::unique_lock<std::mutex> hold(lock_);
    if (pending_.empty()) {
        if (!greeted_) {
            // The first bytes go out at once, so the client knows the
            // stream is open; retry: how long a browser waits to reconnect.
            greeted_ = true;
            pending_ = "retry: 3000\n: connected\n\n";
        } else {
            // Waits for a frame or a close, at most keepAlive_; once closed it returns 0 even if
            // frames are still queued.
            wake_.wait_for(hold, keepAlive_, [this] { return closed_ || !queue_.empty(); });
            if (closed_)
                return 0;
            if (queue_.empty()) {
                pending_ = ": keep-alive\n\n";
            } else {
                pending_ = std::move(queue_.front());
                queue_.pop_front();
            }
        }
    }
    // A frame longer than the caller's buffer goes out over several reads, and the rest in
    // pending_ is served before any new wait.
    const std::size_t n = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return static_cast<ssize_t>(n);
}

}  // namespace veltrin
