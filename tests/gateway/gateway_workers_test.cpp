/*
 * Runs the station's gateways with their real worker threads against loopback servers, and checks
 * how APRS and Traccar delivery behave when servers hang, refuse, come back or reject what they
 * are sent. GatewayRig fills Settings, builds Gateways with short timing, publishes the settings,
 * starts the workers, and plays the network thread by calling networkCycle every 10 ms. Tests push
 * packets and report queries into the gateways' queues, then poll the shared counters and log
 * lines with waitFor. Shutdown tests stop the network thread before calling stopWorkers, which
 * returns what was left unsent.
 */
#include "gateway/gateways.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "gateway_test_util.h"

namespace veltrin {
namespace {

using namespace test;

// A bare HTTP 200 with no headers, the answer that accepts a request.
const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

// The station's gateways with their workers running, pointed at loopback
// servers, with short waits; the test plays the network thread.
struct GatewayRig {
    // All three APRS server settings point at loopback, so every server the worker tries reaches
    // the one test port.
    explicit GatewayRig(const std::string& aprsPort, GatewayOptions options = fastOptions())
    {
        settings.VeltrinEnabled = 1;
        settings.AprsCall = "N0CALL-PG";
        settings.AprsServer = settings.AprsServer2 = settings.AprsServer3 = "127.0.0.1";
        options.aprsPort = aprsPort;
        gateways = std::make_unique<Gateways>(settings, log.sink(), options);
    }
    static GatewayOptions fastOptions()
    {
        GatewayOptions options;
        options.exchange = fastTiming();
        // Each exchange is capped at 1 s so that a server that never answers costs little test
        // time.
        options.exchange.exchangeLimit = 1s;
        options.aprs.idle = 20ms;
        // The repeat window outlasts every test, so a duplicate packet is never sent twice within
        // a test.
        options.aprs.repeatWindow = 30s;
        // The refused-login test sleeps 700 ms, just past this 600 ms interval, to allow the next
        // attempt.
        options.aprs.refusedInterval = 600ms;
        options.traccar.idle = 20ms;
        // The first Traccar retry comes after 50 ms and the longest after 200 ms, so an
        // unreachable server is tried again many times during a test.
        options.traccar.firstRetry = 50ms;
        options.traccar.longestRetry = 200ms;
        return options;
    }
    // An n of 0 sets the fields of the first Traccar server, which the log calls server 1; any
    // other n sets the second server.
    void traccar(int n, std::uint16_t port)
    {
        (n == 0 ? settings.TccGateEnabled0 : settings.TccGateEnabled1) = 1;
        (n == 0 ? settings.TccServer0 : settings.TccServer1) = "127.0.0.1";
        (n == 0 ? settings.TccPort0 : settings.TccPort1) = port;
        (n == 0 ? settings.TccPath0 : settings.TccPath1) = "/";
    }
    void start()
    {
        // Settings are published before the workers start, so the workers begin with the test's
        // configuration.
        gateways->publishSettings();
        gateways->startWorkers();
        // The loop checks the atomic stop flag every 10 ms, so stopNetwork waits for at most about
        // one cycle plus one networkCycle call.
        network = std::thread([this] {
            while (!stop) {
                gateways->networkCycle();
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~GatewayRig() { stopNetwork(); }
    // The Traccar ring has one consumer: the network thread ends before
    // anyone else hands its queries over.
    void stopNetwork()
    {
        stop = true;
        if (network.joinable())
            network.join();
    }
    // Queues an APRS packet as a builder would; the worker finds it within
    // its idle rest.
    void aprs(const std::string& packet, int station = 12345)
    {
        // If the queue does not accept a push, the test fails at once.
        ASSERT_TRUE(gateways->aprsQueue().push(packet, station));
    }
    void report(const std::string& query, int sender = 12345)
    {
        ASSERT_TRUE(gateways->traccarQueue().push(query, sender));
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Polls every 5 ms; the final call to done() lets a condition that is met right at the
        // deadline still pass.
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return done();
    }
    std::vector<std::string> linesWith(const std::string& part)
    {
        // Lines are read under the log's mutex because worker threads may be appending to the log.
        std::lock_guard lock(log.mutex);
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.find(part) != std::string::npos)
                out.push_back(l);
        return out;
    }

    Settings settings;
    LineLog log;
    std::unique_ptr<Gateways> gateways;
    std::thread network;
    std::atomic<bool> stop{false};
};

// Requests that reached a server, in order: the query of each GET.
std::vector<std::string> queriesAt(const LoopbackServer& server)
{
    std::vector<std::string> out;
    for (const std::string& r : server.requests()) {
        // The query runs from '?' up to the protocol, so "GET /?id=a HTTP/1.0" gives "?id=a"; a
        // request without a query is skipped.
        const std::size_t q = r.find('?'), end = r.find(" HTTP/");
        if (q != std::string::npos && end != std::string::npos)
            out.push_back(r.substr(q, end - q));
    }
    return out;
}

TEST(GatewayWorkers, HungTraccarServerDelaysNoAprsPacket)
{
    LoopbackServer aprsServer({answer(kOk)});
    LoopbackServer hung({{Behaviour::Silent, ""}});
    ASSERT_TRUE(aprsServer.ok() && hung.ok());
    // The real answer wait for the hung server, its exchange cut at 3 s
    // (15 s in the station) so that the test ends sooner.
    GatewayOptions options = GatewayRig::fastOptions();
    // The default ExchangeTiming replaces fastTiming so the hung server gets the real answer wait,
    // and only its exchange limit is shortened.
    options.exchange = ExchangeTiming{};
    options.exchange.exchangeLimit = 3s;
    GatewayRig rig(aprsServer.portText(), options);
    rig.traccar(0, hung.port());
    rig.start();

    for (int i = 0; i < 6; ++i) {
        // A report for the hung server is queued before each APRS packet, so each packet must
        // overtake a Traccar exchange that is still waiting.
        rig.report("?id=crvg0000" + std::to_string(i));
        const Stopwatch watch;
        rig.aprs("N0CALL-10>APCRVG,TCPIP*:>status " + std::to_string(i));
        ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().aprs.delivered.load() == unsigned(i + 1); }, 5s));
        // Two seconds is less than the 3 s exchange limit, so a packet that had waited for the
        // hung exchange would fail here.
        EXPECT_LT(watch.elapsed(), 2s) << "packet " << i;
    }
    EXPECT_EQ(aprsServer.connections(), 6);
    // The hung server is reached at least once, which shows the reports really were tried.
    EXPECT_GE(hung.connections(), 1);
    EXPECT_FALSE(rig.gateways->idle());  // the reports wait for their server
}

TEST(GatewayWorkers, OneExchangeEndsAtItsDeadline)
{
    // A server that accepts and never answers: twenty reads of 2 s would be
    // 40 s, the exchange limit ends the attempt first.
    LoopbackServer hung({{Behaviour::Silent, ""}});
    ASSERT_TRUE(hung.ok());
    SockWork sock;
    ExchangeTiming timing;
    timing.exchangeLimit = 700ms;
    LineLog log;
    const Stopwatch watch;
    // httpAttempt is called directly with its own socket, without the workers.
    const AttemptResult result = httpAttempt(sock, "127.0.0.1", hung.portText(), kPlainRequest, "T", log.sink(), timing);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.answered());
    EXPECT_LT(watch.elapsed(), 1500ms);
    // The attempt ends with no bytes read, so the line reports a too short answer of length 0.
    EXPECT_EQ(result.line, "\r\n>>> T - Too short answer! (0)\r\n");
    EXPECT_FALSE(sock.hasSocket());
    EXPECT_EQ(sock.limits().connect, SockWork::Limits{}.connect);  // the socket's own limits are back
}

TEST(GatewayWorkers, TraccarReportsAreKeptInOrderAndSentWhenTheServerIsBack)
{
    // Nothing listens on this port at first, so server 1 refuses connections until the test binds
    // the port later.
    const std::uint16_t port = refusedPort();
    LoopbackServer other({answer(kOk)});
    ASSERT_TRUE(other.ok());
    GatewayRig rig(other.portText());
    rig.traccar(0, port);
    rig.traccar(1, other.port());
    rig.start();
    for (int i = 0; i < 5; ++i)
        rig.report("?id=crvg1000" + std::to_string(i), 10000 + i);
    // Server 2 is not held back by server 1.
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().traccar[1].delivered.load() == 5; }));
    // Five reports to a dead server give one "does not answer" line, not one line per report.
    EXPECT_EQ(rig.linesWith("does not answer").size(), 1u);
    // All five reports are still waiting for server 1 while server 2 has already delivered them.
    EXPECT_EQ(rig.gateways->counts().traccar[0].waiting.load(), 5);

    // A new server bound on the same port stands for server 1 coming back.
    LoopbackServer back({answer(kOk)}, "127.0.0.1", port);
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().traccar[0].delivered.load() == 5; }));
    EXPECT_EQ(queriesAt(back), queriesAt(other));  // all of them, in order
    EXPECT_EQ(rig.linesWith("answers again; ").size(), 1u);
    EXPECT_TRUE(rig.linesWith("report lost").empty());
    EXPECT_TRUE(rig.waitFor([&] { return rig.gateways->idle(); }));
}

