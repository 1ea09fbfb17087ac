// The GPS receiver of the station with a pseudo-terminal as the receiver:
// the port, the GPS thread and the hand-over to the main thread.
#include "gps/gps_service.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "app/worker_threads.h"
#include "config/settings.h"
#include "gps/nmea_test_util.h"
#include "gps/pseudo_terminal.h"
#include "platform/ui_ports.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::nmea;

// Stands in for the message boxes and keeps each one as "caption: text", so a test can compare
// caption and text as one string.
class BoxRecorder : public MessageBoxes {
public:
    void showMessage(const std::string& text, const std::string& caption) override
    {
        boxes.push_back(caption + ": " + text);
    }
    std::vector<std::string> boxes;
};

// Counts WM_GPS_TEXT and wakes the test's "main thread".
class Poster : public WindowMessagePoster {
public:
    // Runs on the GPS thread. Other message numbers are ignored, so only the text hand-over is
    // counted.
    void postWindowMessage(unsigned message, WParam) override
    {
        if (message != WM_GPS_TEXT)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ++posts;
        changed.notify_all();
    }
    // Returns true as soon as at least count posts have arrived in total, or false when limit
    // passes first. The predicate form also counts posts that came before the wait began.
    bool waitForPosts(int count, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return posts >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int posts = 0;
};

// Each test gets a fresh pseudo-terminal whose slave side is registered as the device path of GPS
// port 7 at 4800 Bd, so openGpsPort finds it through the settings.
class GpsServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        settings.gpsPort = 7;
        settings.gpsSpeed = 4800;
        settings.comPortPaths[7] = pty.slavePath();
    }
    // Stops the thread even when an assertion ended the test early, so no GPS thread outlives the
    // fixture.
    void TearDown() override { stopThread(); }

    void startThread() { thread.start([this] { gps.threadTurn(); }, kGpsThreadPeriod); }
    // The stop handshake of the station: 1 asks, the thread answers 0.
    bool stopThread()
    {
        // A thread that was never started counts as stopped.
        if (!thread.started())
            return true;
        thread.requestStop();
        const auto limit = Clock::now() + 10s;
        // Polls every 5 ms, for up to 10 s, for the thread's answer.
        while (!thread.answered() && Clock::now() < limit)
            std::this_thread::sleep_for(5ms);
        if (!thread.answered()) {
            // Without an answer the thread is abandoned rather than joined, so a hung GPS thread
            // fails the test instead of blocking it forever.
            thread.abandon();
            return false;
        }
        thread.join();
        return true;
    }

    // The main thread's side: waits for WM_GPS_TEXT until `done` holds,
    // taking each fix over as the station does.
    template <typename Done>
    bool takeOverUntil(Done done, std::chrono::seconds limit = 20s)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            // Each round waits for one post more than the round before. While posts are ahead the
            // wait returns at once; otherwise it falls back to a 200 ms poll, so a missed
            // notification only costs time.
            poster.waitForPosts(++seen, 200ms);
            // When something was waiting, takeOver fills lastText and ownFix, and every fix taken
            // is kept in order for later checks.
            if (gps.link().takeOver(lastText, ownFix))
                taken.push_back(ownFix);
            if (done())
                return true;
        }
        return false;
    }

    test::PseudoTerminal pty;
    Settings settings;
    BoxRecorder boxes;
    Poster poster;
    // Declared after settings, boxes and poster, so these exist before the service receives them.
    // Because thread is declared later, it is destroyed before gps.
    GpsService gps{settings, boxes, &poster};
    WorkerThread thread;
    // The number of posts the main-thread loop has waited for so far.
    int seen = 0;
    GpsFix ownFix{};
    std::vector<GpsFix> taken;
    std::string lastText;
};

