// Traffic through a running headless station for many hours of audio: a
// message every 60 s of audio (positions, texts, status reports in turn) in
// white noise, fed on standard input at a chosen multiple of real time, with
// the gateways on against APRS-IS and Traccar servers on loopback. The
// Traccar server hangs (takes connections, never answers) for a stretch in
// the middle. Printed: resident memory of the station after the first hour
// and at the end, messages stored, APRS packets delivered or said lost,
// Traccar reports delivered after the outage.
//
// VELTRIN_TRAFFIC_HOURS (default 24) sets the hours of audio,
// VELTRIN_TRAFFIC_SPEED (default 60) the multiple of real time; the outage
// covers the second third of the run. VELTRIN_TRAFFIC_FIRST_MINUTE replays
// a stretch of a longer run from that minute on; VELTRIN_TRAFFIC_KEEP keeps
// the station's folder. Needs 127.0.0.99:8080 free. Figures
// only: nothing here fails on a slow machine.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../tests/gateway/loopback_server.h"
#include "../tests/headless/child_process.h"
#include "modem/gps_payload.h"
#include "modem/test_signal.h"

namespace {

using namespace veltrin;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kRate = 48000.0;
constexpr double kMinuteS = 60.0;

double envOr(const char* name, double fallback)
{
    const char* v = std::getenv(name);
    const double x = v ? std::atof(v) : 0.0;
    return x > 0 ? x : fallback;
}

// An HTTP/1.0 server on one thread: answers every request with 200 and
// closes, or, while hung, takes connections and never answers. Records the
// request line of each answered request.
class TrafficServer {
public:
    TrafficServer(const char* address, std::uint16_t port)
    {
        listener_ = test::openListener(address, port, port_);
        if (listener_ != -1)
            thread_ = std::thread([this] { loop(); });
    }
    ~TrafficServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : held_)
            ::close(fd);
        if (listener_ != -1)
            ::close(listener_);
    }
    bool ok() const { return listener_ != -1; }
    std::uint16_t port() const { return port_; }
    void hang(bool on) { hung_ = on; }
    std::vector<std::string> requestLines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void loop()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd == -1)
                continue;
            if (hung_) {
                held_.push_back(fd);  // a hung server: never a byte back
                continue;
            }
            serve(fd);
        }
    }
    void serve(int fd)
    {
        std::string request;
        char chunk[2048];
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            request.append(chunk, static_cast<std::size_t>(got));
        }
        const char answer[] = "HTTP/1.0 200 OK\r\n\r\n";
        ::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        std::lock_guard lock(mutex_);
        lines_.push_back(request.substr(0, request.find("\r\n")) + "|" +
                         request.substr(request.rfind("\r\n", request.size() - 3) + 2));
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hung_{false};
    std::thread thread_;
    std::vector<int> held_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

long childRssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = -1;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> kb;
            break;
        }
        in.ignore(1 << 20, '\n');
    }
    return kb;
}

// Minute m's transmission: a position, a text or a status report, in turn,
// at 46.88 or 23.44 Bd, in white noise at 10 dB.
std::vector<std::int16_t> minuteOfAudio(long m)
{
    SignalPart part;
    part.modulator.speed = m % 2 ? 16 : 32;
    OutgoingMessage& msg = part.message;
    msg.sender = static_cast<std::uint16_t>(1000 + m % 50);
    msg.recipient = 1;
    msg.msgNumber = static_cast<std::uint8_t>(m & 0xFF);
    const std::string tag = std::to_string(m);
    std::string text;
    if (m % 3 == 0) {
        msg.type = kMsgTypePosition;
        msg.flags = kMsgFlagsGps;
        GpsPayload g;
        g.fixTime = static_cast<std::uint32_t>(1700000000 + m * 60);
        g.latitude = static_cast<std::int32_t>(std::lround((50.0 + (m % 100) * 0.01) / kGpsDegreesPerUnit));
        g.longitude = static_cast<std::int32_t>(std::lround(10.0 / kGpsDegreesPerUnit));
        g.speed = 300;
        g.course = 4500;
        g.altitude = 100;
        g.sealChecks();
        msg.body.resize(kGpsPayloadBytes);
        g.toBytes(msg.body.data());
        text = "pos " + tag;
    } else if (m % 3 == 1) {
        text = "text message " + tag;
    } else {
        text = "#;N0CALL-10;status " + tag;
    }
    msg.body.insert(msg.body.end(), text.begin(), text.end());

    TestSignalSettings s;
    s.snrDb = 10.0;
    s.noiseSeed = static_cast<std::uint64_t>(m + 1);
    s.leadS = 2.0;
    TestSignal probe = makeTestSignal({part}, s);
    s.trailS = std::max(0.5, kMinuteS - static_cast<double>(probe.samples.size()) / kRate + s.trailS);
    TestSignal signal = makeTestSignal({part}, s);
    signal.samples.resize(static_cast<std::size_t>(kMinuteS * kRate));
    return toPcm16(signal.samples);
}

