// The status page's API over real sockets: the server on a free loopback
// port, the events published to a real hub, the answers read with
// nlohmann-json.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "outlets/event_hub.h"
#include "web/http_client.h"
#include "web/web_server.h"
#include "web/web_site.h"

namespace veltrin {
namespace {

using namespace std::chrono_literals;
using test::get;
using test::request;

// Builds a message event as the hub carries it: kind gps at speed 32, recipient 0, and a position
// with a fixed time, speed 12, course 90 and a null altitude. Only the sender, coordinates, CRC
// verdict and text vary.
Json gpsMessage(int sender, double lat, double lon, bool crcOk = true, const std::string& text = "")
{
    return Json{{"speed", 32},
                {"sender", sender},
                {"recipient", 0},
                {"crcOk", crcOk},
                {"text", text},
                {"kind", "gps"},
                {"position", {{"time", "2026-03-01T09:59:00Z"}, {"latitude", lat}, {"longitude", lon},
                              {"speed", 12.0}, {"course", 90.0}, {"altitude", nullptr}}}};
}

// A text message event to recipient 7, at speed 1 unless another speed is given.
Json textMessage(int sender, const std::string& text, bool crcOk = true, int speed = 1)
{
    return Json{{"speed", speed}, {"sender", sender}, {"recipient", 7}, {"crcOk", crcOk}, {"text", text},
                {"kind", "text"}};
}

// Each test gets a new site and server on a port the system chooses. The hub is a member, so
// events published in a test reach that test's site only.
class WebApi : public ::testing::Test {
protected:
    void SetUp() override { startServer({}); }
    void TearDown() override { stopServer(); }

    void startServer(WebServerOptions options)
    {
        // The 300 ms is the event streams' keep-alive interval in these tests.
        site = std::make_unique<WebSite>(kLeafletDir, 300ms);
        // History and streams both receive every published event, which is what /api/messages,
        // /api/positions and /api/events read.
        hub.addSink(&site->history());
        hub.addSink(&site->streams());
        options.address = "127.0.0.1";
        // Port 0 lets the system pick a free port, which is read back after start.
        options.port = 0;
        server = std::make_unique<WebServer>(options, [this](const WebRequest& r) { return site->answer(r); });
        // start returns an empty string on success and an error text otherwise, which the ASSERT
        // shows.
        ASSERT_EQ(server->start(), "");
        port = server->port();
    }
    // The sinks are detached first, so no event reaches a site being torn down. Open event streams
    // are closed so their connections end. The server is destroyed before the site because its
    // handler calls site. The guard makes a second call do nothing, as when a test has already
    // stopped the server before TearDown.
    void stopServer()
    {
        if (!site)
            return;
        hub.removeSink(&site->streams());
        hub.removeSink(&site->history());
        site->streams().closeAll();
        server->stop();
        server.reset();
        site.reset();
    }
    // With exceptions off, a body that is not JSON parses to a discarded value rather than
    // throwing. EXPECT rather than ASSERT lets the test go on to its own checks.
    Json getJson(const std::string& target)
    {
        const test::HttpAnswer a = get(port, target);
        EXPECT_EQ(a.status, 200) << target << ": " << a.body;
        return Json::parse(a.body, nullptr, false);
    }

