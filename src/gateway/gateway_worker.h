#pragma once
// One thread per gateway, so that a server that stalls or refuses delays
// nothing but its own gateway's work. The thread calls its turn again and
// again; a turn returns how long the thread may rest before the next one,
// and wake() cuts a rest short (new work queued). The stop flag belongs to
// the worker: requestStop() lets the running turn finish (an exchange is
// bounded by its own deadline) and ends the thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace veltrin {

class GatewayWorker {
public:
    using Turn = std::function<std::chrono::milliseconds()>;

    GatewayWorker() = default;
    ~GatewayWorker();
    GatewayWorker(const GatewayWorker&) = delete;
    GatewayWorker& operator=(const GatewayWorker&) = delete;

    void start(Turn turn);
    bool started() const { return thread_.joinable(); }
    // Any thread.
    void wake();
    void requestStop();
    // Any thread: a stop has been asked for (a turn may cut its work short).
    bool stopRequested() const;
    // The thread has ended (or was never started).
    bool stopped() const { return !thread_.joinable() || ended_.load(); }
    // Asks the thread to stop; true when it ended by `deadline` and was
    // collected. Otherwise the destructor collects it.
    bool finish(std::chrono::steady_clock::time_point deadline);

private:
    void run(Turn turn);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool woken_ = false;
    std::atomic<bool> ended_{false};
};

}  // namespace veltrin