// Stored files per kind of folder ("MESSAGES.GPS", ...), over all days.
std::string storedPerFolder(const fs::path& data)
{
    std::map<std::string, int> per;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data, ec)) {
        const std::string folder = e.path().parent_path().filename().string();
        if (e.is_regular_file() && folder.rfind("MESSAGES.", 0) == 0)
            ++per[folder + (e.path().extension() == ".kml" ? " (KML)" : "")];
    }
    std::string out;
    for (const auto& [folder, n] : per)
        out += (out.empty() ? "" : ", ") + folder + " " + std::to_string(n);
    return out;
}

// The text folders' files that hold none of the texts sent, or a text that
// another file holds too: each named with its first bytes.
std::string unexpectedTextFiles(const fs::path& data)
{
    std::map<std::string, std::vector<std::string>> byTag;
    std::string out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data, ec)) {
        if (!e.is_regular_file() || e.path().parent_path().filename() != "MESSAGES.TXT")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string tag;
        for (const char* kind : {"text message ", "status "}) {
            const std::size_t at = body.find(kind);
            if (at != std::string::npos) {
                const std::size_t from = at + std::string(kind).size();
                tag = kind + body.substr(from, body.find_first_not_of("0123456789", from) - from);
                break;
            }
        }
        if (tag.empty())
            out += "\n    " + e.path().filename().string() + " holds no text sent: " + body.substr(0, 120);
        else
            byTag[tag].push_back(e.path().filename().string());
    }
    for (const auto& [tag, files] : byTag) {
        if (files.size() < 2)
            continue;
        out += "\n    '" + tag + "' in " + std::to_string(files.size()) + " files:";
        for (const std::string& f : files)
            out += " " + f;
    }
    return out;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