TEST_F(GpsServiceTest, FixFromThePortBecomesTheOwnFix)
{
    gps.openGpsPort();
    ASSERT_TRUE(gps.portOpen());
    EXPECT_TRUE(boxes.boxes.empty());
    startThread();
    // Worked through: 4807.038 N is 48 + 7.038/60 = 48.1173; 01131.000 E is 11 + 31/60 =
    // 11.516667; 22.4 knots × 1.852 = 41.48 km/h, shown as 41.5; and 230394 becomes 23.03.94.
    ASSERT_TRUE(pty.write(nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                          nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")));
    // Only the GGA carries the altitude, so 545.4 shows that a fix built from both sentences has
    // been taken over.
    ASSERT_TRUE(takeOverUntil([&] { return ownFix.altitude == 545.4; })) << lastText;
    EXPECT_NEAR(ownFix.latitude, 48.1173, 1e-9);
    EXPECT_EQ(lastText,
              "UTC: 23.03.94 12:35:19 Lat: 48.117300 Lon: 11.516667 Alt: 545.4 Speed: 41.5 km/h Course: 84.4 "
              "Sats: 8  Hdop: 0.9 ");
}

TEST_F(GpsServiceTest, PortThatCannotBeOpenedTurnsTheGpsOff)
{
    struct Case {
        std::string path;
        int speed;
        const char* box;
    };
    // There is one case per stage that can fail: a path that does not exist, a device that opens
    // but is not a terminal, and a speed of 12345 that the terminal refuses.
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", 9600, "COM-port open error!"},
        {"/dev/null", 9600, "GetCommState error!"},
        {pty.slavePath(), 12345, "SetCommState error!"},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        // A failure sets gpsPort to 0, so every case sets port 7 again before opening.
        settings.gpsPort = 7;
        settings.gpsSpeed = c.speed;
        settings.comPortPaths[7] = c.path;
        gps.openGpsPort();
        EXPECT_FALSE(gps.portOpen()) << c.path;
        EXPECT_EQ(settings.gpsPort, 0) << c.path;
        // Each failure must give exactly one box.
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{std::string("Corvane - GPS COM-port error: ") + c.box});
    }
    // A number without a device path behaves like a missing device.
    settings.gpsPort = 60;
    gps.openGpsPort();
    EXPECT_EQ(settings.gpsPort, 0);
}

TEST_F(GpsServiceTest, WithoutPortTheOffTextComesAboutOnceASecond)
{
    // Port 0 means no GPS, so opening shows no box and the thread only posts the off text.
    settings.gpsPort = 0;
    gps.setStatusTexts("GPS aus", "Keine Daten ");
    gps.openGpsPort();
    EXPECT_TRUE(boxes.boxes.empty());
    startThread();
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(stopThread());
    // Running for 2.5 s at about one post a second gives 2 or 3 posts. The bounds leave room for
    // the thread's start and stop.
    EXPECT_GE(poster.posts, 2);
    EXPECT_LE(poster.posts, 4);
    EXPECT_EQ(gps.link().text(), "GPS aus");
}

// Returns the CPU time of the whole process, user plus system, in seconds. It covers every thread,
// the GPS thread among them.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(GpsServiceTest, UnpluggedDeviceNeitherSpinsNorHoldsTheShutdown)
{
    gps.openGpsPort();
    ASSERT_TRUE(gps.portOpen());
    startThread();
    // An RMC with status V, written so the thread has read from the port before the device goes
    // away.
    ASSERT_TRUE(pty.write(nmea("GPRMC,123519,V,,,,,,,230394,,,N")));
    std::this_thread::sleep_for(300ms);
    pty.releaseSlave();
    pty.closeMaster();  // every read now fails at once
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(1s);
    // Over 1 s of waiting, a thread that retried a failed read without pause would use close to a
    // second of CPU. Staying under 0.5 s shows it does not.
    const double cpu = processCpuSeconds() - cpuBefore;
    EXPECT_LT(cpu, 0.5) << "the GPS thread spins on a dead device";
    const auto start = Clock::now();
    EXPECT_TRUE(stopThread());
    gps.closeGpsPort();
    // Stopping and closing must end well inside the 10 s that stopThread allows.
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(gps.portOpen());
}

TEST_F(GpsServiceTest, ReopeningWhileTheThreadReadsIsSafe)
{
    // The thread runs from the start, before any port is open, so each open and close happens
    // while it may be reading.
    startThread();
    for (int i = 0; i < 20; ++i) {
        gps.openGpsPort();
        ASSERT_TRUE(gps.portOpen());
        // The result is not checked. The write only gives the thread something to read during the
        // 10 ms.
        pty.write(nmea("GPRMC,123519,V,,,,,,,230394,,,N"));
        std::this_thread::sleep_for(10ms);
        gps.closeGpsPort();
    }
    EXPECT_TRUE(stopThread());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Several minutes of a receiver that sends GGA before RMC at 1 Hz, with GN
// and GP talkers, other sentences, broken checksums, noise bytes and
// over-long lines between the sentences.
struct Recording {
    // Holds the whole byte stream and the seconds whose RMC or GGA was spoiled.
    std::string bytes;
    std::set<int> badRmc, badGga;
    // Position and altitude are linear in the second index, so each fix can be mapped back to its
    // second and checked.
    static double latitude(int second) { return 56.25 + second * 0.0001; }
    static double longitude(int second) { return 37.5 + second * 0.0002; }
    static double altitude(int second) { return 150.0 + second * 0.5; }
};

// Renders degrees as NMEA degrees and minutes. For example, 56.25 with two digits gives whole 56
// and minutes 15.0, so "5615.0000"; 37.5 with three digits gives "03730.0000".
std::string minutesField(double degrees, int degreeDigits)
{
    const int whole = static_cast<int>(degrees);
    const double minutes = (degrees - whole) * 60.0;
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, whole, minutes);
    return text;
}

