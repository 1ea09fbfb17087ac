// The headless station with a GPS receiver: a pseudo-terminal named in the
// "Ports" section plays the receiver; its status line comes on standard
// error and SIGUSR1 sends a position beacon with its fix to APRS-IS.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gateway/loopback_server.h"
#include "gps/nmea_test_util.h"
#include "gps/pseudo_terminal.h"
#include "headless/headless_fixture.h"
#include "headless/station_files.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::nmea;
using test::waitFor;

// Fixture that adds a pseudo-terminal as the GPS receiver: each test writes its slave path into
// the [Ports] section, so the station opens it as a COM port.
class HeadlessGps : public test::HeadlessRun {
protected:
    void SetUp() override
    {
        HeadlessRun::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test starts without a
        // working pseudo-terminal.
        ASSERT_TRUE(pty.ok());
    }

    // Audio from a UDP port nobody sends to: the GPS port alone speaks.
    std::unique_ptr<ChildProcess> start()
    {
        return station({"--audio", "udp:" + std::to_string(test::freeLoopbackUdpPort())});
    }

    // Owned by the fixture for the whole test, so the port stays present until a test closes it
    // itself.
    test::PseudoTerminal pty;
};

TEST_F(HeadlessGps, FixFromThePortGoesIntoThePositionBeacon)
{
    // The server binds its own loopback address on port 8080, so all three AprsServer entries
    // below reach it.
    test::LoopbackServer aprs({test::answer("HTTP/1.0 204 No Content\r\n\r\n")}, "127.0.0.6", 8080);
    ASSERT_TRUE(aprs.ok()) << "127.0.0.6:8080 is taken";
    std::ofstream(work() / "VELTRIN.INI")
        << "[General]\r\ngpsPort=5\r\ngpsSpeed=4800\r\n"
        << "[Ports]\r\nCOM5=" << pty.slavePath() << "\r\n"
        << "[Veltrin]\r\nVeltrinEnabled=1\r\nAprsCall=N0CALL-PG\r\nAprsPassword=12345\r\n"
        << "AprsServer=127.0.0.6\r\nAprsServer2=127.0.0.6\r\nAprsServer3=127.0.0.6\r\nPositionBeacon=Mobile\r\n"
        << "DefLat=10.0\r\nDefLon=20.0\r\n";
    auto run = start();
    ASSERT_TRUE(waitFor([&] { return run->err().find("gps: No data from GPS") != std::string::npos ||
                                     run->err().find("panel 9:") != std::string::npos; },
                        20s))
        << run->err();
    std::this_thread::sleep_for(300ms);  // the port is open once the start-up is through
    // Four seconds of fixes: for s = 0..3, one GGA (altitude 150.0, 7 satellites, HDOP 1.0) and
    // one RMC dated 111226. This is why the status line below is matched only up to "10:00:0".
    for (int s = 0; s < 4; ++s) {
        char time[16];
        // For s = 3 this gives "100003.00", that is 10:00:03.
        std::snprintf(time, sizeof time, "1000%02d.00", s);
        ASSERT_TRUE(pty.write(nmea(std::string("GPGGA,") + time + ",5615.000,N,03730.000,E,1,07,1.0,150.0,M,,M,,") +
                              nmea(std::string("GPRMC,") + time + ",A,5615.000,N,03730.000,E,0.0,0.0,111226,,")));
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(waitFor([&] { return run->err().find("gps: UTC: 11.12.26 10:00:0") != std::string::npos; }, 20s))
        << run->err();
    // 5615.000,N is 56° 15' = 56.25 and 03730.000,E is 37° 30' = 37.5. A speed of 0.0 knots shows
    // as 0.0 km/h.
    EXPECT_NE(run->err().find("Lat: 56.250000 Lon: 37.500000 Alt: 150.0 Speed: 0.0 km/h Course: 0.0 Sats: 7  "
                              "Hdop: 1.0 \n"),
              std::string::npos)
        << run->err();

    run->signal(SIGUSR1);
    ASSERT_TRUE(waitFor([&] { return aprs.requests().size() == 1; }, 30s)) << run->err();
    // The fix's day 11 at 10:00 shows as "111000z", followed by the coordinates in APRS form and
    // the PositionBeacon text "Mobile".
    const std::string body = "user N0CALL-PG pass 12345 vers CorvaneToVeltrin 1.01 \r\n"
                             "N0CALL-PG>APCRVG,TCPIP*:/111000z5615.00N/03730.00ErMobile\r\n";
    EXPECT_NE(aprs.requests()[0].find(body), std::string::npos) << aprs.requests()[0];

    // The receiver goes away while the station runs; it keeps running and
    // shuts down normally.
    pty.releaseSlave();
    // With the master end closed, the station's open port has no receiver behind it.
    pty.closeMaster();
    std::this_thread::sleep_for(500ms);
    const auto asked = std::chrono::steady_clock::now();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(20s), 0) << run->err();
    // The bound checks that the vanished port does not add to the shutdown time.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 12s);
}

