/*
 * Gives each storage test its own working folder, a frozen clock and recorders that stand in for
 * the window ports. Every recorder appends readable strings to one shared EventTrail, so a test
 * can check both what was reported and in what order across panels, boxes, gateway and browser.
 * StorageTest::SetUp forces UTC, creates a folder named from the process id and test name, makes
 * it the current directory and fixes the clock at 2022-03-15 12:34:56. TearDown clears the clock,
 * restores the old directory and deletes the folder. The builders make a message body, a header
 * carrying that body's CRC, a record built as the dispatcher builds one, and a sealed GPS payload.
 */
#pragma once
// Shared pieces of the storage tests: a temporary working folder, a fixed
// clock, recorders for the window ports and message builders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.h"
#include "messages/browser_port.h"
#include "messages/gateway_port.h"
#include "messages/message_record.h"
#include "modem/crc16.h"
#include "modem/gps_payload.h"
#include "platform/clock.h"
#include "platform/ui_ports.h"

namespace veltrin::test {

namespace fs = std::filesystem;

// One ordered trail of everything the storage code tells the outside world.
struct EventTrail {
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
    // Counts exact matches only; the bool comparison adds 0 or 1 for each entry.
    int count(const std::string& e) const
    {
        int n = 0;
        for (const auto& x : events)
            n += x == e;
        return n;
    }
    // Returns the position of the first match, or -1 when the event never happened, so tests can
    // compare the order of two events.
    int indexOf(const std::string& e) const
    {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i] == e)
                return static_cast<int>(i);
        return -1;
    }
};

struct RecordingPanels : StatusPanels {
    EventTrail& trail;
    explicit RecordingPanels(EventTrail& t) : trail(t) {}
    void setPanelText(int index, const std::string& text) override
    {
        // For example, index 2 with text "Rx" records "panel2:Rx".
        trail.add("panel" + std::to_string(index) + ":" + text);
    }
};

struct RecordingBoxes : MessageBoxes {
    EventTrail& trail;
    std::vector<std::string> shown;  // "caption|text"
    explicit RecordingBoxes(EventTrail& t) : trail(t) {}
    void showMessage(const std::string& text, const std::string& caption) override
    {
        shown.push_back(caption + "|" + text);
        trail.add("box:" + caption + "|" + text);
    }
};

struct RecordingGateway : GatewayPort {
    EventTrail& trail;
    std::vector<double> errorRates;
    explicit RecordingGateway(EventTrail& t) : trail(t) {}
    int markBeacon(const MessageRecord& r) override
    {
        // Each gateway call records what the test needs to tell calls apart and returns 0. The two
        // position calls also keep the record's error rate in errorRates.
        trail.add("markBeacon:" + std::to_string(r.faults));
        return 0;
    }
    int reportToTraccar(const MessageRecord& r) override
    {
        errorRates.push_back(r.errorRate);
        trail.add("reportToTraccar:" + std::string(r.speedLabel) + ":" + std::to_string(r.received.faultCount));
        return 0;
    }
    int gatePositionReport(const MessageRecord& r) override
    {
        errorRates.push_back(r.errorRate);
        trail.add("gatePositionReport:" + std::string(r.speedLabel) + ":" + std::to_string(r.received.faultCount));
        return 0;
    }
    int gateStatusReport(const MessageRecord&) override
    {
        trail.add("gateStatusReport");
        return 0;
    }
    int gateCustomPacket(const MessageRecord&) override
    {
        trail.add("gateCustomPacket");
        return 0;
    }
};

// Nodes are the strings "day" and "day/name"; one of them can be focused.
struct RecordingBrowser : BrowserPort {
    EventTrail& trail;
    std::vector<std::string> nodes;
    std::string focused;
    // node() hands out addresses of strings held in this vector. The reserve keeps those addresses
    // valid for up to 64 distinct nodes, because no push_back reallocates before then.
    explicit RecordingBrowser(EventTrail& t) : trail(t) { nodes.reserve(64); }
    // A name already present returns the same address, so asking twice for one node gives one
    // handle.
    BrowserNode node(const std::string& name)
    {
        for (auto& n : nodes)
            if (n == name)
                return &n;
        nodes.push_back(name);
        return &nodes.back();
    }
    BrowserNode ensureDayNode(const std::string& day) override { return node(day); }
    BrowserNode ensureFolderNode(BrowserNode day, const std::string& name, int kind) override
    {
        // A null day yields a null folder node and records no event.
        if (!day)
            return nullptr;
        // For example, day "220315" and name "log220315.txt" give "220315/log220315.txt".
        const std::string path = *static_cast<std::string*>(day) + "/" + name;
        trail.add("folderNode:" + path + ":" + std::to_string(kind));
        return node(path);
    }
    bool isFocusedNode(BrowserNode n) const override
    {
        // A null handle is never focused.
        return n && *static_cast<std::string*>(n) == focused;
    }
    void LeftTreeAfterSelectionChange() override { trail.add("refreshList"); }
    void revealNode(BrowserNode n) override { trail.add("reveal:" + *static_cast<std::string*>(n)); }
};