Recording makeRecording(int seconds)
{
    Recording r;
    // The seed is fixed, so the noise bytes are the same on every run.
    std::srand(7);
    for (int i = 0; i < seconds; ++i) {
        // Seconds of the day counted from 10:00:00. For example, i = 0 gives "100000.00" and i =
        // 179 gives "100259.00".
        const int t = 10 * 3600 + i;
        char time[32];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600, t / 60 % 60, t % 60);
        // One second in three uses the GP talker; the others use GN.
        const std::string talker = i % 3 == 0 ? "GP" : "GN";
        const std::string lat = minutesField(Recording::latitude(i), 2);
        const std::string lon = minutesField(Recording::longitude(i), 3);
        char alt[16];
        std::snprintf(alt, sizeof alt, "%.1f", Recording::altitude(i));
        std::string gga = nmea(talker + "GGA," + time + "," + lat + ",N," + lon + ",E,1,09,1.1," + alt + ",M,14.2,M,,");
        std::string rmc = nmea(talker + "RMC," + time + ",A," + lat + ",N," + lon + ",E,3.2,45.0,111226,,,A");
        if (i % 17 == 5) {
            rmc[rmc.size() - 3] ^= 0x01;  // a bit lost on the line
            r.badRmc.insert(i);
        }
        // Only seconds whose RMC is intact get a broken GGA, so no second has both faults. GGA
        // breaks at 7, 26 and so on, while RMC breaks at 5, 22, 39 and so on.
        if (i % 19 == 7 && !r.badRmc.count(i)) {
            gga[gga.size() - 4] = gga[gga.size() - 4] == '0' ? '1' : '0';
            r.badGga.insert(i);
        }
        r.bytes += gga;
        // A GSA between GGA and RMC that carries no position.
        r.bytes += nmea("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.1,2.2");
        if (i % 23 == 11) {
            std::string noise(40, '\0');
            for (char& c : noise) {
                const int v = std::rand() % 256;
                // A '$' would start a sentence inside the noise, so it is replaced.
                c = static_cast<char>(v == '$' ? '#' : v);
            }
            r.bytes += noise + "\r\n";
        }
        if (i % 31 == 3)
            r.bytes += "$GNRMC," + std::string(400, '7') + "\r\n";
        r.bytes += rmc;
    }
    return r;
}

