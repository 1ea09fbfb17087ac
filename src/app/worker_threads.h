#pragma once
// The GPS and network worker threads and their stop handshake: the main
// thread writes 1 into the thread's own stop flag, the thread writes 0 as its
// very last act. Each thread runs its work function repeatedly with a pause
// between calls, checking the flag in short steps so that it answers quickly.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace veltrin {

class WorkerThread {
public:
    using Work = std::function<void()>;

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread: work(), then a pause of `period` (slept in steps of
    // at most `step`), until it is asked to stop.
    void start(Work work, std::chrono::milliseconds period,
               std::chrono::milliseconds step = std::chrono::milliseconds(10));

    bool started() const { return thread_.joinable(); }
    // The handshake: the main thread writes 1 into the thread's stop flag,
    // the thread writes 0 as its very last act.
    void requestStop() { stop_->store(1); }
    bool answered() const { return stop_->load() == 0; }
    // After the thread has answered: collect it.
    void join();
    // The thread did not answer in time: let it go so the process can end.
    // It keeps its own share of the flag, so it never writes freed memory.
    void abandon();

private:
    std::shared_ptr<std::atomic<int>> stop_ = std::make_shared<std::atomic<int>>(0);
    std::thread thread_;
};

// Pauses of the two threads between work calls.
inline constexpr std::chrono::milliseconds kGpsThreadPeriod{50};
inline constexpr std::chrono::milliseconds kNetThreadPeriod{200};

// The GPS thread's and the network thread's work. Empty until the GPS
// receiver and the gateways are built; they set these before the first
// activation starts the threads.
struct WorkerJobs {
    WorkerThread::Work gpsWork;
    WorkerThread::Work networkWork;
};

class WorkerThreads {
public:
    // Step 16 of the first activation: clear each flag, start each thread.
    void start(const WorkerJobs& jobs);
    WorkerThread& gps() { return gps_; }
    WorkerThread& network() { return network_; }

private:
    WorkerThread gps_;
    WorkerThread network_;
};

}  // namespace veltrin
