// Links failing under a running headless station: the GPS receiver going
// away, the audio stalling or ending in the middle of a message, gateway
// servers that reset or answer garbage. The station reports each as it
// always does, keeps receiving and storing, and shuts down in order.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway/loopback_server.h"
#include "gps/nmea_test_util.h"
#include "gps/pseudo_terminal.h"
#include "headless/headless_fixture.h"
#include "headless/station_files.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildInput;
using test::ChildProcess;
using test::FileTree;
using test::names;
using test::pcmOf;
using test::storedFiles;
using test::waitFor;

const std::string kStart = "2026-03-01 10:00:00";

class HeadlessLinkFaults : public test::HeadlessRun {
protected:
    // A recording with two seconds of silence after it.
    std::string recording(const std::string& name, std::vector<std::string> options) const
    {
        options.insert(options.begin(), {"--trail", "2"});
        return generate(name, options);
    }
    // File names in UTC from a fixed start.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> options, ChildInput input) const
    {
        options.insert(options.begin(), {"--utc", "--start-time", kStart});
        return station(options, input);
    }
};

TEST_F(HeadlessLinkFaults, GpsReceiverVanishing)
{
    test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const std::string wav = recording("text.wav", {"--speed", "32", "--from", "401", "--text", "Still here"});
    settings("[General]\r\nuseUtc=1\r\ngpsPort=5\r\ngpsSpeed=4800\r\n[Ports]\r\nCOM5=" + pty.slavePath() + "\r\n");
    auto run = start({"--audio", "stdin"}, ChildInput::Pipe);
    ASSERT_TRUE(waitFor([&] { return run->err().find("panel 9:") != std::string::npos; }, 20s)) << run->err();
    std::this_thread::sleep_for(300ms);  // the port is open once the start-up is through
    for (int s = 0; s < 3; ++s) {
        const std::string time = "1000" + std::to_string(10 + s) + ".00";
        ASSERT_TRUE(pty.write(test::nmea("GPRMC," + time + ",A,5615.000,N,03730.000,E,0.0,0.0,111226,,")));
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(waitFor([&] { return run->err().find("gps: UTC: 11.12.26 10:00:1") != std::string::npos; }, 20s))
        << run->err();

    // The receiver is unplugged: the line says so after its 10 s, and
    // reception goes on.
    pty.releaseSlave();
    pty.closeMaster();
    const std::vector<char> pcm = pcmOf(wav);
    ASSERT_TRUE(run->write(pcm.data(), pcm.size()));
    EXPECT_TRUE(waitFor([&] { return storedFiles(work()).size() == 1; }, 60s)) << run->err();
    EXPECT_TRUE(waitFor([&] { return run->err().find("gps: No data from GPS") != std::string::npos; }, 30s))
        << run->err();
    run->closeInput();
    EXPECT_EQ(run->wait(60s), 0) << run->err();
    EXPECT_NE(run->out().find("Still here"), std::string::npos) << run->out();
}

// The source stops in the middle of the second message: stalled (the pipe
// stays open, nothing comes) or ended. The first message's file stays as it
// was stored, the cut one is not stored as intact, and the station ends in
// order: at SIGTERM, or by itself after the end of its input.
TEST_F(HeadlessLinkFaults, AudioStallingOrEndingMidMessage)
{
    const std::string first = recording("first.wav", {"--speed", "32", "--from", "402", "--text", "Complete"});
    const std::string second =
        recording("second.wav", {"--speed", "16", "--from", "403", "--text", "Cut off in the middle of it"});
    std::vector<char> pcm = pcmOf(first);
    const std::vector<char> cut = pcmOf(second);
    ASSERT_FALSE(pcm.empty());
    pcm.insert(pcm.end(), cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(cut.size() / 2 & ~std::size_t{1}));
    settings("[General]\r\nuseUtc=1\r\n");

    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "input ends" : "input stalls");
        fs::remove_all(work() / "VeltrinData");
        auto run = start({"--audio", "stdin"}, ChildInput::Pipe);
        ASSERT_TRUE(run->write(pcm.data(), pcm.size()));
        ASSERT_TRUE(waitFor([&] { return storedFiles(work()).size() == 1; }, 60s)) << run->err();
        const FileTree stored = storedFiles(work());
        const auto asked = std::chrono::steady_clock::now();
        if (ends) {
            run->closeInput();
        } else {
            std::this_thread::sleep_for(2s);  // stalled: nothing comes, nothing happens
            EXPECT_EQ(storedFiles(work()), stored);
            run->signal(SIGTERM);
        }
        EXPECT_EQ(run->wait(60s), 0) << run->err();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 40s);
        const FileTree after = storedFiles(work());
        for (const auto& [name, bytes] : stored) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_EQ(after.at(name), bytes) << name;
        }
        for (const auto& [name, bytes] : after) {
            const bool cut = !stored.count(name);
            EXPECT_FALSE(cut && name.find("-OK-") != std::string::npos) << "a cut message stored as intact: " << name;
        }
        EXPECT_NE(run->out().find("Complete"), std::string::npos) << run->out();
    }
}

