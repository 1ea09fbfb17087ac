// Publishing to a real broker: topics, retained position and status, a
// broker that comes late or goes away, a wrong password, a full queue and a
// server that answers garbage.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <mutex>

#include "broker.h"
#include "outlets/event_hub.h"
#include "outlets/mqtt_outlet.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Broker;
using test::Received;
using test::Subscriber;

// Each test gets its own temporary folder and a fresh free port, so brokers from different tests
// or parallel runs never share files or sockets.
class MqttTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here happens before dir and port are set, so a missing broker skips every test
        // in the fixture.
        if (!test::brokerInstalled())
            GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
        // The process id plus the test's name keeps folders apart across concurrent runs; the
        // folder is handed to each Broker this test creates.
        dir = fs::temp_directory_path() / ("veltrin-mqtt-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // One port per test: the late-broker test stops and restarts its broker on this same port,
        // and the garbage server binds it directly.
        port = test::freePort();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Only port and topic prefix are set; everything else stays at MqttOptions defaults. Each test
    // uses its own prefix (vt/a/ to vt/e/) so topics never overlap.
    MqttOptions options(const std::string& prefix) const
    {
        MqttOptions o;
        o.port = port;
        o.topicPrefix = prefix;
        return o;
    }
    // The lock lets the outlet call this Report from another thread while the test reads the lines
    // through saidLines.
    MqttOutlet::Report recorder()
    {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(lock);
            said.push_back(line);
        };
    }
    // Returns a copy taken under the lock, so two calls can differ if the outlet reports in
    // between.
    std::vector<std::string> saidLines()
    {
        std::lock_guard<std::mutex> hold(lock);
        return said;
    }
    // The latitude varies between calls so the retained position topic can be checked for the
    // latest value rather than the first.
    static void publishMessage(EventHub& hub, int sender, double latitude)
    {
        hub.publish("message", Json{{"sender", sender}, {"text", "hi"},
                                    {"position", {{"latitude", latitude}, {"longitude", 37.6}}}});
    }

    fs::path dir;
    int port = 0;
    std::mutex lock;
    std::vector<std::string> said;
};

// Exact topic match, keeping arrival order.
std::vector<Received> onTopic(const std::vector<Received>& got, const std::string& topic)
{
    std::vector<Received> out;
    for (const auto& r : got)
        if (r.topic == topic)
            out.push_back(r);
    return out;
}

// waitFor(4) waits for four deliveries; message, stats and status are then each expected exactly
// once.
TEST_F(MqttTest, MessagePositionAndStatusReachTheBroker)
{
    Broker broker(dir, port);
    broker.start();
    EventHub hub;
    MqttOutlet outlet(options("vt/a/"), recorder());
    hub.addSink(&outlet);
    // Subscribing before outlet.start() means the "online" status is seen as it is published, not
    // only as a retained copy.
    Subscriber live(port, "vt/a/#");
    outlet.start();
    publishMessage(hub, 4660, 55.75);
    hub.publish("stats", Json{{"messageTotal", 1}});
    const auto got = live.waitFor(4);
    ASSERT_EQ(onTopic(got, "vt/a/message").size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(onTopic(got, "vt/a/message")[0].payload)["text"], "hi");
    EXPECT_EQ(onTopic(got, "vt/a/stats").size(), 1u);
    ASSERT_EQ(onTopic(got, "vt/a/status").size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(onTopic(got, "vt/a/status")[0].payload)["state"], "online");

    // Someone who comes later finds the latest position and the status.
    publishMessage(hub, 4660, 56.0);
    // Four earlier deliveries plus the new message and its position make six; waiting for them
    // ensures the late subscriber finds the updated retained position (56.0) rather than the first
    // one (55.75).
    live.waitFor(6);
    Subscriber later(port, "vt/a/#");
    // A new wildcard subscriber only gets retained messages, here exactly two: the position of
    // sender 4660 and the status.
    const auto kept = later.waitFor(2);
    const auto position = onTopic(kept, "vt/a/position/4660");
    ASSERT_EQ(position.size(), 1u);
    EXPECT_TRUE(position[0].retained);
    EXPECT_EQ(nlohmann::json::parse(position[0].payload)["position"]["latitude"], 56.0);

    // After stop, a fresh subscriber to the status topic must find the retained "offline" state.
    outlet.stop();
    hub.removeSink(&outlet);
    Subscriber after(port, "vt/a/status");
    const auto status = after.waitFor(1);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(status[0].payload)["state"], "offline");
    // A run against a reachable broker reports nothing at all.
    EXPECT_TRUE(saidLines().empty());
}

