// The status page in a real browser: Debian's chromium, headless, loads the
// page from a headless station that receives a recording over UDP and sends
// its positions to a Traccar server on a loopback address. The message is in
// the list, the marker on the map where the sender is, the gateways in the
// status strip, no error in the console; the screenshot goes to the build's
// test-output folder. Skipped without chromium or the station's program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gateway/loopback_server.h"
#include "headless/child_process.h"
#include "headless/station_files.h"
#include "outlets/free_port.h"
#include "outlets/json_text.h"
#include "web/http_client.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::waitFor;

const std::string kBin = VELTRIN_BIN_DIR;

const char* chromium()
{
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(path))
            return path;
    return nullptr;
}

class HeadlessPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!chromium())
            GTEST_SKIP() << "chromium (Debian package chromium) is not installed";
        if (!fs::exists(kBin + "/veltrin"))
            GTEST_SKIP() << "this build has no station program";
        dir = fs::temp_directory_path() / ("veltrin-page-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }

    // One browser run: a fresh profile, no network but this machine.
    std::string browse(const std::vector<std::string>& what, const std::string& size)
    {
        fs::remove_all(dir / "profile");
        std::vector<std::string> args = {chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                                         "--disable-quic", "--no-first-run", "--disable-background-networking",
                                         "--disable-component-update", "--disable-sync",
                                         "--user-data-dir=" + (dir / "profile").string(),
                                         "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                         "--enable-logging=stderr", "--v=0", "--window-size=" + size,
                                         "--timeout=8000"};
        args.insert(args.end(), what.begin(), what.end());
        ChildProcess browser(args, (dir / "dom.html").string(), (dir / "browser.err").string());
        EXPECT_EQ(browser.wait(90s), 0) << browser.err();
        browserErr = browser.err();
        return browser.out();
    }

    fs::path dir;
    std::string browserErr;
};

TEST_F(HeadlessPage, ShowsTheMessageTheMarkerAndTheGatewaysWithoutAnError)
{
    test::LoopbackServer traccar({test::answer("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")});
    ASSERT_TRUE(traccar.ok());
    std::ofstream(dir / "work" / "VELTRIN.INI")
        << "[TracCar]\r\nTccGateEnabled0=1\r\nTccServer0=127.0.0.1\r\nTccPort0=" << traccar.port() << "\r\n";
    const std::string wav = (dir / "rec.wav").string();
    ChildProcess gen({kBin + "/veltrin-gen", "-o", wav, "--quiet", "--trail", "1", "--type", "text", "--speed",
                      "32", "--from", "101", "--to", "7", "--text", "Hello from the air", "--message", "--type",
                      "gps", "--speed", "32", "--from", "102", "--lat", "55.75", "--lon", "37.62", "--gps-time",
                      "2026-03-01T09:59:00Z", "--gps-speed", "12"},
                     (dir / "gen.out").string(), (dir / "gen.err").string());
    ASSERT_EQ(gen.wait(60s), 0) << gen.err();

    const int udpPort = test::freeLoopbackUdpPort();
    const int httpPort = test::freePort();
    ChildProcess station({kBin + "/veltrin", "--headless", "--workdir", (dir / "work").string(), "--audio",
                          "udp:" + std::to_string(udpPort), "--http", std::to_string(httpPort)},
                         (dir / "out.txt").string(), (dir / "err.txt").string());
    ASSERT_TRUE(waitFor([&] { return station.err().find("status page on http://127.0.0.1:") != std::string::npos; },
                        20s))
        << station.err();

    // The recording as the SDR program would send it, about 10 times real time.
    const std::vector<char> pcm = test::pcmOf(wav);
    std::vector<char> audio(pcm);
    audio.resize(audio.size() + 48000 * 2, 0);  // a second of silence ends the last message
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(udpPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (std::size_t at = 0, n = 0; at < audio.size(); at += 1920, ++n) {
        ::sendto(sock, audio.data() + at, std::min<std::size_t>(1920, audio.size() - at), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (n % 5 == 4)
            std::this_thread::sleep_for(10ms);
    }
    ::close(sock);
    const std::string api = std::to_string(httpPort);
    ASSERT_TRUE(waitFor([&] {
        const Json m = Json::parse(test::get(httpPort, "/api/messages").body, nullptr, false);
        return m.is_object() && m["messages"].size() == 2;
    }, 30s)) << station.err();
    ASSERT_TRUE(waitFor([&] { return traccar.connections() > 0; }, 20s));
    ASSERT_TRUE(waitFor([&] {
        const Json s = Json::parse(test::get(httpPort, "/api/status").body, nullptr, false);
        return s.is_object() && s["gateways"][1]["lastSuccess"].is_string();
    }, 20s));

    const std::string page = "http://127.0.0.1:" + api + "/";
    std::string dom;
    // The DOM is taken at the load event; the page's first answers may still
    // be on their way on a busy machine, so a few tries.
    for (int attempt = 0; attempt < 6; ++attempt) {
        dom = browse({"--dump-dom", page}, "1280,900");
        if (dom.find("Hello from the air") != std::string::npos && dom.find("data-positions") != std::string::npos)
            break;
        std::this_thread::sleep_for(1s);
    }
    EXPECT_NE(dom.find("<div class=\"text\">Hello from the air</div>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("data-markers=\"1\""), std::string::npos) << dom;
    EXPECT_NE(dom.find("data-in-view=\"1\""), std::string::npos) << dom;
    EXPECT_NE(dom.find("data-positions=\"55.7500,37.6200\""), std::string::npos) << dom;
    EXPECT_NE(dom.find("data-gateway=\"traccar1\"><span class=\"dot ok\"></span>traccar1 ok"), std::string::npos)
        << dom;
    EXPECT_NE(dom.find("data-gateway=\"aprs-is\"><span class=\"dot\"></span>aprs-is off"), std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<div id=\"errors\" hidden=\"\"></div>"), std::string::npos) << dom;
    EXPECT_EQ(browserErr.find("Uncaught"), std::string::npos) << browserErr;

    const fs::path shots = fs::path(kBin).parent_path() / "test-output";
    fs::create_directories(shots);
    for (const auto& [name, size] : {std::pair{"status-page.png", "1280,900"}, {"status-page-phone.png", "390,844"}}) {
        browse({"--screenshot=" + (shots / name).string(), page}, size);
        EXPECT_GT(fs::exists(shots / name) ? fs::file_size(shots / name) : 0, 10000u) << name;
    }

    station.signal(SIGTERM);
    EXPECT_EQ(station.wait(20s), 0) << station.err();
}

}  // namespace
}  // namespace veltrin
