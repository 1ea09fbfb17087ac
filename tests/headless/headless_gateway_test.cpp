// The headless station as an internet gateway: a recording of a position, a
// status text and a custom packet, played fast, gives exactly the APRS-IS
// submissions and Traccar requests at loopback servers, and their result
// lines in the receive-window text; the run ends only after they went out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gateway/loopback_server.h"
#include "headless/headless_fixture.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

using HeadlessGateway = test::HeadlessRun;

std::string aprsRequest(const std::string& packet)
{
    const std::string body = "user N0CALL-PG pass 12345 vers CorvaneToVeltrin 1.01 \r\n" + packet + "\r\n";
    return "POST / HTTP/1.0\r\nAccept-Type: text/plain\r\nAccept-Encoding: identity\r\n"
           "Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string traccarRequest(const std::string& query, int port)
{
    return "GET /" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept-Type: text/plain\r\nAccept-Encoding: identity\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(HeadlessGateway, RecordingGivesExactlyTheSubmissionsAndTheirLines)
{
    const std::string wav = generate(
        "gateway.wav", {"--trail", "1", "--type", "gps", "--from", "12345", "--lat", "56.25", "--lon", "37.5",
                        "--gps-time", "2023-11-14T22:13:20Z", "--gps-speed", "50", "--gps-course", "90", "--text",
                        "Hello", "--message", "--from", "201", "--text", "#;N0CALL-10;Test status", "--message",
                        "--from", "202", "--text", "#:N0CALL-10:!5615.00N/03730.00E>test"});

    // APRS-IS submits to port 8080 only: the first server on its own
    // loopback address answers every packet.
    using test::answer;
    test::LoopbackServer aprs({answer("HTTP/1.0 204 No Content\r\n\r\n"), answer("HTTP/1.0 204 No Content\r\n\r\n"),
                               answer("HTTP/1.0 204 No Content\r\n\r\n")},
                              "127.0.0.2", 8080);
    ASSERT_TRUE(aprs.ok()) << "127.0.0.2:8080 is taken";
    test::LoopbackServer traccar({answer("HTTP/1.0 200 OK\r\n\r\n")});
    ASSERT_TRUE(traccar.ok());
    std::ofstream(work() / "VELTRIN.INI")
        << "[General]\r\nuseUtc=1\r\n"
        << "[Veltrin]\r\nVeltrinEnabled=1\r\nAprsCall=N0CALL-PG\r\nAprsPassword=12345\r\n"
        << "AprsServer=127.0.0.2\r\nAprsServer2=127.0.0.3\r\nAprsServer3=127.0.0.4\r\n"
        << "[TracCar]\r\nTccGateEnabled0=1\r\nTccServer0=127.0.0.1\r\nTccPort0=" << traccar.port()
        << "\r\nTccPath0=/\r\n";

    auto run = station({"--audio", "wav:" + wav, "--fast"});
    ASSERT_EQ(run->wait(60s), 0) << run->err();

    const std::string position =
        "N0CALL-PG>PG3039,TCPIP*:;CRVG12345*142213z5615.00NP03730.00Ea090/027(47Bd/0.0%)Hello";
    const std::string status = "N0CALL-10>APCRVG,TCPIP*:>Test status";
    const std::string custom = "N0CALL-10>APCRVG,TCPIP*:!5615.00N/03730.00E>test";
    const std::vector<std::string> submitted = aprs.requests();
    ASSERT_EQ(submitted.size(), 3u);
    EXPECT_EQ(submitted[0], aprsRequest(position));
    EXPECT_EQ(submitted[1], aprsRequest(status));
    EXPECT_EQ(submitted[2], aprsRequest(custom));

    const std::string query = "?id=crvg12345&timestamp=1700000000&lat=56.250000&lon=37.500000&speed=27.0&bearing=90.0"
                              "&accuracy=0.0";
    ASSERT_EQ(traccar.requests().size(), 1u);
    EXPECT_EQ(traccar.request(0), traccarRequest(query, traccar.port()));

    // The receive window keeps no CR: each line shows with its LF.
    const std::string out = run->out();
    for (const std::string& line :
         {std::string(">>> Traccar crvg12345 - OK! Answer Code 200 \n"),
          ">>> http://127.0.0.1:" + std::to_string(traccar.port()) + "/" + query + "\n",
          std::string(">>> CRVG12345 - OK! Answer Code 204 \n"), ">>> " + position + "\n",
          std::string(">>> CRVG00201 - OK! Answer Code 204 \n"), ">>> " + status + "\n",
          std::string(">>> CRVG00202 - OK! Answer Code 204 \n"), ">>> " + custom + "\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- got:\n" << out;
}


// A server that takes the request and never answers holds the network
// thread, but not the station: SIGTERM still ends it within the shutdown
// budget.
TEST_F(HeadlessGateway, SilentServerDoesNotHoldTheShutdown)
{
    const std::string wav = generate("status.wav", {"--from", "201", "--text", "#;N0CALL-10;Anyone"});
    test::LoopbackServer silent({test::Reply{test::Behaviour::Silent, ""}}, "127.0.0.5", 8080);
    ASSERT_TRUE(silent.ok()) << "127.0.0.5:8080 is taken";
    std::ofstream(work() / "VELTRIN.INI") << "[Veltrin]\r\nVeltrinEnabled=1\r\nAprsServer=127.0.0.5\r\n";

    auto run = station({"--audio", "wav:" + wav, "--fast"});
    for (int i = 0; i < 3000 && silent.connections() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(silent.connections(), 1) << run->err();
    const auto asked = std::chrono::steady_clock::now();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(40s), 0) << run->err();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s);  // not the 42 s the exchange could take
}

// A tracking server that takes connections and never answers holds back
// none of the APRS-IS submissions; its reports are said to be left over
// when the station is stopped. A body that holds the text "{end}" ends no
// line on standard output: only the decoder's own end of a message does.
TEST_F(HeadlessGateway, HungTraccarServerHoldsBackNoAprsPacket)
{
    std::vector<std::string> args = {"--trail", "1"};
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            args.push_back("--message");
        for (const std::string& a : {std::string("--type"), std::string("gps"), std::string("--from"),
                                     std::to_string(300 + i), std::string("--lat"), std::to_string(50 + i),
                                     std::string("--lon"), std::string("10"), std::string("--gps-time"),
                                     std::string("2023-11-14T22:13:20Z"), std::string("--text"),
                                     "at{end}" + std::to_string(i)})
            args.push_back(a);
    }
    const std::string wav = generate("six.wav", args);

    test::LoopbackServer aprs({test::answer("HTTP/1.0 200 OK\r\n\r\n")}, "127.0.0.11", 8080);
    ASSERT_TRUE(aprs.ok()) << "127.0.0.11:8080 is taken";
    test::LoopbackServer hung({test::Reply{test::Behaviour::Silent, ""}});
    ASSERT_TRUE(hung.ok());
    std::ofstream(work() / "VELTRIN.INI")
        << "[Veltrin]\r\nVeltrinEnabled=1\r\nAprsCall=N0CALL-PG\r\nAprsServer=127.0.0.11\r\n"
        << "[TracCar]\r\nTccGateEnabled0=1\r\nTccServer0=127.0.0.1\r\nTccPort0=" << hung.port()
        << "\r\nTccPath0=/\r\n";

    const std::string events = path("events.jsonl");
    auto run = station({"--audio", "wav:" + wav, "--fast", "--events", events});
    for (int i = 0; i < 18000 && aprs.connections() < 6; ++i)  // up to 3 min on a busy machine
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(aprs.connections(), 6) << run->err();
    EXPECT_GE(hung.connections(), 1);
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(60s), 0) << run->err();

    const std::string out = run->out();
    EXPECT_EQ(countOf(out, "\n>>> N0CALL-PG>"), 6u) << out;
    for (int i = 0; i < 6; ++i)  // the forged end marker stays inside its message's line
        EXPECT_NE(out.find("at{end}" + std::to_string(i)), std::string::npos) << out;
    EXPECT_EQ(out.find("at{end}\n"), std::string::npos) << out;
    EXPECT_NE(run->err().find("Traccar reports left unsent"), std::string::npos) << run->err();
    // Every finished attempt is an event too (the hung server's ends only
    // after 15 s, which a busy machine may reach before the SIGTERM).
    const std::string stream = ChildProcess::slurp(events);
    EXPECT_EQ(countOf(stream, "\"event\":\"gateway\""),
              countOf(stream, "\"gateway\":\"aprs-is\"") + countOf(stream, "\"gateway\":\"traccar\""))
        << stream;
    EXPECT_EQ(countOf(stream, "\"gateway\":\"aprs-is\",\"server\":\"127.0.0.11\",\"result\":\"ok\",\"status\":200"), 6u)
        << stream;
}

}  // namespace
}  // namespace veltrin
