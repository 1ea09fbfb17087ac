// The audio input's changes as events, and the JSON Lines file when its
// folder or its disk fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outlets/event_hub.h"
#include "outlets/events_file.h"
#include "outlets/station_events.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Collects each change's state in order, so a whole sequence is compared at once.
std::vector<std::string> states(const std::vector<AudioChange>& changes)
{
    std::vector<std::string> out;
    for (const auto& c : changes)
        out.push_back(c.state);
    return out;
}

// t0 is a default steady_clock time point; only offsets from it matter. started() returns the
// start change, whose "source" field echoes its first argument.
TEST(AudioWatch, SilenceIsSaidOnceAndSoIsItsEnd)
{
    AudioWatch watch;
    const Clock::time_point t0{};
    AudioSnapshot s;
    EXPECT_EQ(watch.started("udp:7355", s, t0).fields["source"], "udp:7355");
    s.audibleReadings = 3;
    // audibleReadings rising from 0 to 3 counts as audio heard at 30 s, and the count then stays
    // at 3.
    EXPECT_TRUE(watch.look(s, t0 + 30s).empty());
    // No new audible reading from 30 s on: silent at 90 s, once.
    EXPECT_TRUE(watch.look(s, t0 + 89s).empty());
    // Silence is declared 60 s after the last rise (30 s + 60 s = 90 s), not at 89 s, and is not
    // repeated at 500 s.
    EXPECT_EQ(states(watch.look(s, t0 + 90s)), std::vector<std::string>{"silent"});
    EXPECT_TRUE(watch.look(s, t0 + 500s).empty());
    s.audibleReadings = 4;
    // A further rise in audibleReadings ends the silence with a single "back".
    EXPECT_EQ(states(watch.look(s, t0 + 501s)), std::vector<std::string>{"back"});
    EXPECT_TRUE(watch.look(s, t0 + 502s).empty());
}

// An empty source is accepted by started().
TEST(AudioWatch, FailureEndOverrunsAndDropsEachOnce)
{
    AudioWatch watch;
    const Clock::time_point t0{};
    AudioSnapshot s;
    watch.started("", s, t0);
    s.overruns = 2;
    s.dropped = 5;
    const auto first = watch.look(s, t0 + 1s);
    // Overruns and drops reported in the same look come out as two changes, overrun first; the
    // drops change carries the dropped count, here 5.
    ASSERT_EQ(states(first), (std::vector<std::string>{"overrun", "drops"}));
    EXPECT_EQ(first[1].fields["count"], 5);
    s.failure = "Sound input device failed";
    s.finished = true;
    // Setting a failure and finished together yields "failed" before "ended" in one look.
    EXPECT_EQ(states(watch.look(s, t0 + 2s)), (std::vector<std::string>{"failed", "ended"}));
    // An input that failed or ended is not also "silent".
    EXPECT_TRUE(watch.look(s, t0 + 300s).empty());
}

// Each test starts with an empty folder; TearDown adds owner permissions back to the folder before
// removing it.
struct EventsFileTest : testing::Test {
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("veltrin-events-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::vector<std::string> said;
};

TEST_F(EventsFileTest, LinesAreAppendedAndReadBack)
{
    const std::string path = (dir / "events.jsonl").string();
    // A line already in the file must survive, which shows EventsFile appends rather than
    // truncating; it is lines[0] below.
    std::ofstream(path) << "{\"event\":\"earlier\"}\n";
    EventHub hub;
    EventsFile file(path, [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(file.open());
    hub.addSink(&file);
    // The newline in the text has to be escaped in the JSON, or this one event would split into
    // two lines and the count of three would fail.
    hub.publish("message", Json{{"text", "one\ntwo"}});
    hub.publish("stats", Json{{"messageTotal", 1}});
    hub.removeSink(&file);
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["event"], "message");
    EXPECT_EQ(lines[1]["text"], "one\ntwo");
    EXPECT_EQ(lines[2]["event"], "stats");
    // Only the width of the time field is checked: ISO UTC with milliseconds and a trailing Z, 24
    // characters.
    EXPECT_EQ(lines[2]["time"].get<std::string>().size(), std::string("2026-03-01T10:00:00.000Z").size());
    EXPECT_TRUE(said.empty());
}

TEST_F(EventsFileTest, FileThatCannotBeOpenedIsSaidOnce)
{
    // A read-only folder (root may write there anyway) and a folder that is a file.
    std::ofstream(dir / "plain") << "x";
    fs::create_directories(dir / "readonly");
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    // A path whose parent is a regular file can never be opened; the read-only folder is added
    // only when not running as root.
    std::vector<fs::path> paths = {dir / "plain" / "events.jsonl"};
    if (::geteuid() != 0)
        paths.push_back(dir / "readonly" / "events.jsonl");
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path);
        said.clear();
        EventHub hub;
        EventsFile file(path.string(), [&](const std::string& l) { said.push_back(l); });
        // open() fails, yet five publishes afterwards still produce exactly one report.
        EXPECT_FALSE(file.open());
        hub.addSink(&file);
        for (int i = 0; i < 5; ++i)
            hub.publish("message", Json::object());
        hub.removeSink(&file);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("cannot open " + path.string()), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("reception and storage go on"), std::string::npos);
    }
    // Write permission is restored so the folder can be removed.
    fs::permissions(dir / "readonly", fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(EventsFileTest, FullDiskIsSaidOnce)
{
    EventHub hub;
    // /dev/full opens normally but every write to it fails for lack of space, which exercises the
    // write-failure path.
    EventsFile file("/dev/full", [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(file.open());
    hub.addSink(&file);
    for (int i = 0; i < 5; ++i)
        hub.publish("message", Json::object());
    hub.removeSink(&file);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("cannot write /dev/full"), std::string::npos) << said[0];
    // After the failed writes, failing() stays true.
    EXPECT_TRUE(file.failing());
}

}  // namespace
}  // namespace veltrin