void BM_Traffic(benchmark::State& state)
{
    const double hours = envOr("VELTRIN_TRAFFIC_HOURS", 24.0);
    const double speed = envOr("VELTRIN_TRAFFIC_SPEED", 60.0);
    const long minutes = std::lround(hours * 60.0);
    const long outageFrom = minutes / 3, outageTo = 2 * minutes / 3;
    // A stretch of a longer run replays alike: minute m's audio depends on m only.
    const long first = std::lround(envOr("VELTRIN_TRAFFIC_FIRST_MINUTE", 0.0));
    char startTime[32];
    const std::time_t start0 = 1699920000 + first * 60;  // 2023-11-14 00:00:00 UTC
    std::strftime(startTime, sizeof startTime, "%Y-%m-%d %H:%M:%S", std::gmtime(&start0));

    const fs::path dir = fs::temp_directory_path() / ("veltrin-traffic-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    TrafficServer aprs("127.0.0.99", 8080);
    TrafficServer traccar("127.0.0.1", 0);
    if (!aprs.ok() || !traccar.ok()) {
        state.SkipWithError("127.0.0.99:8080 or a loopback port is taken");
        return;
    }
    std::ofstream(dir / "work" / "VELTRIN.INI")
        << "[General]\r\nuseUtc=1\r\n[Veltrin]\r\nVeltrinEnabled=1\r\nAprsCall=N0CALL-PG\r\nAprsServer=127.0.0.99\r\n"
        << "AprsServer2=127.0.0.99\r\nAprsServer3=127.0.0.99\r\n[TracCar]\r\nTccGateEnabled0=1\r\n"
        << "TccServer0=127.0.0.1\r\nTccPort0=" << traccar.port() << "\r\nTccPath0=/\r\n";

    for (auto _ : state) {
        test::ChildProcess station({VELTRIN_BIN_DIR "/veltrin", "--headless", "--workdir", (dir / "work").string(),
                                    "--audio", "stdin", "--start-time", startTime},
                                   (dir / "out.txt").string(), (dir / "err.txt").string(), test::ChildInput::Pipe);
        long rssFirstHourKb = -1;
        const auto start = std::chrono::steady_clock::now();
        for (long m = 0; m < minutes; ++m) {
            traccar.hang(m >= outageFrom && m < outageTo);
            const std::vector<std::int16_t> pcm = minuteOfAudio(first + m);
            if (!station.write(pcm.data(), pcm.size() * sizeof pcm[0]))
                break;
            if (m == 60)
                rssFirstHourKb = childRssKb(station.pid());
            // Hold the pace: minute m ends at (m + 1) * 60 s / speed.
            std::this_thread::sleep_until(start + std::chrono::duration<double>((m + 1) * kMinuteS / speed));
            if ((m + 1) % 60 == 0)
                std::fprintf(stderr, "traffic: %ld h of audio, RSS %ld kB\n", (m + 1) / 60,
                             childRssKb(station.pid()));
        }
        traccar.hang(false);
        const long rssEndKb = childRssKb(station.pid());
        station.closeInput();
        const int status = station.wait(600s);

        const std::string out = station.out();
        long positions = 0, statuses = 0;
        for (long m = first; m < first + minutes; ++m) {
            positions += m % 3 == 0;
            statuses += m % 3 == 2;
        }
        std::set<std::string> delivered;
        for (const std::string& line : traccar.requestLines())
            delivered.insert(line.substr(0, line.find('|')));
        std::printf("\ntraffic: %.1f h of audio at %.0f times real time, a message a minute (%ld), Traccar hung "
                    "from %.1f h to %.1f h; station exit %d\n",
                    hours, speed, minutes, outageFrom / 60.0, outageTo / 60.0, status);
        std::printf("  resident memory: %ld kB after the first hour, %ld kB at the end (%+ld kB)\n", rssFirstHourKb,
                    rssEndKb, rssEndKb - rssFirstHourKb);
        std::printf("  files stored for %ld messages (%ld positions, %ld texts, %ld status texts): %s\n", minutes,
                    positions, minutes - positions - statuses, statuses,
                    storedPerFolder(dir / "work" / "VeltrinData").c_str());
        const std::string unexpected = unexpectedTextFiles(dir / "work" / "VeltrinData");
        std::printf("  text files that hold no text sent or one text twice: %s\n",
                    unexpected.empty() ? "none" : unexpected.c_str());
        std::printf("  APRS packets: %zu delivered, %zu said lost, of %ld (positions and status reports)\n",
                    aprs.requestLines().size(), countOf(out, "APRS packet lost"), positions + statuses);
        std::printf("  Traccar reports: %zu distinct delivered of %ld positions; %zu said lost; %zu lines "
                    "'does not answer', %zu 'answers again'\n",
                    delivered.size(), positions, countOf(out, "Traccar report lost"), countOf(out, "does not answer"),
                    countOf(out, "answers again"));
        state.counters["rss_growth_kB"] = static_cast<double>(rssEndKb - rssFirstHourKb);
        state.counters["traccar_delivered"] = static_cast<double>(delivered.size());
    }
    if (std::getenv("VELTRIN_TRAFFIC_KEEP"))
        std::printf("  kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir);
}
BENCHMARK(BM_Traffic)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
