// The headless station's live outlets as an operator uses them: the events
// file read back line by line, the MQTT status with the broker's will after
// SIGKILL, and the service manager's READY through NOTIFY_SOCKET.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless/headless_fixture.h"
#include "outlets/broker.h"
#include "outlets/notify_socket.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

using HeadlessEvents = test::HeadlessRun;

TEST_F(HeadlessEvents, EventsFileHoldsOneValidObjectPerLine)
{
    // One recording holds three messages at speed 32. The first is a text with Cyrillic letters, a
    // control byte and quotes, to exercise JSON escaping. The second is a GPS message from 77 with
    // a position. The third is a negative acknowledgement from 78 to 79.
    generate("rec.wav", {"--type", "text", "--speed", "32", "--text", "Привет \x01 \"q\"", "--message", "--type",
                         "gps", "--speed", "32", "--from", "77", "--lat", "55.75", "--lon", "37.62", "--gps-time",
                         "2026-03-01T09:59:00Z", "--text", "Moscow", "--message", "--speed", "32", "--from", "78",
                         "--to", "79", "--ack", "negative"});
    // Fed from a file with --fast, the station is expected to end by itself with status 0 once the
    // recording is played.
    auto run = station({"--audio", "wav:" + path("rec.wav"), "--fast", "--events", path("events.jsonl")});
    ASSERT_EQ(run->wait(60s), 0) << run->err();

    std::ifstream in(path("events.jsonl"));
    std::vector<nlohmann::json> events;
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    // Every line must parse as one JSON object and carry a UTC time with milliseconds, in the form
    // the iso pattern gives.
    for (std::string line; std::getline(in, line);) {
        ASSERT_NO_THROW(events.push_back(nlohmann::json::parse(line))) << line;
        EXPECT_TRUE(std::regex_match(events.back()["time"].get<std::string>(), iso)) << line;
    }
    // At least the station's start and stop, the two messages and the acknowledgement.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events.front()["event"], "station");
    EXPECT_EQ(events.front()["state"], "started");
    EXPECT_EQ(events.back()["event"], "station");
    EXPECT_EQ(events.back()["state"], "stopping");

    std::vector<nlohmann::json> messages, acks;
    std::set<std::string> audio;
    for (const auto& e : events) {
        if (e["event"] == "message")
            messages.push_back(e);
        else if (e["event"] == "ack")
            acks.push_back(e);
        else if (e["event"] == "audio")
            audio.insert(e["state"].get<std::string>());
    }
    // Audio states are collected as a set, so this checks that both started and ended appear.
    EXPECT_EQ(audio, (std::set<std::string>{"started", "ended"}));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0]["sender"], 78);
    EXPECT_EQ(acks[0]["recipient"], 79);
    EXPECT_EQ(acks[0]["text"], "Got Negative ACK");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["kind"], "text");
    EXPECT_EQ(messages[0]["text"], "Привет \x01 \"q\"");
    EXPECT_EQ(messages[1]["kind"], "gps");
    EXPECT_EQ(messages[1]["text"], "Moscow");
    EXPECT_EQ(messages[1]["sender"], 77);
    EXPECT_NEAR(messages[1]["position"]["latitude"].get<double>(), 55.75, 1e-6);
    EXPECT_EQ(messages[1]["files"].size(), 3u);  // file, reception-day copy, KML
    for (const auto& m : messages) {
        EXPECT_EQ(m["crcOk"], true);
        EXPECT_EQ(m["decoding"], "standard");
        // The paths in files are relative to the working folder.
        for (const auto& f : m["files"])
            EXPECT_TRUE(fs::exists(work() / f.get<std::string>())) << f;
    }
}

TEST_F(HeadlessEvents, EventsFileThatCannotBeWrittenLeavesStorageAlone)
{
    generate("rec.wav", {"--type", "text", "--speed", "32", "--text", "stored anyway"});
    // "plain" is a regular file, so nothing can be created beneath it.
    std::ofstream(path("plain")) << "x";
    auto run = station({"--audio", "wav:" + path("rec.wav"), "--fast", "--events", path("plain") + "/events.jsonl"});
    ASSERT_EQ(run->wait(60s), 0) << run->err();
    const std::string err = run->err();
    const std::string said = "events: cannot open " + path("plain") + "/events.jsonl";
    ASSERT_NE(err.find(said), std::string::npos) << err;
    // A second search after the first hit must fail, so the error is reported once and not for
    // every event.
    EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << "said once";
    bool stored = false;
    // The message itself must still land in a MESSAGES.TXT folder under VeltrinData.
    for (const auto& e : fs::recursive_directory_iterator(work() / "VeltrinData"))
        stored = stored || e.path().string().find("MESSAGES.TXT/") != std::string::npos;
    EXPECT_TRUE(stored);
}

TEST_F(HeadlessEvents, BrokerSaysOfflineWhenTheStationIsKilled)
{
    if (!test::brokerInstalled())
        GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
    const int port = test::freePort();
    test::Broker broker(dir_ / "broker", port);
    broker.start();
    test::Subscriber status(port, "vt/kill/status");
    // UDP audio on an unused port keeps the station running until it is killed.
    auto run = station({"--audio", "udp:" + std::to_string(test::freePort()), "--mqtt",
                        "127.0.0.1:" + std::to_string(port), "--mqtt-topic", "vt/kill"});
    auto got = status.waitFor(1);
    ASSERT_EQ(got.size(), 1u) << run->err();
    EXPECT_EQ(nlohmann::json::parse(got[0].payload)["state"], "online");
    // SIGKILL gives the station no chance to publish, so the offline status has to come from the
    // broker.
    run->signal(SIGKILL);
    run->wait(10s);
    got = status.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(got[1].payload)["state"], "offline");
}

TEST_F(HeadlessEvents, ServiceManagerHearsReady)
{
    test::NotifySocket socket(20s);
    ::setenv("NOTIFY_SOCKET", socket.path().c_str(), 1);
    auto run = station({"--audio", "udp:" + std::to_string(test::freePort())});
    ::unsetenv("NOTIFY_SOCKET");
    const std::string ready = socket.next();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(30s), 0) << run->err();
    // rfind from position 0 checks that ready begins with this prefix.
    EXPECT_EQ(ready.rfind("READY=1\nSTATUS=audio udp:", 0), 0u) << ready;
}

}  // namespace
}  // namespace veltrin
