/*
 * Checks the Traccar path in three stages: traccarQuery turning a decoded GPS body into a query
 * string, TraccarReporter deciding whether a received message is queued, and sendNextTraccarReport
 * taking one queued query and sending it as an HTTP GET to each enabled gateway. Position builds
 * GPS bodies with chosen values or a damaged block. ReporterRig and SenderRig each own fresh
 * settings and a fresh queue for every test. The sender tests run one LoopbackServer per gateway
 * and compare the exact request bytes, the count of gateways that accepted and the log lines
 * collected through LineLog.
 */
#include "gateway/traccar_client.h"
#include "messages/message_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "gateway_test_util.h"
#include "modem/gps_payload.h"

namespace veltrin {
namespace {

using namespace test;

// kQuery holds only id, time and position. kFullQuery adds the speed, bearing, altitude and
// accuracy that the default Position yields, as the tables below expect.
const std::string kQuery = "?id=crvg12345&timestamp=1700000000&lat=56.250000&lon=37.500000";
const std::string kFullQuery = kQuery + "&speed=27.0&bearing=90.0&altitude=150.0&accuracy=2.5";

// The defaults give a valid fix whose query is kFullQuery; each test row overrides only the fields
// it varies, through designated initialisers.
struct Position {
    std::uint32_t fixTime = 1700000000;
    std::int32_t latitude = 603979776;   // 56.25 degrees
    std::int32_t longitude = 402653184;  // 37.5 degrees
    std::int16_t altitude = 150;
    // 500 tenths of km/h is 50 km/h, which the expected queries show as speed=27.0; 20000 (2000
    // km/h) shows as 1079.9, the same ratio of 1.852.
    std::uint16_t speed = 500;    // 0.1 km/h
    std::uint16_t course = 9000;  // 0.01 degree
    bool motionOk = true;
    bool positionOk = true;
};

// Seals both checks over the true values, then flips one bit of a check when the Position marks
// that block damaged, so the decoder finds a mismatch in exactly that block. Accuracy is always
// 25, which the queries show as accuracy=2.5.
MessageBody bodyOf(const Position& p)
{
    GpsPayload g;
    g.fixTime = p.fixTime;
    g.latitude = p.latitude;
    g.longitude = p.longitude;
    g.speed = p.speed;
    g.course = p.course;
    g.altitude = p.altitude;
    g.accuracy = 25;
    g.sealChecks();
    if (!p.motionOk)
        g.motionCheck ^= 1;
    if (!p.positionOk)
        g.positionCheck ^= 1;
    MessageBody body{};
    // The body is filled with 0x95 before the payload is written, so any byte the payload does not
    // cover is non-zero.
    body.fill(0x95);
    g.toBytes(body.data());
    return body;
}

Msg_header headerFrom(unsigned sender)
{
    Msg_header h;
    h.type = 6;
    h.flags = 0x04;
    h.sender = static_cast<std::uint16_t>(sender);
    return h;
}

// Each row goes through bodyOf, decodeGpsReport and traccarQuery; nullopt means no query may be
// made. A damaged motion block drops speed, bearing, altitude and accuracy together. Altitude
// -9000 and below is dropped and -8999 kept. Speed 20000 is the highest kept; speed 20001 or
// course 36001 drops speed and bearing but keeps altitude. Senders are zero-padded to five digits
// after crvg (7 gives crvg00007), while 65001 gives crvdemo65001. fixTime 4294967295, the largest
// uint32, is printed in full.
TEST(TraccarQuery, Forms)
{
    const std::string base = "?id=crvg12345&timestamp=1700000000&lat=56.250000&lon=37.500000";
    struct Row {
        const char* name;
        unsigned sender;
        Position position;
        std::optional<std::string> query;
    } rows[] = {
        {"motion block damaged", 12345, {.motionOk = false}, kQuery},
        {"motion block valid", 12345, {}, kFullQuery},
        {"altitude unknown", 12345, {.altitude = -9999}, kQuery + "&speed=27.0&bearing=90.0&accuracy=2.5"},
        {"altitude -9000 is unknown", 12345, {.altitude = -9000}, kQuery + "&speed=27.0&bearing=90.0&accuracy=2.5"},
        {"altitude -8999 is known", 12345, {.altitude = -8999},
         kQuery + "&speed=27.0&bearing=90.0&altitude=-8999.0&accuracy=2.5"},
        {"south and west", 7, {.latitude = -603979776, .longitude = -402653184, .motionOk = false},
         "?id=crvg00007&timestamp=1700000000&lat=-56.250000&lon=-37.500000"},
        {"demo sender", 65001, {.motionOk = false},
         "?id=crvdemo65001&timestamp=1700000000&lat=56.250000&lon=37.500000"},
        {"largest time", 1, {.fixTime = 4294967295u, .motionOk = false},
         "?id=crvg00001&timestamp=4294967295&lat=56.250000&lon=37.500000"},
        {"no fix time", 12345, {.fixTime = 0}, std::nullopt},
        {"position block damaged", 12345, {.positionOk = false}, std::nullopt},
        // Checked, yet not a place on earth: no gateway gets it.
        {"latitude beyond 90", 12345, {.latitude = 966368715}, std::nullopt},
        {"longitude beyond -180", 12345, {.longitude = -1932736357}, std::nullopt},
        {"speed 2000 km/h is kept", 12345, {.speed = 20000},
         kQuery + "&speed=1079.9&bearing=90.0&altitude=150.0&accuracy=2.5"},
        {"speed above 2000 km/h drops speed and bearing only", 12345, {.speed = 20001},
         kQuery + "&altitude=150.0&accuracy=2.5"},
        {"course above 360 drops speed and bearing only", 12345, {.course = 36001},
         kQuery + "&altitude=150.0&accuracy=2.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MessageBody body = bodyOf(row.position);
        EXPECT_EQ(traccarQuery(row.sender, decodeGpsReport(body, true)), row.query);
    }
}

// Starts with gateway 0 enabled. report builds a message from the sender and position and returns
// reportToTraccar's code, where 0 means queued.
struct ReporterRig {
    ReporterRig() { settings.TccGateEnabled0 = 1; }
    int report(unsigned sender, const Position& position = {})
    {
        ReceivedMessage m;
        m.header = headerFrom(sender);
        m.body = bodyOf(position);
        m.faultCount = 3;  // a position is reported whatever the body check says
        return reporter.reportToTraccar(settings, buildMessageRecord(m, true, false));
    }
    Settings settings;
    TraccarQueue queue;
    TraccarReporter reporter{queue};
};

// A valid report is queued as kFullQuery with the sender as station. A zero fix time or a damaged
// position block gives kTraccarNoPosition, and an off-earth latitude gives kTraccarUnsafePosition;
// none of these queues anything. Either gate flag alone is enough to queue, and with both off the
// result is kTraccarNoServer.
TEST(TraccarReporter, ResultCodes)
{
    ReporterRig rig;
    EXPECT_EQ(rig.report(12345), 0);
    std::string text;
    int station = 0;
    ASSERT_TRUE(rig.queue.pop(text, station));
    EXPECT_EQ(text, kFullQuery);
    EXPECT_EQ(station, 12345);

    EXPECT_EQ(rig.report(12345, {.fixTime = 0}), kTraccarNoPosition);
    EXPECT_EQ(rig.report(12345, {.positionOk = false}), kTraccarNoPosition);
    EXPECT_EQ(rig.report(12345, {.latitude = 966368715}), kTraccarUnsafePosition);
    EXPECT_TRUE(rig.queue.empty());

    rig.settings.TccGateEnabled0 = 0;
    rig.settings.TccGateEnabled1 = 1;
    EXPECT_EQ(rig.report(12345), 0);
    rig.settings.TccGateEnabled1 = 0;
    EXPECT_EQ(rig.report(12345), kTraccarNoServer);
    // The one waiting entry is the report queued under gate 1.
    EXPECT_EQ(rig.queue.waiting(), 1);  // nothing more queued
}

// 62 reports fill the queue and the 63rd is refused with kTraccarQueueFull. Popping returns
// senders 0 to 61 in the order they were queued.
TEST(TraccarReporter, QueueHoldsSixtyTwo)
{
    ReporterRig rig;
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(rig.report(static_cast<unsigned>(i)), 0);
    EXPECT_EQ(rig.report(62), kTraccarQueueFull);
    std::string text;
    int station = -1;
    for (int i = 0; i < 62; ++i) {
        ASSERT_TRUE(rig.queue.pop(text, station));
        EXPECT_EQ(station, i);  // no slot overwritten
    }
    EXPECT_TRUE(rig.queue.empty());
}

// Senders 65000 to 65499 cycle, and every other report has a damaged position block. demoReports
// counts all 501 calls whatever their result, and only the 502nd meets kTraccarDemoLimit. Of the
// 251 valid reports, 62 are queued and the rest find the queue full.
TEST(TraccarReporter, DemoSendersGetFiveHundredAndOneReports)
{
    ReporterRig rig;
    int queued = 0, full = 0;
    for (int i = 0; i < 501; ++i) {
        const int r = rig.report(65000 + static_cast<unsigned>(i % 500), {.positionOk = i % 2 == 0});
        queued += r == 0;
        full += r == kTraccarQueueFull;
        ASSERT_NE(r, kTraccarDemoLimit) << "report " << i + 1;
    }
    EXPECT_EQ(queued, 62);
    EXPECT_EQ(rig.reporter.demoReports(), 501);
    EXPECT_EQ(rig.report(65001), kTraccarDemoLimit);  // the 502nd
    std::string text;
    int station = 0;
    ASSERT_TRUE(rig.queue.pop(text, station));
    // rfind at position 0 tests for a prefix; the oldest entry is report 0, from sender 65000.
    EXPECT_EQ(text.rfind("?id=crvdemo65000&", 0), 0u);
    // A slot has just been freed, yet 65001 is still refused, so the limit follows the demo count
    // and not the queue space; sender 12345 is not affected.
    EXPECT_EQ(rig.report(65001), kTraccarDemoLimit);
    EXPECT_EQ(rig.report(12345), 0);  // ordinary senders go on
    EXPECT_GT(full, 0);
}

// send pushes one query for the sender and runs one sendNextTraccarReport pass, returning how many
// gateways accepted it. point enables gateway slot n at a loopback server with the given path.
struct SenderRig {
    SenderRig() { sock.setLimits(fastLimits()); }
    int send(unsigned sender = 12345, const std::string& query = kQuery)
    {
        EXPECT_TRUE(queue.push(query, static_cast<int>(sender)));
        return sendNextTraccarReport(queue, sock, settings, log.sink(), fastTiming());
    }
    void point(int n, const LoopbackServer& server, const std::string& path)
    {
        settings.traccar[n] = {true, "127.0.0.1", server.port(), path};
    }
    SockWork sock;
    TraccarQueue queue;
    GatewaySettings settings;
    LineLog log;
};

// Builds the result line logged for sender 12345; on success it is followed by a line with the
// full URL.
std::string line(const std::string& what) { return "\r\n>>> Traccar crvg12345 - " + what + "\r\n"; }

TEST(TraccarSender, ExactGetRequestAndHostLine)
{
    // Port 5055 is tried first. If it is taken, fixed.ok() is false and the server on a free port
    // is used instead.
    LoopbackServer fixed({answer("HTTP/1.0 200 OK\r\n\r\n")}, "127.0.0.1", 5055);
    LoopbackServer any({answer("HTTP/1.0 200 OK\r\n\r\n")});
    const LoopbackServer& server = fixed.ok() ? fixed : any;  // the usual port when it is free
    ASSERT_TRUE(server.ok());
    SenderRig rig;
    rig.point(0, server, "/");
    EXPECT_EQ(rig.send(), 1);
    const std::string port = server.portText();
    // The server records every byte up to the client's end of request, so this compares the whole
    // request: the path and query, HTTP/1.0, the Host line with the port, the fixed headers and an
    // empty body.
    EXPECT_EQ(server.request(0), "GET /" + kQuery + " HTTP/1.0\r\n"
                                 "Host: 127.0.0.1:" + port + "\r\n"
                                 "Accept-Type: text/plain\r\n"
                                 "Accept-Encoding: identity\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Connection: close\r\n"
                                 "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{line("OK! Answer Code 200 "),
                                                      ">>> http://127.0.0.1:" + port + "/" + kQuery + "\r\n"}));
}

// Gateway 0 points at a port with no listener, so the first try and its retry both log Sending
// error! (-1) before gateway 1 at /gps.cgi accepts. The return value counts only gateway 1.
TEST(TraccarSender, RefusingServerZeroAndWorkingServerOne)
{
    LoopbackServer server({answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    ASSERT_TRUE(server.ok());
    SenderRig rig;
    rig.settings.traccar[0] = {true, "127.0.0.1", refusedPort(), "/"};
    rig.point(1, server, "/gps.cgi");
    EXPECT_EQ(rig.send(), 1);
    EXPECT_EQ(rig.log.lines,
              (std::vector<std::string>{line("Sending error! (-1)"), line("Sending error! (-1)"),
                                        line("OK! Answer Code 200 "),
                                        ">>> http://127.0.0.1:" + server.portText() + "/gps.cgi" + kQuery + "\r\n"}));
    EXPECT_EQ(server.request(0).rfind("GET /gps.cgi" + kQuery + " HTTP/1.0\r\n", 0), 0u);
}

// Each row's script sets how the one server answers. Every row sees exactly two connections, one
// try and one retry. A 500 followed by a 200 counts as accepted. Two 404s, silence, a reset or an
// unparsable status line count as a failure.
TEST(TraccarSender, OneRetryPerServer)
{
    struct Row {
        const char* name;
        std::vector<Reply> script;
        std::vector<std::string> lines;
        int accepted, connections;
    } rows[] = {
        {"fails, then works", {answer("HTTP/1.0 500 X\r\n\r\n"), answer("HTTP/1.0 200 OK\r\n\r\n")},
         {line("Error! Answer Code 500 "), line("OK! Answer Code 200 "), "REQUEST"}, 1, 2},
        {"fails twice", {answer("HTTP/1.0 404 X\r\n\r\n")},
         {line("Error! Answer Code 404 "), line("Error! Answer Code 404 ")}, 0, 2},
        {"silent", {{Behaviour::Silent, ""}}, {line("Too short answer! (0)"), line("Too short answer! (0)")}, 0, 2},
        {"resets", {{Behaviour::Reset, ""}}, {line("Too short answer! (0)"), line("Too short answer! (0)")}, 0, 2},
        {"garbage", {answer("\x01\x02garbage\r\n\r\n")},
         {line("Error! Answer Code -1 "), line("Error! Answer Code -1 ")}, 0, 2},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server(row.script);
        ASSERT_TRUE(server.ok());
        SenderRig rig;
        rig.point(0, server, "/");
        // A line equal to REQUEST is rewritten to the URL line, since the port is known only once
        // the server is bound.
        for (std::string& l : row.lines)
            if (l == "REQUEST")
                l = ">>> http://127.0.0.1:" + server.portText() + "/" + kQuery + "\r\n";
        // The elapsed time shows that a silent or resetting server does not hold the sender past
        // kNoHangBound.
        Stopwatch watch;
        EXPECT_EQ(rig.send(), row.accepted);
        EXPECT_LT(watch.elapsed(), kNoHangBound);
        EXPECT_EQ(rig.log.lines, row.lines);
        EXPECT_EQ(server.connections(), row.connections);
    }
}

// Both gateways accept, so the return is 2 and each logs its own result and URL line. The log
// names the demo sender crvg65001, while the query sent uses crvdemo65001.
TEST(TraccarSender, BothServersTakeItAndDemoSendersShowCrvg)
{
    LoopbackServer zero({answer("HTTP/1.0 200 OK\r\n\r\n")});
    LoopbackServer one({answer("HTTP/1.0 201 Created\r\n\r\n")});
    ASSERT_TRUE(zero.ok() && one.ok());
    SenderRig rig;
    rig.point(0, zero, "/");
    rig.point(1, one, "/gps.cgi");
    const std::string demoQuery = "?id=crvdemo65001&timestamp=1700000000&lat=56.250000&lon=37.500000";
    EXPECT_EQ(rig.send(65001, demoQuery), 2);
    EXPECT_EQ(rig.log.lines,
              (std::vector<std::string>{"\r\n>>> Traccar crvg65001 - OK! Answer Code 200 \r\n",
                                        ">>> http://127.0.0.1:" + zero.portText() + "/" + demoQuery + "\r\n",
                                        "\r\n>>> Traccar crvg65001 - OK! Answer Code 201 \r\n",
                                        ">>> http://127.0.0.1:" + one.portText() + "/gps.cgi" + demoQuery + "\r\n"}));
}

// The gateway is disabled after being pointed at the server. The query is still taken off the
// queue, nothing is logged and no connection is made. A second call, on the now empty queue, also
// returns 0.
TEST(TraccarSender, ServerDisabledAfterQueueingReceivesNothing)
{
    LoopbackServer server({answer("HTTP/1.0 200 OK\r\n\r\n")});
    ASSERT_TRUE(server.ok());
    SenderRig rig;
    rig.point(0, server, "/");
    rig.settings.traccar[0].enabled = false;
    EXPECT_EQ(rig.send(), 0);
    EXPECT_TRUE(rig.queue.empty());  // taken off all the same
    EXPECT_TRUE(rig.log.lines.empty());
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(sendNextTraccarReport(rig.queue, rig.sock, rig.settings, rig.log.sink(), fastTiming()), 0);
}

}  // namespace
}  // namespace veltrin