    EventHub hub;
    std::unique_ptr<WebSite> site;
    std::unique_ptr<WebServer> server;
    int port = 0;
};

// Ids count up from 1 in publish order, and the stats event is not stored, so lastId stays 5.
// since keeps ids above it and limit keeps the newest ones. For example, since=1&limit=2 takes 2
// to 5, then its newest two, 4 and 5; since=0&limit=0 and a since past the last id give none.
TEST_F(WebApi, MessagesComeWithIncreasingIdsOldestFirstAndPageBySinceAndLimit)
{
    for (int i = 1; i <= 5; ++i)
        hub.publish("message", textMessage(100 + i, "text " + std::to_string(i)));
    hub.publish("stats", Json{{"uptime", 1}});  // not a message

    const Json all = getJson("/api/messages");
    ASSERT_EQ(all["messages"].size(), 5u);
    EXPECT_EQ(all["lastId"], 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all["messages"][i]["id"], i + 1);
        EXPECT_EQ(all["messages"][i]["text"], "text " + std::to_string(i + 1));
        EXPECT_EQ(all["messages"][i]["event"], "message");
    }
    struct Case {
        const char* query;
        std::vector<int> ids;
    } cases[] = {{"?since=3", {4, 5}}, {"?since=5", {}}, {"?limit=2", {4, 5}}, {"?since=1&limit=2", {4, 5}},
                 {"?since=0&limit=0", {}}, {"?since=99", {}}};
    for (const Case& c : cases) {
        const Json page = getJson(std::string("/api/messages") + c.query);
        std::vector<int> ids;
        for (const Json& m : page["messages"])
            ids.push_back(m["id"]);
        EXPECT_EQ(ids, c.ids) << c.query;
    }
}

// 1005 are published and the oldest 5 dropped, leaving ids 6 to 1005.
TEST_F(WebApi, OnlyTheLastThousandMessagesAreKept)
{
    for (int i = 1; i <= 1005; ++i)
        hub.publish("message", textMessage(1, std::to_string(i)));
    const Json all = getJson("/api/messages");
    ASSERT_EQ(all["messages"].size(), 1000u);
    EXPECT_EQ(all["messages"][0]["id"], 6);
    EXPECT_EQ(all["messages"][999]["id"], 1005);
}

// Sender 102's fix that failed its CRC still replaces its earlier one, and its later text message
// without a position changes nothing. Sender 300's name comes from the text of its fix, as the
// expected values show.
TEST_F(WebApi, PositionsAreOneFeaturePerSenderWithItsLatest)
{
    hub.publish("message", gpsMessage(102, 55.75, 37.62));
    hub.publish("message", gpsMessage(300, -33.9, 18.4, true, "#;SANTA1;on the road"));
    hub.publish("message", gpsMessage(102, 55.80, 37.70, false));
    hub.publish("message", textMessage(102, "no position"));

    const Json geo = getJson("/api/positions");
    EXPECT_EQ(geo["type"], "FeatureCollection");
    ASSERT_EQ(geo["features"].size(), 2u);
    const Json& first = geo["features"][0];
    EXPECT_EQ(first["geometry"]["type"], "Point");
    EXPECT_DOUBLE_EQ(first["geometry"]["coordinates"][0].get<double>(), 37.70);  // longitude first
    EXPECT_DOUBLE_EQ(first["geometry"]["coordinates"][1].get<double>(), 55.80);
    EXPECT_EQ(first["properties"]["sender"], 102);
    EXPECT_EQ(first["properties"]["name"], "CRVG00102");
    EXPECT_EQ(first["properties"]["crcOk"], false);
    EXPECT_EQ(first["properties"]["speed"], 12.0);
    EXPECT_EQ(first["properties"]["time"], "2026-03-01T09:59:00Z");
    EXPECT_EQ(geo["features"][1]["properties"]["name"], "SANTA1");
    EXPECT_EQ(geo["features"][1]["properties"]["text"], "#;SANTA1;on the road");
}

// The decoders in the status gain a lastMessage: null for speed 1, which heard nothing, and a
// string for speed 32, after the one message at that speed. No event stream is open, so
// eventClients is 0.
TEST_F(WebApi, StatusAddsTheDecodersLastMessageAndTheServersFigures)
{
    site->setStatus(Json{{"station", {{"version", "9.9"}, {"uptime", 12}}},
                         {"audio", {{"seconds", 34.0}, {"drops", 0}, {"overruns", 0}}},
                         {"decoders", Json::array({{{"speed", 1}}, {{"speed", 32}}})},
                         {"gateways", Json::array({{{"name", "aprs-is"}, {"attemptsOk", 3}, {"attemptsFailed", 1},
                                                    {"queued", 2}}})}});
    hub.publish("message", textMessage(5, "hi", true, 32));
    const Json s = getJson("/api/status");
    EXPECT_EQ(s["station"]["version"], "9.9");
    EXPECT_TRUE(s["decoders"][0]["lastMessage"].is_null());
    EXPECT_TRUE(s["decoders"][1]["lastMessage"].is_string());
    EXPECT_EQ(s["http"]["eventClients"], 0);
}

// Three messages at speed 32 give counts of two ok and one error. The content type must start with
// the 0.0.4 text exposition format.
TEST_F(WebApi, MetricsNameTheCountsAndPassPromtool)
{
    site->setStatus(Json{{"station", {{"version", "9.9"}, {"uptime", 12}}},
                         {"audio", {{"seconds", 34.0}, {"drops", 2}, {"overruns", 0}}},
                         {"gateways", Json::array({{{"name", "aprs-is"}, {"attemptsOk", 3}, {"attemptsFailed", 1},
                                                    {"queued", 2}}})}});
    hub.publish("message", textMessage(5, "a", true, 32));
    hub.publish("message", textMessage(5, "b", false, 32));
    hub.publish("message", textMessage(5, "c", true, 32));
    const test::HttpAnswer a = get(port, "/metrics");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.at("content-type").rfind("text/plain; version=0.0.4", 0), 0u);
    for (const char* line : {"veltrin_messages_total{speed=\"32\",verdict=\"ok\"} 2\n",
                             "veltrin_messages_total{speed=\"32\",verdict=\"error\"} 1\n",
                             "veltrin_gateway_attempts_total{gateway=\"aprs-is\",result=\"ok\"} 3\n",
                             "veltrin_gateway_attempts_total{gateway=\"aprs-is\",result=\"error\"} 1\n",
                             "veltrin_audio_seconds_total 34\n", "veltrin_audio_dropped_total 2\n",
                             "# TYPE veltrin_last_message_timestamp_seconds gauge\n",
                             "# TYPE veltrin_resident_memory_bytes gauge\n"})
        EXPECT_NE(a.body.find(line), std::string::npos) << line << a.body;

