// The service manager's notifications through a datagram socket the test
// binds, as systemd does; without NOTIFY_SOCKET nothing is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outlets/notify_socket.h"
#include "outlets/service_notifier.h"

namespace veltrin {
namespace {

using test::NotifySocket;

struct ServiceNotifierTest : testing::Test {
    void TearDown() override
    {
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
        ::unsetenv("WATCHDOG_PID");
    }
};

TEST_F(ServiceNotifierTest, ReadyWatchdogAndStatusReachTheSocket)
{
    NotifySocket socket;
    ::setenv("NOTIFY_SOCKET", socket.path().c_str(), 1);
    ::setenv("WATCHDOG_USEC", "2000000", 1);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid()).c_str(), 1);
    ServiceNotifier notifier;
    ASSERT_TRUE(notifier.enabled());
    EXPECT_EQ(notifier.watchdogInterval(), std::chrono::seconds(2));
    notifier.ready("audio udp:7355");
    EXPECT_EQ(socket.next(), "READY=1\nSTATUS=audio udp:7355");
    EXPECT_EQ(socket.next(), "WATCHDOG=1");

    const auto now = ServiceNotifier::Clock::now();
    notifier.tick("audio udp:7355", now);  // nothing due, nothing changed
    EXPECT_EQ(socket.next(), "");
    notifier.tick("audio udp:7355; last message 2026-03-01T10:00:00Z", now + std::chrono::seconds(1));
    EXPECT_EQ(socket.next(), "WATCHDOG=1");  // half the interval has passed
    EXPECT_EQ(socket.next(), "STATUS=audio udp:7355; last message 2026-03-01T10:00:00Z");
    notifier.stopping();
    EXPECT_EQ(socket.next(), "STOPPING=1");
}

TEST_F(ServiceNotifierTest, NothingWithoutNotifySocket)
{
    ::unsetenv("NOTIFY_SOCKET");
    ServiceNotifier notifier;
    EXPECT_FALSE(notifier.enabled());
    notifier.ready("x");
    notifier.tick("y", ServiceNotifier::Clock::now());  // must not crash or send
}

}  // namespace
}  // namespace veltrin