TEST_F(GpsServiceTest, MinutesOfARealisticStreamGiveEveryIntactSecond)
{
    const int seconds = 180;
    const Recording rec = makeRecording(seconds);
    gps.openGpsPort();
    ASSERT_TRUE(gps.portOpen());
    startThread();
    // The last second comes on its own after a pause: the mailbox holds one
    // fix, and the main thread must have emptied it for the last one to fit.
    const std::size_t lastSecond = rec.bytes.rfind("GGA,") - 3;
    std::thread writer([&] {
        // About 50 times the receiver's own pace.
        const std::size_t chunk = 96;
        // Writes 96-byte pieces every 10 ms.
        for (std::size_t at = 0; at < lastSecond; at += chunk) {
            pty.write(rec.bytes.substr(at, std::min(chunk, lastSecond - at)));
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(1s);
        pty.write(rec.bytes.substr(lastSecond));
    });
    // This receiver's RMC publishes the second before it, then its own: the
    // first fills the mailbox, so the own fix is the last second but one.
    const double lastTime = 10 * 3600 + seconds - 1;
    // lastTime is 36179, so the wait ends once the fix for 10:02:58 or later has been taken over.
    const bool reached = takeOverUntil([&] { return ownFix.timeOfDay >= lastTime - 1; }, 60s);
    writer.join();
    ASSERT_TRUE(reached) << lastText;
    ASSERT_TRUE(stopThread());
    // 111226 gives the date 11.12.26, and second 179 is 10:02:59.
    EXPECT_EQ(gps.link().text().substr(0, 32), "UTC: 11.12.26 10:02:59 Lat: 56.2");

    std::set<int> seenSeconds;
    for (const GpsFix& f : taken) {
        // Maps the fix's time back to the second index; lround absorbs floating-point error.
        const int i = static_cast<int>(std::lround(f.timeOfDay)) - 10 * 3600;
        ASSERT_TRUE(i >= 0 && i < seconds);
        EXPECT_FALSE(rec.badRmc.count(i)) << "a second whose RMC was broken: " << i;
        EXPECT_NEAR(f.latitude, Recording::latitude(i), 1e-6) << i;
        EXPECT_NEAR(f.longitude, Recording::longitude(i), 1e-6) << i;
        // 3.2 knots × 1.852 = 5.9264 km/h.
        EXPECT_NEAR(f.speedKmh, 3.2 * 1.852, 1e-9);
        EXPECT_EQ(f.day, 11);
        // A second whose GGA failed its checksum has no altitude, which shows as a value below
        // -90000.
        if (rec.badGga.count(i))
            EXPECT_LT(f.altitude, -90000.0) << i;
        else if (rec.badRmc.count(i + 1))
            // Shown again at the RMC after the lost one, when its own GGA has
            // left the two slots: the altitude is then unknown.
            EXPECT_TRUE(f.altitude < -90000.0 || f.altitude == Recording::altitude(i)) << i;
        else
            EXPECT_DOUBLE_EQ(f.altitude, Recording::altitude(i)) << i;
        seenSeconds.insert(i);
    }
    // The main thread takes over whatever waits when it looks; with the
    // thread this far ahead it still sees most seconds.
    EXPECT_GT(seenSeconds.size(), static_cast<std::size_t>(seconds / 20));
}

TEST_F(GpsServiceTest, NmeaWrittenByGpsbabelGivesItsPositions)
{
    // gpsbabel is an outside program; without it the test is skipped.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsbabel is not installed";
    // The process id in the folder name keeps parallel runs apart.
    const fs::path dir = fs::temp_directory_path() / ("veltrin-gpsbabel-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Point {
        double lat, lon, ele;
    };
    // The points lie in all four hemispheres and one is below sea level, so the signs of latitude,
    // longitude and altitude are all checked.
    const std::vector<Point> points = {
        {56.25, 37.5, 150.5}, {56.251, 37.502, 151.0}, {-33.875, -151.2125, -2.0}, {0.5, -0.25, 12.0}};
    {
        std::ofstream gpx(dir / "track.gpx");
        gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
               "<trk><name>t</name><trkseg>\n";
        for (std::size_t i = 0; i < points.size(); ++i) {
            char line[256];
            // Point i gets the time 10:00:0i, so its fix's time of day is 36000 + i.
            std::snprintf(line, sizeof line,
                          "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>2026-12-11T10:00:%02zuZ</time>"
                          "<fix>3d</fix><sat>8</sat></trkpt>\n",
                          points[i].lat, points[i].lon, points[i].ele, i);
            gpx << line;
        }
        gpx << "</trkseg></trk></gpx>\n";
    }
    const std::string command = "gpsbabel -i gpx -f '" + (dir / "track.gpx").string() + "' -o nmea -F '" +
                                (dir / "out.nmea").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out.nmea", std::ios::binary);
    std::stringstream nmeaText;
    nmeaText << in.rdbuf();
    // The NMEA text is read into memory before the folder is removed.
    fs::remove_all(dir);

    gps.openGpsPort();
    ASSERT_TRUE(gps.portOpen());
    startThread();
    // It writes RMC before GGA: each point is complete when the next RMC
    // comes, so the last point stays unpublished.
    std::vector<GpsFix> fixes;
    const std::string all = nmeaText.str();
    std::vector<std::size_t> rmcStarts;
    for (std::size_t p = all.find("$GPRMC"); p != std::string::npos; p = all.find("$GPRMC", p + 1))
        rmcStarts.push_back(p);
    // There must be one RMC per track point.
    ASSERT_EQ(rmcStarts.size(), points.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // Up to the end of the next RMC, which completes point i.
        const std::size_t end = all.find('\n', rmcStarts[i + 1]) + 1;
        pty.write(all.substr(at, end - at));
        at = end;
        const double expectedTime = 10 * 3600 + static_cast<double>(i);
        // Each point's fix must arrive before the next part is written.
        ASSERT_TRUE(takeOverUntil([&] { return ownFix.timeOfDay == expectedTime; })) << lastText;
        fixes.push_back(ownFix);
    }
    ASSERT_EQ(fixes.size(), points.size() - 1);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_NEAR(fixes[i].latitude, points[i].lat, 1e-5) << i;
        EXPECT_NEAR(fixes[i].longitude, points[i].lon, 1e-5) << i;
        EXPECT_NEAR(fixes[i].altitude, points[i].ele, 1e-6) << i;
        EXPECT_EQ(fixes[i].satellites, 8) << i;
        EXPECT_EQ(fixes[i].day, 11);
        EXPECT_EQ(fixes[i].month, 12);
        EXPECT_EQ(fixes[i].year, 26);
    }
}

}  // namespace
}  // namespace veltrin
