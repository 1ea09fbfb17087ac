// The status page's parts without a socket: the --http value, today's
// stored messages read back, and the history fed with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "web/message_history.h"
#include "web/metrics_text.h"
#include "web/stored_messages.h"
#include "web/web_server.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

TEST(HttpAddress, ReadsPortAndOptionalNumericAddress)
{
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {
        {"8073", true, "127.0.0.1", 8073},      {"0.0.0.0:80", true, "0.0.0.0", 80},
        {"[::1]:9000", true, "::1", 9000},      {"127.0.0.2:65535", true, "127.0.0.2", 65535},
        {"0", false, "", 0},                    {"65536", false, "", 0},
        {"abc", false, "", 0},                  {"80x", false, "", 0},
        {"localhost:80", false, "", 0},         {"[::1]9000", false, "", 0},
        {"1.2.3.4:", false, "", 0},             {"", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string address = "127.0.0.1";
        int port = 0;
        // An empty returned string means success; any text is the error.
        const std::string error = parseHttpAddress(c.text, address, port);
        EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(isLoopbackAddress("127.9.9.9"));
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_FALSE(isLoopbackAddress("0.0.0.0"));
    EXPECT_FALSE(isLoopbackAddress("192.168.1.1"));
    EXPECT_FALSE(isLoopbackAddress("::"));
}

TEST(MetricLabel, EscapesQuoteBackslashAndLineEnd)
{
    // In plain characters: a"b\c, a line end, then d must become a\"b\\c\nd, with the line end
    // written as backslash n.
    EXPECT_EQ(metricLabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
}

// The day folder, named "261213", sits under a per-process folder, and TearDown removes that
// parent so nothing is left behind.
class StoredMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        day = fs::path(testing::TempDir()) / ("veltrin-stored-" + std::to_string(::getpid())) / "261213";
        fs::create_directories(day / "MESSAGES.TXT");
        fs::create_directories(day / "MESSAGES.BEA");
    }
    void TearDown() override { fs::remove_all(day.parent_path()); }
    // Binary mode keeps the CR LF pairs and the Windows-1251 bytes exactly as written.
    void write(const char* folder, const std::string& name, const std::string& content)
    {
        std::ofstream(day / folder / name, std::ios::binary) << content;
    }
    fs::path day;
};

TEST_F(StoredMessages, TodaysFilesComeBackOldestFirstWithTheirPositions)
{
    // Windows-1251 text ("Привет"), CR LF, the time mark after "---".
    write("MESSAGES.TXT", "261213-101500-REC-OK-0065-0007-01-0.TXT",
          "Message OK\r\n\xcf\xf0\xe8\xe2\xe5\xf2\r\n\r\n---\r\n13.12.2026 10:15:00 \r\n");
    // Each name carries date, time, kind and verdict, then the sender in hex: "0065" must read as
    // 0x65.
    write("MESSAGES.TXT", "261213-090000-REC-ER-0001-0002-03-0.TXT", "Errors\r\nbroken\r\n");
    write("MESSAGES.TXT", "261213-091000-REC-BD-0001-0002-03-0.TXT", "Header errors\r\n\r\nwhat was heard\r\n");
    write("MESSAGES.BEA", "261213-110000-GPS-OK-0066-0000-01-0.TXT",
          "OK\r\n\r\nLat=55.750000\r\nLon=37.620000\r\nSpeed=12\r\nmoving\r\n---\r\nx\r\n");
    write("MESSAGES.BEA", "261213-100000-BEA-OK-0067-0000-01-0.TXT", "OK\r\nQRV\r\n");
    write("MESSAGES.BEA", "notes.txt", "not a message file");
    write("MESSAGES.TXT", "261299-250000-REC-OK-0065-0007-01-0.TXT", "a date that does not exist");

    // With true as the second argument, each time is the file name's clock digits with a Z suffix,
    // e.g. 101500 gives 10:15:00Z.
    const std::vector<Json> m = readStoredMessages(day.string(), true);
    // Of seven files, five are messages: notes.txt and the name with day 99 and hour 25 are
    // dropped.
    ASSERT_EQ(m.size(), 5u);
    struct Want {
        const char* time;
        const char* kind;
        int sender;
        bool crcOk;
        const char* text;
    } want[] = {{"2026-12-13T09:00:00Z", "text", 1, false, "broken"},
                {"2026-12-13T09:10:00Z", "headless", 1, false, "what was heard"},
                {"2026-12-13T10:00:00Z", "beacon", 0x67, true, "QRV"},
                {"2026-12-13T10:15:00Z", "text", 0x65, true, "Привет"},
                {"2026-12-13T11:00:00Z", "gps", 0x66, true, "moving"}};
    // The results are sorted by the time in the name, not by the order written: 09:00, 09:10,
    // 10:00, 10:15, 11:00.
    for (std::size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i]["time"], want[i].time) << i;
        EXPECT_EQ(m[i]["kind"], want[i].kind) << i;
        EXPECT_EQ(m[i]["sender"], want[i].sender) << i;
        EXPECT_EQ(m[i]["crcOk"], want[i].crcOk) << i;
        // The text is what follows the verdict line, skipping blank lines and the Lat, Lon and
        // Speed lines, up to "---"; the Windows-1251 bytes come back as UTF-8.
        EXPECT_EQ(m[i]["text"], want[i].text) << i;
        EXPECT_EQ(m[i]["stored"], true);
    }
    EXPECT_DOUBLE_EQ(m[4]["position"]["latitude"].get<double>(), 55.75);
    EXPECT_DOUBLE_EQ(m[4]["position"]["longitude"].get<double>(), 37.62);

    // Fed to the history they are listed and mapped, not counted as received.
    MessageHistory history;
    history.preload(m);
    EXPECT_EQ(history.messagesSince(0, 1000)["messages"].size(), 5u);
    // Only the GPS entry has a position, so there is exactly one feature.
    EXPECT_EQ(history.positions()["features"].size(), 1u);
    EXPECT_TRUE(history.counts().bySpeedVerdict.empty());
    EXPECT_EQ(history.counts().lastMessageSeconds, 0.0);
}

TEST_F(StoredMessages, AMissingFolderIsNoMessages)
{
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(readStoredMessages((day / "nothing").string(), false).empty());
}

}  // namespace
}  // namespace veltrin