inline std::time_t utcTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says. For example, utcTime(2022, 3, 15, 12, 34,
    // 56) is the default test instant.
    return timegm(&tm);
}

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool runningAsRoot()
{
    // Root ignores file permission bits, so this reports whether the effective user is root.
    return ::geteuid() == 0;
}

// Runs every test in a fresh temporary working folder with the clock fixed.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        oldCwd_ = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Names of parameterized tests contain '/', which would otherwise create nested folders.
        // For example, "Suite-Case/0" becomes "Suite-Case_0".
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The process id keeps concurrent test processes in separate folders.
        dir_ = fs::temp_directory_path() / ("veltrin-msg-" + std::to_string(::getpid()) + "-" + name);
        // Removes anything left behind by an earlier run with the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Relative paths such as "VeltrinData/..." now resolve inside the per-test folder.
        fs::current_path(dir_);
        settings.useUtc = 1;
        // This fixed instant makes the day folder "220315" in the tests.
        setTime(2022, 3, 15, 12, 34, 56);
    }
    void TearDown() override
    {
        // Removes the fixed clock so it does not outlive the test.
        setClockSource({});
        fs::current_path(oldCwd_);
        // The error_code overloads keep cleanup from throwing when the folder is already gone or
        // unreadable.
        std::error_code ec;
        // Undo permission changes so the folder can be removed.
        for (auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    void setTime(int year, int month, int day, int hour, int minute, int second)
    {
        const std::time_t t = utcTime(year, month, day, hour, minute, second);
        // The lambda captures a constant, so time stays frozen until the next setTime call.
        setClockSource([t] { return t; });
    }
    fs::path dir() const { return dir_; }

    Settings settings;
    EventTrail trail;
    // These members are declared after trail, so they are constructed after the trail they store a
    // reference to.
    RecordingPanels panels{trail};
    RecordingBoxes boxes{trail};

private:
    fs::path oldCwd_;
    fs::path dir_;
};

// A message of the given type whose body is `text` (filler after it) and
// whose header carries the right body CRC.
inline MessageBody bodyWith(const std::string& bytes)
{
    MessageBody body;
    // Bytes past the given text keep the 0x95 filler, and text longer than the body is cut off.
    body.fill(0x95);
    for (std::size_t i = 0; i < bytes.size() && i < body.size(); ++i)
        body[i] = static_cast<std::uint8_t>(bytes[i]);
    return body;
}

inline Msg_header headerFor(std::uint8_t type, std::uint8_t flags, const MessageBody& body, int length)
{
    Msg_header h;
    h.type = type;
    h.flags = flags;
    h.sender = 4660;      // 0x1234
    h.recipient = 22136;  // 0x5678
    h.msgNumber = 7;
    h.length = static_cast<std::uint8_t>(length);
    // The CRC covers only the first length bytes, so filler beyond the announced length does not
    // affect it.
    h.bodyCrc = crc16(body.data(), static_cast<std::size_t>(length));
    return h;
}

// The record the dispatcher would build for this message received now, with
// the speed label and error rate given.
inline MessageRecord recordOf(const Msg_header& header, const MessageBody& body, const char* speedLabel,
                              double errorRate, int faultCount, bool useUtc = true)
{
    ReceivedMessage m;
    m.header = header;
    m.body = body;
    m.faultCount = faultCount;
    // The record is built normally, then its speed label and error rate are overwritten with the
    // given values.
    MessageRecord r = buildMessageRecord(m, useUtc, false);
    r.speedLabel = speedLabel;
    r.errorRate = errorRate;
    return r;
}

// The body of a GPS message: a sealed payload, then the text.
inline std::string gpsBytes(const GpsPayload& payload, const std::string& text)
{
    std::uint8_t raw[kGpsPayloadBytes];
    payload.toBytes(raw);
    // The result holds kGpsPayloadBytes of payload followed by the text.
    return std::string(reinterpret_cast<const char*>(raw), kGpsPayloadBytes) + text;
}

inline GpsPayload samplePosition(std::time_t fixTime)
{
    GpsPayload p;
    p.fixTime = static_cast<std::uint32_t>(fixTime);
    // Degrees are stored as counts of kGpsDegreesPerUnit; the cast truncates toward zero.
    p.latitude = static_cast<std::int32_t>(55.0 / kGpsDegreesPerUnit);    // 55 N
    p.longitude = static_cast<std::int32_t>(-82.5 / kGpsDegreesPerUnit);  // 82.5 W
    p.speed = 123;      // 12.3 km/h
    p.course = 4550;    // 45.5 degrees
    p.altitude = 150;
    p.accuracy = 35;    // 3.5 m
    // Called after every field is set, so the checks cover the final values.
    p.sealChecks();
    return p;
}

}  // namespace veltrin::test