// Every server of both gateways misbehaves but the last APRS-IS one: each
// attempt leaves its line, the packet goes out at the third server, the
// position is stored, and the run ends when the queues are through.
TEST_F(HeadlessLinkFaults, GatewayServersThatResetOrAnswerGarbage)
{
    using test::Behaviour;
    using test::LoopbackServer;
    test::LoopbackServer reset({{Behaviour::Reset, ""}}, "127.0.0.7", 8080);
    test::LoopbackServer garbage({test::answer(std::string("\x01\x02 no status line at all\r\n\r\n", 30))},
                                 "127.0.0.8", 8080);
    test::LoopbackServer good({test::answer("HTTP/1.0 204 No Content\r\n\r\n")}, "127.0.0.9", 8080);
    ASSERT_TRUE(reset.ok() && garbage.ok() && good.ok()) << "127.0.0.7-9:8080 is taken";
    test::LoopbackServer traccarGarbage({test::answer("HTTP/1.1 garbage\r\n\r\n")});
    test::LoopbackServer traccarReset({{Behaviour::Reset, ""}});
    ASSERT_TRUE(traccarGarbage.ok() && traccarReset.ok());

    const std::string wav =
        recording("gps.wav", {"--type", "gps", "--speed", "32", "--from", "12345", "--lat", "56.25", "--lon", "37.5",
                             "--gps-time", "2026-03-01T09:59:00Z", "--text", "Moving"});
    settings("[General]\r\nuseUtc=1\r\n"
             "[Veltrin]\r\nVeltrinEnabled=1\r\nAprsCall=N0CALL-PG\r\nAprsPassword=12345\r\n"
             "AprsServer=127.0.0.7\r\nAprsServer2=127.0.0.8\r\nAprsServer3=127.0.0.9\r\n"
             "[TracCar]\r\nTccGateEnabled0=1\r\nTccServer0=127.0.0.1\r\nTccPort0=" +
             std::to_string(traccarGarbage.port()) +
             "\r\nTccPath0=/\r\nTccGateEnabled1=1\r\nTccServer1=127.0.0.1\r\nTccPort1=" +
             std::to_string(traccarReset.port()) + "\r\nTccPath1=/\r\n");
    auto run = start({"--audio", "wav:" + wav, "--fast"}, ChildInput::DevNull);
    ASSERT_EQ(run->wait(90s), 0) << run->err();

    EXPECT_EQ(reset.connections(), 1);
    EXPECT_EQ(garbage.connections(), 1);
    ASSERT_EQ(good.requests().size(), 1u);
    EXPECT_EQ(traccarGarbage.connections(), 2);  // one retry, then the report is refused for good
    EXPECT_GE(traccarReset.connections(), 2);    // no answer: the report is kept and tried again
    const std::string out = run->out();
    auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(">>> CRVG12345 - Too short answer! (0)\n"), 1u) << out;
    EXPECT_EQ(count(">>> CRVG12345 - Error! Answer Code -1 \n"), 1u) << out;
    EXPECT_EQ(count(">>> CRVG12345 - OK! Answer Code 204 \n"), 1u) << out;
    EXPECT_EQ(count(">>> Traccar crvg12345 - Error! Answer Code 0 \n"), 2u) << out;
    EXPECT_EQ(count("Traccar report lost (server 1 refused it)"), 1u) << out;
    EXPECT_GE(count(">>> Traccar crvg12345 - Too short answer! (0)\n"), 2u) << out;
    EXPECT_EQ(count("Traccar server 2 (127.0.0.1:" + std::to_string(traccarReset.port()) + ") does not answer"), 1u)
        << out;
    EXPECT_EQ(count("1 Traccar reports for server 2 lost (not sent before shutdown)"), 1u) << out;
    EXPECT_EQ(count(">>> http://"), 0u) << out;  // no Traccar server took it
    EXPECT_NE(run->err().find("0 APRS packets and 1 Traccar reports left unsent"), std::string::npos) << run->err();
    // The position file, its copy in the beacon folder and the KML.
    EXPECT_EQ(storedFiles(work()).size(), 3u) << names(storedFiles(work()));
}

// Servers that take the request and never answer hold their own gateway
// for up to 15 s an attempt; reception and the other gateway go on
// meanwhile, and SIGTERM still ends the station within its shutdown budget.
TEST_F(HeadlessLinkFaults, StalledServersDoNotHoldReception)
{
    using test::Behaviour;
    test::LoopbackServer aprs({{Behaviour::Silent, ""}}, "127.0.0.10", 8080);
    test::LoopbackServer traccar({{Behaviour::Silent, ""}});
    ASSERT_TRUE(aprs.ok() && traccar.ok()) << "127.0.0.10:8080 is taken";
    const std::string position =
        recording("gps.wav", {"--type", "gps", "--speed", "32", "--from", "12346", "--lat", "56.25", "--lon", "37.5",
                             "--gps-time", "2026-03-01T09:59:00Z"});
    const std::string texts = recording("texts.wav", {"--speed", "32", "--from", "404", "--text", "Meanwhile",
                                                     "--message", "--speed", "32", "--from", "405", "--text",
                                                     "Still meanwhile"});
    settings("[General]\r\nuseUtc=1\r\n[Veltrin]\r\nVeltrinEnabled=1\r\nAprsServer=127.0.0.10\r\n"
             "[TracCar]\r\nTccGateEnabled0=1\r\nTccServer0=127.0.0.1\r\nTccPort0=" +
             std::to_string(traccar.port()) + "\r\nTccPath0=/\r\n");
    auto run = start({"--audio", "stdin"}, ChildInput::Pipe);
    std::vector<char> pcm = pcmOf(position);
    ASSERT_TRUE(run->write(pcm.data(), pcm.size()));
    ASSERT_TRUE(waitFor([&] { return traccar.connections() == 1; }, 30s)) << run->err();

    // The network thread now waits on the silent Traccar server.
    pcm = pcmOf(texts);
    ASSERT_TRUE(run->write(pcm.data(), pcm.size()));
    EXPECT_TRUE(waitFor([&] { return storedFiles(work()).size() == 5; }, 30s)) << names(storedFiles(work()));
    EXPECT_EQ(aprs.connections(), 1);  // not behind the Traccar attempt
    const auto asked = std::chrono::steady_clock::now();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(40s), 0) << run->err();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s);
}

}  // namespace
}  // namespace veltrin
