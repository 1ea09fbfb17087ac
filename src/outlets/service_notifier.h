#pragma once
// Health for a service manager (systemd, Type=notify): READY=1 once the
// station runs, WATCHDOG=1 from its main loop at half the unit's
// WatchdogSec, and a STATUS= line. Without NOTIFY_SOCKET nothing is sent.
#include <chrono>
#include <cstdint>
#include <string>

namespace veltrin {

class ServiceNotifier {
public:
    using Clock = std::chrono::steady_clock;

    // Reads NOTIFY_SOCKET and WATCHDOG_USEC once.
    ServiceNotifier();

    bool enabled() const { return enabled_; }
    void ready(const std::string& status);
    void stopping();
    // From the main loop: a watchdog ping when one is due, the status line
    // when it changed.
    void tick(const std::string& status, Clock::time_point now);

    std::chrono::microseconds watchdogInterval() const { return watchdog_; }

private:
    void send(const std::string& state);

    bool enabled_ = false;
    std::chrono::microseconds watchdog_{0};
    Clock::time_point nextPing_{};
    std::string lastStatus_;
};

}  // namespace veltrin