    // Without promtool the test is skipped after the line checks above have already run.
    if (std::system("command -v promtool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool (Debian package prometheus) is not installed";
    const std::string path = testing::TempDir() + "veltrin-metrics.txt";
    // The temporary ofstream is flushed and closed at the end of this statement, before promtool
    // reads the file.
    std::ofstream(path, std::ios::binary) << a.body;
    EXPECT_EQ(std::system(("promtool check metrics < '" + path + "'").c_str()), 0) << a.body;
    std::filesystem::remove(path);
}

// Only the listed files are served. Path traversal, percent-encoded dots, unlisted names, a
// trailing slash and a double slash all get 404. The map library is checked only when it is
// present in kLeafletDir.
TEST_F(WebApi, ThePageAndItsFilesComeFromTheFixedListOnly)
{
    const test::HttpAnswer page = get(port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("/app.js"), std::string::npos);
    EXPECT_EQ(get(port, "/app.js").headers.at("content-type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(get(port, "/style.css").status, 200);
    if (std::filesystem::exists(std::string(kLeafletDir) + "/leaflet.js")) {
        EXPECT_EQ(get(port, "/leaflet/leaflet.js").status, 200);
    }
    for (const char* path : {"/../../etc/passwd", "/leaflet/../../../../etc/passwd", "/leaflet/leaflet.min.js",
                             "/%2e%2e/%2e%2e/etc/passwd", "/web_site.cpp", "/api", "/api/status/", "//app.js"})
        EXPECT_EQ(get(port, path).status, 404) << path;
}

TEST_F(WebApi, WaterfallIsAPngOfTheFixedSize)
{
    const test::HttpAnswer a = get(port, "/api/waterfall.png");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.at("content-type"), "image/png");
    // 24 bytes cover the 8-byte PNG signature and the IHDR chunk up to its height.
    ASSERT_GT(a.body.size(), 24u);
    EXPECT_EQ(a.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Reads a big-endian 32-bit value. The IHDR width starts at byte 16, after the signature,
    // chunk length and chunk type, and the height at byte 20.
    auto be32 = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(a.body.data() + at);
        return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    EXPECT_EQ(be32(16), WaterfallPicture::kWidth);
    EXPECT_EQ(be32(20), WaterfallPicture::kHeight);
}

// Each case lists every status it accepts. The 200000-byte header may get 431 or be closed before
// any answer, which gives status 0.
TEST_F(WebApi, BadRequestsGetAClearAnswerAndTheServerGoesOn)
{
    const std::string longPath = "/api/status?x=" + std::string(10000, 'a');
    const std::string longHeader = "X-Filler: " + std::string(9000, 'b') + "\r\n";
    const std::string hugeHeader = "X-Filler: " + std::string(200000, 'c') + "\r\n";
    struct Case {
        const char* what;
        std::string method, target, headers;
        std::vector<int> statuses;  // any of these
    } cases[] = {
        {"POST", "POST", "/api/status", "Content-Length: 5\r\n", {405}},
        {"PUT", "PUT", "/", "", {405}},
        {"DELETE", "DELETE", "/api/messages", "", {405}},
        {"OPTIONS", "OPTIONS", "*", "", {405}},
        {"unknown path", "GET", "/nothing", "", {404}},
        {"since not a number", "GET", "/api/messages?since=abc", "", {400}},
        {"limit negative", "GET", "/api/messages?limit=-1", "", {400}},
        {"long URL", "GET", longPath, "", {414}},
        {"long header", "GET", "/api/status", longHeader, {431}},
        {"huge header", "GET", "/api/status", hugeHeader, {431, 0}},
    };
    for (const Case& c : cases) {
        const test::HttpAnswer a = request(port, c.method, c.target, c.headers);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), a.status), c.statuses.end())
            << c.what << ": " << a.status;
    }
    // A 405 answer names the allowed methods.
    EXPECT_EQ(request(port, "POST", "/api/status").headers["allow"], "GET, HEAD");

    // Bytes that are no HTTP at all.
    for (const std::string& raw : {std::string("GARBAGE\r\n\r\n"), std::string("\x16\x03\x01\x02\x00", 5),
                                  std::string("GET /api/status HTTP/9.9\r\n\r\n")}) {
        const int fd = test::connectLoopback(port);
        ASSERT_GE(fd, 0);
        test::sendAll(fd, raw);
        const test::HttpAnswer a = test::parseAnswer(test::readUntil(fd, 5s));
        ::close(fd);
        // Either the server closes without an answer or it sends a 4xx or 5xx status.
        EXPECT_TRUE(a.status == 0 || (a.status >= 400 && a.status < 600)) << a.status;
    }
    // HEAD: the headers of a GET, no body.
    const int fd = test::connectLoopback(port);
    test::sendAll(fd, "HEAD /api/status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string raw = test::readUntil(fd, 5s);
    ::close(fd);
    EXPECT_EQ(test::parseAnswer(raw).status, 200);
    // Everything after the blank line that ends the headers must be empty.
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "");

    // After all the bad requests, a normal request still gets 200.
    EXPECT_EQ(get(port, "/api/status").status, 200);
}

// All 100 connections are opened before any request is sent; each is then written and read in
// turn. A failed connect, a failed send or an answer other than 200 counts as refused, and at
// least 32 must be answered. printf leaves the split in the test log.
TEST_F(WebApi, AHundredConnectionsAtOnceAreAnsweredOrRefused)
{
    std::vector<int> fds;
    for (int i = 0; i < 100; ++i)
        fds.push_back(test::connectLoopback(port));
    int answered = 0, refused = 0;
    for (int fd : fds) {
        if (fd < 0 || !test::sendAll(fd, "GET /api/status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")) {
            ++refused;
            continue;
        }
        const test::HttpAnswer a = test::parseAnswer(test::readUntil(fd, 10s));
        (a.status == 200 ? answered : refused) += 1;
    }
    for (int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_EQ(answered + refused, 100);
    EXPECT_GE(answered, 32);
    std::printf("100 connections at once: %d answered, %d refused\n", answered, refused);
    // Afterwards the server is as before, once the closed connections' threads ended.
    int status = 0;
    // Retries up to 100 times, 20 ms apart, about 2 s in all, while the threads of the closed
    // connections end.
    for (int i = 0; i < 100 && status != 200; ++i) {
        status = get(port, "/api/status").status;
        if (status != 200)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(status, 200);
}

// The server is restarted with a 1 s idle limit. The request lacks the blank line that would end
// it, so only the idle limit can close the connection, well within 5 s.
TEST_F(WebApi, IdleConnectionsAreClosed)
{
    stopServer();
    WebServerOptions options;
    options.idleSeconds = 1;
    startServer(options);
    const int fd = test::connectLoopback(port);
    ASSERT_GE(fd, 0);
    test::sendAll(fd, "GET /api/status HTTP/1.1\r\nHost: x");  // a request that never ends
    const auto start = std::chrono::steady_clock::now();
    test::readUntil(fd, 10s);  // returns when the server closes
    ::close(fd);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// No Connection: close is sent, so the stream stays open. The server first writes a ": connected"
// comment, then a keep-alive every 300 ms. Each event arrives as "event: name" followed by a data
// line holding JSON that repeats the event name, in publish order.
TEST_F(WebApi, EventStreamCarriesTheEventsInOrderWithKeepAlives)
{
    const int fd = test::connectLoopback(port);
    ASSERT_GE(fd, 0);
    test::sendAll(fd, "GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string got = test::readUntil(fd, 5s, ": connected\n\n");
    EXPECT_NE(got.find("text/event-stream"), std::string::npos) << got;
    got += test::readUntil(fd, 3s, ": keep-alive\n\n");  // 300 ms in this test
    EXPECT_NE(got.find(": keep-alive"), std::string::npos);
    EXPECT_EQ(site->streams().clientCount(), 1u);

    hub.publish("message", textMessage(1, "first"));
    hub.publish("gateway", Json{{"gateway", "aprs-is"}, {"result", "ok"}});
    got += test::readUntil(fd, 5s, "\"gateway\":\"aprs-is\"");
    const std::size_t first = got.find("event: message\ndata: {\"event\":\"message\"");
    const std::size_t second = got.find("event: gateway\ndata: {");
    EXPECT_NE(first, std::string::npos) << got;
    EXPECT_NE(second, std::string::npos) << got;
    EXPECT_LT(first, second);
    ::close(fd);
}

TEST_F(WebApi, ASlowEventClientIsDroppedAndThePublisherNeverWaits)
{
    // This client asks and then reads nothing: its socket fills, then its queue.
    const int slow = test::connectLoopback(port);
    ASSERT_GE(slow, 0);
    // The small receive buffer is set before the request, so the socket fills after little data.
    int small = 4096;
    ::setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    test::sendAll(slow, "GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits up to about 2 s for the server to register the stream.
    for (int i = 0; i < 200 && site->streams().clientCount() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(site->streams().clientCount(), 1u);

    const std::string text(2000, 'x');
    const auto start = std::chrono::steady_clock::now();
    // About 10 MB of events: publish must not block on the stuck client. That client is dropped
    // once, leaving no clients.
    for (int i = 0; i < 5000; ++i)
        hub.publish("message", textMessage(1, text));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(site->streams().droppedClients(), 1u);
    EXPECT_EQ(site->streams().clientCount(), 0u);
    std::printf("5000 events of 2 kB with a stuck client: %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    ::close(slow);
    // The server still answers after dropping the client.
    EXPECT_EQ(get(port, "/api/status").status, 200);
}

TEST_F(WebApi, StoppingEndsOpenStreams)
{
    const int fd = test::connectLoopback(port);
    test::sendAll(fd, "GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits until the stream is open before stopping.
    test::readUntil(fd, 5s, ": connected\n\n");
    const auto start = std::chrono::steady_clock::now();
    stopServer();
    // Stopping must end the open stream within 3 s, though the client never closes its side.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ::close(fd);
}

}  // namespace
}  // namespace veltrin