TEST(GatewayWorkers, KeptReportsAreBoundedTheOldestLostWithALine)
{
    LoopbackServer aprsServer({answer(kOk)});
    GatewayOptions options = GatewayRig::fastOptions();
    options.traccar.keptMax = 3;
    // Retries of server 1 are pushed past the length of the test, so the kept reports only pile
    // up.
    options.traccar.firstRetry = options.traccar.longestRetry = 60s;  // stays away for the test
    GatewayRig rig(aprsServer.portText(), options);
    rig.traccar(0, refusedPort());
    rig.start();
    rig.report("?id=crvg00001", 1);
    // Waits for the first report to find the server dead before adding four more reports.
    ASSERT_TRUE(rig.waitFor([&] { return !rig.linesWith("does not answer").empty(); }));
    for (int i = 2; i <= 5; ++i)
        rig.report("?id=crvg0000" + std::to_string(i), i);
    // Five reports with room for three kept: the two oldest, 1 and 2, are lost, and each gets its
    // own line.
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().traccar[0].lost.load() == 2; }));
    const auto lost = rig.linesWith("Traccar report lost");
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0], "\r\n>>> Traccar crvg00001 - Traccar report lost (server 1 unreachable, 3 newer reports "
                       "kept): ?id=crvg00001\r\n");
    EXPECT_NE(lost[1].find("?id=crvg00002"), std::string::npos);
    EXPECT_EQ(rig.gateways->counts().traccar[0].waiting.load(), 3);

    // The network thread is stopped first; the three kept reports then come back from stopWorkers
    // as leftovers and are logged as lost.
    rig.stopNetwork();
    const GatewayLeftovers left = rig.gateways->stopWorkers(std::chrono::steady_clock::now() + 5s);
    EXPECT_TRUE(left.workersEnded);
    EXPECT_EQ(left.traccarReports, 3);
    EXPECT_EQ(rig.linesWith("3 Traccar reports for server 1 lost (not sent before shutdown)").size(), 1u);
}

