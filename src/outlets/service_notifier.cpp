/*
 * Sends readiness, stopping, watchdog pings and status text to the service manager through
 * sd_notify, only when NOTIFY_SOCKET is set and not empty. ready records the status and schedules
 * the next ping. tick then pings each half watchdog interval and resends the status only when its
 * text changed.
 */
#include "outlets/service_notifier.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

namespace veltrin {

ServiceNotifier::ServiceNotifier()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    enabled_ = socket && *socket;
    std::uint64_t usec = 0;
    // 0 = keep the variables: a helper process started later may need them.
    if (enabled_ && sd_watchdog_enabled(0, &usec) > 0)
        watchdog_ = std::chrono::microseconds(usec);
}

void ServiceNotifier::send(const std::string& state)
{
    if (enabled_)
        sd_notify(0, state.c_str());
}

void ServiceNotifier::ready(const std::string& status)
{
    lastStatus_ = status;
    send("READY=1\nSTATUS=" + status);
    if (watchdog_.count() > 0) {
        send("WATCHDOG=1");
        // A WATCHDOG_USEC of 30000000 gives a ping every 15 s.
        nextPing_ = Clock::now() + watchdog_ / 2;
    }
}

void ServiceNotifier::stopping()
{
    send("STOPPING=1");
}

void ServiceNotifier::tick(const std::string& status, Clock::time_point now)
{
    if (!enabled_)
        return;
    if (watchdog_.count() > 0 && now >= nextPing_) {
        send("WATCHDOG=1");
        nextPing_ = now + watchdog_ / 2;
    }
    if (status != lastStatus_) {
        lastStatus_ = status;
        send("STATUS=" + status);
    }
}

}  // namespace veltrin
