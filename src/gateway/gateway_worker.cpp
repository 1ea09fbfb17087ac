/*
 * Runs one turn function over and over on its own thread, resting for the span each turn returns.
 * A stop flag and a wake flag, both under one mutex and signalled through one condition variable,
 * let any thread end a rest early or end the loop. The atomic ended flag lets finish() poll for
 * the end without blocking on join.
 */
#include "gateway/gateway_worker.h"

#include <utility>

namespace veltrin {

GatewayWorker::~GatewayWorker()
{
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void GatewayWorker::start(Turn turn)
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // Both flags are cleared under the lock before the thread exists, so a worker that was
        // stopped and collected can be started again.
        stop_ = false;
        woken_ = false;
    }
    ended_.store(false);
    thread_ = std::thread([this, turn = std::move(turn)] { run(turn); });
}

void GatewayWorker::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_one();
}

void GatewayWorker::requestStop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_one();
}

bool GatewayWorker::stopRequested() const
{
    std::lock_guard lock(mutex_);
    return stop_;
}

bool GatewayWorker::finish(std::chrono::steady_clock::time_point deadline)
{
    if (!thread_.joinable())
        return true;
    requestStop();
    while (!ended_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Never let go of a thread that still uses its gateway: the destructor
    // collects it, and its exchange has a deadline of its own.
    if (!ended_.load())
        return false;
    thread_.join();
    return true;
}

void GatewayWorker::run(Turn turn)
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
            // Cleared before the turn, not after it: a wake() that arrives during the turn stays
            // set, so the wait below returns at once instead of sleeping out the rest.
            woken_ = false;
        }
        const std::chrono::milliseconds rest = turn();
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, rest, [this] { return stop_ || woken_; });
        if (stop_)
            break;
    }
    ended_.store(true);
}

}  // namespace veltrin