TEST(GatewayWorkers, StopLeavesOutTheRetryOfAHungTraccarServer)
{
    LoopbackServer aprsServer({answer(kOk)});
    LoopbackServer hung({{Behaviour::Silent, ""}});
    ASSERT_TRUE(aprsServer.ok() && hung.ok());
    GatewayRig rig(aprsServer.portText());
    rig.traccar(0, hung.port());
    rig.start();
    rig.report("?id=crvg00001", 1);
    // Stops only once the single report has opened its connection to the hung server.
    ASSERT_TRUE(rig.waitFor([&] { return hung.connections() == 1; }));
    rig.stopNetwork();
    // The 10 s deadline leaves room for the running exchange to end at its own 1 s limit.
    const GatewayLeftovers left = rig.gateways->stopWorkers(std::chrono::steady_clock::now() + 10s);
    EXPECT_TRUE(left.workersEnded);
    EXPECT_EQ(hung.connections(), 1);  // the exchange ran to its end; no second attempt
    EXPECT_EQ(left.traccarReports, 1);
    EXPECT_EQ(rig.linesWith("1 Traccar reports for server 1 lost (not sent before shutdown)").size(), 1u);
}

TEST(GatewayWorkers, TraccarAnswerOfFourHundredDropsOnlyThatReport)
{
    LoopbackServer server({answer("HTTP/1.0 400 Bad Request\r\n\r\n"), answer("HTTP/1.0 400 Bad Request\r\n\r\n"),
                           answer(kOk)});
    ASSERT_TRUE(server.ok());
    GatewayRig rig(server.portText());
    rig.traccar(0, server.port());
    rig.start();
    // Only the first report is refused and counted as lost; the second is still delivered, and
    // idle() shows nothing is left waiting.
    rig.report("?id=crvg00001", 1);
    rig.report("?id=crvg00002", 2);
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->idle(); }));
    EXPECT_EQ(rig.gateways->counts().traccar[0].lost.load(), 1u);
    EXPECT_EQ(rig.gateways->counts().traccar[0].delivered.load(), 1u);
    EXPECT_EQ(rig.linesWith("Traccar report lost (server 1 refused it): ?id=crvg00001").size(), 1u);
}

