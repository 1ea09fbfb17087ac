// What the live events cost next to the receive chain: the chain's CPU per
// second of audio (a recording through all four decoders), and the CPU of
// one message event (record to JSON, the hub, the JSON Lines file and MQTT
// to a real local broker when mosquitto is installed, its thread included).
// The share printed is for a message every 2 s, a busy channel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "audio/recording_decoder.h"
#include "audio/wave_read.h"
#include "config/settings.h"
#include "modem/crc16.h"
#include "outlets/event_hub.h"
#include "outlets/events_file.h"
#include "outlets/message_json.h"
#include "outlets/mqtt_outlet.h"
#include "outlets/station_events.h"
#include "../tests/outlets/free_port.h"

namespace {

using namespace veltrin;
using namespace std::chrono_literals;

double chainCpuPerAudioSecond = 0.0;

struct NoSink : MessageSink {
    void dispatchReceivedMessage(ReceivedMessage) override {}
};

double processCpuSeconds()
{
    return cpuSeconds();
}

void receiveChain(benchmark::State& state)
{
    const std::string path = std::string(VELTRIN_TEST_DATA) + "/known_text_s4_48k.wav";
    TWaveRead reader;
    if (reader.Open(path) != 0 || reader.blockAlign() == 0) {
        state.SkipWithError("recording not readable");
        return;
    }
    const double seconds = static_cast<double>(reader.totalDataBytes()) / reader.blockAlign() / reader.sampleRate();
    Settings settings;
    applyRecordingOptions(RecordingOptions{}, settings);
    NoSink sink;
    RecordingDecoder decoder(settings);
    decoder.setOutlets(&sink);
    const double cpu0 = processCpuSeconds();
    for (auto _ : state)
        decoder.decode(path);
    const double cpu = processCpuSeconds() - cpu0;
    chainCpuPerAudioSecond = cpu / (seconds * static_cast<double>(state.iterations()));
    state.counters["cpu_ms_per_audio_s"] = chainCpuPerAudioSecond * 1000.0;
}

// A broker on a free port of 127.0.0.1 for the run, when installed.
class LocalBroker {
public:
    LocalBroker()
    {
        if (::access("/usr/sbin/mosquitto", X_OK) != 0)
            return;
        port_ = test::freePort();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string port = std::to_string(port_);
            ::execl("/usr/sbin/mosquitto", "mosquitto", "-p", port.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(300ms);
    }
    ~LocalBroker()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return pid_ > 0 ? port_ : 0; }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

ReceivedMessage sampleMessage()
{
    ReceivedMessage m;
    const std::string text = "Typical text of a pager message, some forty to eighty bytes long.";
    std::memcpy(m.body.data(), text.data(), text.size());
    m.header.type = 5;
    m.header.length = static_cast<std::uint8_t>(text.size());
    m.header.bodyCrc = crc16(m.body.data(), text.size());
    m.header.sender = 4660;
    m.speed = 4;
    m.symbolCount = 420;
    return m;
}

void messageEvents(benchmark::State& state)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("veltrin-bench-events-" + std::to_string(::getpid()) + ".jsonl")).string();
    LocalBroker broker;
    EventHub hub;
    EventsFile events(file, {});
    events.open();
    hub.addSink(&events);
    MqttOptions options;
    options.port = broker.port();
    options.topicPrefix = "bench/";
    MqttOutlet mqtt(options, {});
    if (broker.port() != 0) {
        hub.addSink(&mqtt);
        mqtt.start();
        while (!mqtt.connected())
            std::this_thread::sleep_for(10ms);
    }
    const ReceivedMessage m = sampleMessage();
    // Until MQTT has sent the first n, so its thread's CPU is counted and its
    // queue is empty again. Bursts of 100 keep the queue below its limit, as
    // a station hears a message every few seconds, not thousands a second.
    auto drained = [&](std::uint64_t n) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (broker.port() != 0 && mqtt.sent() + mqtt.dropped() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    };
    const std::uint64_t half = static_cast<std::uint64_t>(state.max_iterations) / 2;
    std::uint64_t done = 0;
    std::uint64_t rssHalf = 0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        MessageRecord r = buildMessageRecord(m, true, false);
        r.files = {"VeltrinData/260301/MESSAGES.TXT/260301-100000-REC-OK-1234-0000-01-0.TXT"};
        hub.publish("message", messageEventJson(r));
        if (++done % 100 == 0)
            drained(done);
        if (done == half)
            rssHalf = residentBytes();
    }
    drained(done);
    const double cpuPerEvent = (processCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
    // The second half against the first: a leak grows, a queue that was
    // full once does not.
    const double rssGrowthKb = (static_cast<double>(residentBytes()) - static_cast<double>(rssHalf)) / 1024.0;
    mqtt.stop();
    hub.removeSink(&mqtt);
    hub.removeSink(&events);
    std::filesystem::remove(file);
    state.counters["mqtt"] = broker.port() != 0 ? 1 : 0;
    state.counters["mqtt_dropped"] = static_cast<double>(mqtt.dropped());
    state.counters["rss_mb"] = static_cast<double>(residentBytes()) / 1048576.0;
    state.counters["rss_half_mb"] = static_cast<double>(rssHalf) / 1048576.0;
    state.counters["cpu_us_per_event"] = cpuPerEvent * 1e6;
    state.counters["rss_growth_2nd_half_kb"] = rssGrowthKb;
    if (chainCpuPerAudioSecond > 0.0)
        state.counters["share_pct_1msg_per_2s"] = cpuPerEvent / (2.0 * chainCpuPerAudioSecond) * 100.0;
}

BENCHMARK(receiveChain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(messageEvents)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100000);

}  // namespace