TEST_F(HeadlessGps, PortThatCannotBeOpenedIsReportedAndTurnsTheGpsOff)
{
    std::ofstream(work() / "VELTRIN.INI")
        << "[General]\r\ngpsPort=5\r\n[Ports]\r\nCOM5=" << (dir_ / "no-such-tty").string() << "\r\n";
    auto run = start();
    ASSERT_TRUE(waitFor([&] { return run->err().find("gps: GPS is switched OFF") != std::string::npos; }, 20s))
        << run->err();
    EXPECT_NE(run->err().find("Corvane - GPS COM-port error: COM-port open error!\n"), std::string::npos)
        << run->err();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(20s), 0) << run->err();
}

// STRINGS.INI beside the executable replaces the headless station's texts
// too; one in the working directory does not.
TEST_F(HeadlessGps, TextsBesideTheExecutableReplaceTheGpsLine)
{
    fs::create_directories(dir_ / "bin");
    fs::copy_file(kBin + "/veltrin", dir_ / "bin" / "veltrin");
    // The quotes keep the trailing space in the text. The expected line "gps: GPS aus \n" shows
    // the quotes stripped and the space kept.
    std::ofstream(dir_ / "bin" / "STRINGS.INI") << "[RxForm]\r\nGpsIsOffMessage=\"GPS aus \"\r\nExit=\r\n";
    std::ofstream(work() / "STRINGS.INI") << "[RxForm]\r\nNoDataFromGpsMessage=nicht hier\r\n";
    ChildProcess run({(dir_ / "bin" / "veltrin").string(), "--headless", "--workdir", work().string(),
                      "--audio", "udp:" + std::to_string(test::freeLoopbackUdpPort())},
                     path("out.txt"), path("err.txt"));
    // No VELTRIN.INI is written here, so the GPS stays off. The off line must come from the file
    // beside the copied executable.
    EXPECT_TRUE(waitFor([&] { return run.err().find("gps: GPS aus \n") != std::string::npos; }, 20s)) << run.err();
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(20s), 0) << run.err();
}

TEST_F(HeadlessGps, ListPortsShowsTheMapWithTheUsersPaths)
{
    settings("[Ports]\r\nCOM3=" + pty.slavePath() + "\r\n");
    // --list-ports makes the station print the map and exit by itself, so waiting for exit code 0
    // is enough.
    auto run = station({"--list-ports"});
    ASSERT_EQ(run->wait(20s), 0) << run->err();
    const std::string out = run->out();
    char present[128];
    // %-28s pads "COM3  <path>" to 28 columns before the two spaces and "(present)". A longer path
    // is not padded.
    std::snprintf(present, sizeof present, "%-28s  (present)\n", ("COM3  " + pty.slavePath()).c_str());
    EXPECT_NE(out.find(present), std::string::npos) << out;
    // COM5 and COM28 appear with paths that the settings never named. COM29 must not appear at
    // all.
    EXPECT_NE(out.find("COM5  /dev/ttyUSB0"), std::string::npos) << out;
    EXPECT_NE(out.find("COM28  /dev/rfcomm7"), std::string::npos) << out;
    EXPECT_EQ(out.find("COM29"), std::string::npos) << out;
}

}  // namespace
}  // namespace veltrin