TEST(GatewayWorkers, AprsPacketNoServerTookIsLostWithItsLine)
{
    // The APRS port refuses connections, so every server setting fails.
    GatewayRig rig(std::to_string(refusedPort()));
    rig.start();
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>lost one", 777);
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().aprs.lost.load() == 1; }));
    // Three sending errors are logged before the packet is counted as lost, as many as the APRS
    // server settings the rig fills.
    EXPECT_EQ(rig.linesWith("Sending error! (-1)").size(), 3u);
    // Station 777 appears as CRVG00777 in the lost line, padded to five digits.
    EXPECT_EQ(rig.linesWith("\r\n>>> CRVG00777 - APRS packet lost (no APRS-IS server took it): "
                            "N0CALL-10>APCRVG,TCPIP*:>lost one\r\n")
                  .size(),
              1u);
}

TEST(GatewayWorkers, IdenticalAprsPacketsOnceInTheWindowDifferentOnesAlways)
{
    LoopbackServer server({answer(kOk)});
    ASSERT_TRUE(server.ok());
    GatewayRig rig(server.portText());
    rig.start();
    const std::string a = "N0CALL-10>APCRVG,TCPIP*:>same";
    rig.aprs(a);
    rig.aprs("N0CALL-10>APCRVG,WIDE1-1:>same");  // another path, the same packet
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>other");
    rig.aprs("N0CALL-11>APCRVG,TCPIP*:>same");  // another source
    rig.aprs(a);
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->idle(); }));
    // Packet a is sent once, and both the WIDE1-1 copy and its last push count as repeats; the
    // "other" packet and the N0CALL-11 packet are sent too, giving 3 delivered, 2 repeats and one
    // connection for each delivery.
    EXPECT_EQ(rig.gateways->counts().aprs.delivered.load(), 3u);
    EXPECT_EQ(rig.gateways->counts().aprs.repeats.load(), 2u);
    EXPECT_EQ(server.connections(), 3);
}

TEST(GatewayWorkers, RefusedLoginIsSaidOnceThenTriedOncePerInterval)
{
    const std::string forbidden = "HTTP/1.0 403 Forbidden\r\n\r\n";
    // Six refusals and then an acceptance, one answer per connection.
    LoopbackServer server({answer(forbidden), answer(forbidden), answer(forbidden), answer(forbidden),
                           answer(forbidden), answer(forbidden), answer(kOk)});
    ASSERT_TRUE(server.ok());
    GatewayRig rig(server.portText());
    rig.start();
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>one");
    // The first packet tries all three servers and is refused by each of them.
    ASSERT_TRUE(rig.waitFor([&] { return server.connections() == 3; }));
    for (int i = 0; i < 4; ++i)
        rig.aprs("N0CALL-10>APCRVG,TCPIP*:>between " + std::to_string(i));
    // The first packet and the four queued within the interval make five lost packets, with no new
    // connection.
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().aprs.lost.load() == 5; }));
    EXPECT_EQ(server.connections(), 3);  // nothing tried within the interval
    std::this_thread::sleep_for(700ms);
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>two");  // tried after the interval: refused again
    // The attempt after the interval again meets three refusals, on connections 4 to 6.
    ASSERT_TRUE(rig.waitFor([&] { return server.connections() == 6; }));
    std::this_thread::sleep_for(700ms);
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>three");  // taken
    ASSERT_TRUE(rig.waitFor([&] { return rig.gateways->counts().aprs.delivered.load() == 1; }));
    EXPECT_EQ(rig.linesWith("APRS-IS refused the login of N0CALL-PG: check AprsPassword").size(), 1u);
    // The refusal and the recovery are each logged once, not once per packet.
    EXPECT_EQ(rig.linesWith("APRS-IS took a packet of N0CALL-PG again; 5 packets were not sent").size(), 1u);
}

TEST(GatewayWorkers, UnverifiedLoginAnswerCountsAsRefused)
{
    // A 200 answer that carries an unverified X-Login header.
    LoopbackServer server({answer("HTTP/1.0 200 OK\r\nX-Login: unverified\r\n\r\n")});
    ASSERT_TRUE(server.ok());
    GatewayRig rig(server.portText());
    rig.start();
    rig.aprs("N0CALL-10>APCRVG,TCPIP*:>one");
    ASSERT_TRUE(rig.waitFor([&] { return !rig.linesWith("refused the login").empty(); }));
    EXPECT_EQ(rig.gateways->counts().aprs.delivered.load(), 0u);
    // Each of the three attempts logs the 200 answer as an error.
    EXPECT_EQ(rig.linesWith("Error! Answer Code 200 ").size(), 3u);
}

}  // namespace
}  // namespace veltrin