// The broker is built but not started, so the outlet's first connection attempts fail while the
// event waits in its queue.
TEST_F(MqttTest, BrokerThatComesLateOrGoesAwayGetsTheQueuedEvents)
{
    Broker broker(dir, port);
    EventHub hub;
    MqttOutlet outlet(options("vt/b/"), recorder());
    hub.addSink(&outlet);
    outlet.start();
    const auto before = std::chrono::system_clock::now();
    hub.publish("message", Json{{"n", 1}});
    std::this_thread::sleep_for(1500ms);  // the first attempts fail
    broker.start();
    {
        Subscriber live(port, "vt/b/message");
        const auto got = live.waitFor(1, 15s);
        ASSERT_EQ(got.size(), 1u);
        // The event keeps the time it happened, not the time it was sent.
        const std::string time = nlohmann::json::parse(got[0].payload)["time"];
        // Both sides are fixed-width ISO UTC strings, so string order is time order. The event was
        // published before "before + 1s", but it was sent at least 1.5 s after "before", so a
        // send-time stamp would fail this check.
        EXPECT_LT(time, isoUtcMillis(before + 1s));
    }
    // Exactly two lines: the unreachable broker is reported once despite repeated failed attempts,
    // then "connected" once.
    ASSERT_EQ(saidLines().size(), 2u);
    EXPECT_NE(saidLines()[0].find("cannot reach the broker at 127.0.0.1:" + std::to_string(port)),
              std::string::npos) << saidLines()[0];
    EXPECT_NE(saidLines()[1].find("connected"), std::string::npos);

    // The broker goes away mid-run and comes back on the same port. (Its
    // acknowledgement of the first event is let in first; without it QoS 1
    // sends that event again, which is right but not what is tested here.)
    std::this_thread::sleep_for(500ms);
    // Events 2 and 3 are published while the broker is down and must wait in the queue; 70 s
    // leaves room for the outlet's reconnection timing.
    broker.stop();
    hub.publish("message", Json{{"n", 2}});
    hub.publish("message", Json{{"n", 3}});
    std::this_thread::sleep_for(500ms);
    broker.start();
    Subscriber live(port, "vt/b/message");
    const auto got = live.waitFor(2, 70s);
    ASSERT_EQ(got.size(), 2u);
    // The queued events arrive in the order they were published.
    EXPECT_EQ(nlohmann::json::parse(got[0].payload)["n"], 2);
    EXPECT_EQ(nlohmann::json::parse(got[1].payload)["n"], 3);
    outlet.stop();
    hub.removeSink(&outlet);
}

// "secret" is a substring of both the right and the wrong password, so the check at the end fails
// if either one appears in the report.
TEST_F(MqttTest, WrongPasswordIsSaidOnceAndNeverShown)
{
    Broker broker(dir, port, "station", "right-secret");
    broker.start();
    MqttOptions o = options("vt/c/");
    o.user = "station";
    o.password = "wrong-secret";
    MqttOutlet outlet(o, recorder());
    outlet.start();
    std::this_thread::sleep_for(3500ms);  // three attempts
    outlet.stop(0ms);
    const auto lines = saidLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    // Refused credentials never leave the outlet connected.
    EXPECT_FALSE(outlet.connected());
}

// The outlet is never started, so nothing drains its queue: the first kQueueLimit events fill it
// and each of the 50 that follow pushes one out, giving dropped() == 50 and a single report.
TEST_F(MqttTest, FullQueueDropsTheOldestAndSaysSoOnce)
{
    MqttOutlet outlet(options("vt/d/"), recorder());  // no broker, never started
    EventHub hub;
    hub.addSink(&outlet);
    for (std::size_t i = 0; i < MqttOutlet::kQueueLimit + 50; ++i)
        hub.publish("stats", Json::object());
    hub.removeSink(&outlet);
    EXPECT_EQ(outlet.dropped(), 50u);
    ASSERT_EQ(saidLines().size(), 1u);
    EXPECT_NE(saidLines()[0].find("oldest are dropped"), std::string::npos);
}

TEST_F(MqttTest, ServerAnsweringGarbageIsSaidOnce)
{
    // A server that answers every connection with bytes that are no MQTT.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The fake server listens on loopback at the port that options() gives the outlet.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(listener, 4);
    // poll waits at most 100 ms, so the loop rechecks done at least that often and join() returns
    // shortly after done is set.
    std::atomic<bool> done{false};
    std::thread server([&] {
        while (!done) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            // Every connection, including each of the outlet's retries, gets the same bytes, a 50
            // ms pause and a close; the test expects only one report across all of them.
            const int c = ::accept(listener, nullptr, nullptr);
            const char junk[] = "\xff\xff\xff\xff\xff garbage\r\n";
            ::send(c, junk, sizeof junk, MSG_NOSIGNAL);
            std::this_thread::sleep_for(50ms);
            ::close(c);
        }
    });
    MqttOutlet outlet(options("vt/e/"), recorder());
    outlet.start();
    std::this_thread::sleep_for(3500ms);
    // The outlet is stopped before the server thread, so it is no longer connecting when the
    // listener is closed.
    outlet.stop(0ms);
    done = true;
    server.join();
    ::close(listener);
    ASSERT_EQ(saidLines().size(), 1u) << saidLines().back();
    EXPECT_NE(saidLines()[0].find("broker at 127.0.0.1"), std::string::npos) << saidLines()[0];
}

// port starts at 1883 before each call, so an address without a port keeps it. IPv6 hosts lose
// their brackets. An empty port, an out-of-range port (99999), an empty host and trailing
// non-digits are rejected, and only accepted cases have their host and port checked.
TEST(MqttAddress, HostAndPortAreRead)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"broker.local", true, "broker.local", 1883}, {"10.0.0.2:8883", true, "10.0.0.2", 8883},
        {"[::1]:1884", true, "::1", 1884},           {"host:", false, "", 0},
        {"host:99999", false, "", 0},                {":1883", false, "", 0},
        {"host:12x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        int port = 1883;
        const std::string error = parseMqttAddress(c.text, host, port);
        EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    // An empty configured prefix becomes "veltrin/<second argument>/"; a given prefix has its
    // repeated trailing slashes collapsed to one.
    EXPECT_EQ(mqttTopicPrefix("", "N0CALL-PG"), "veltrin/N0CALL-PG/");
    EXPECT_EQ(mqttTopicPrefix("site/rx1//", "X"), "site/rx1/");
}

}  // namespace
}  // namespace veltrin
