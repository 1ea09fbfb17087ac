// A long soak of the receive chain in band noise: white noise, static
// crashes, carriers that come, go and drift, and fading, at 48000 Hz through
// the capture FIFO, the sample chain (both decimators and the resampler) and
// the four decoders, as fast as the machine allows. Every message that comes
// out is a false decode; the run prints them per 24 hours (those with a
// valid header CRC and those whose body CRC also holds counted apart), the
// resident memory after the first minute and at the end, and the CPU time
// per hour of audio, without and with making the noise.
//
// VELTRIN_SOAK_HOURS sets the hours of audio (default 24), VELTRIN_SOAK_WHITE=1
// leaves white noise alone; the argument is
// the decoding mode (0 standard, 1 enhanced). Figures only: nothing here
// fails on a slow machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "audio/receive_chain.h"
#include "config/app_state.h"
#include "config/settings.h"
#include "messages/dispatcher.h"
#include "modem/band_noise.h"

namespace {

using namespace veltrin;

constexpr double kRate = 48000.0;
constexpr int kFrames = SampleChain::kFramesPerBuffer;

struct FalseDecodes : MessageSink {
    long messages = 0;
    long withHeader = 0;   // a header whose CRC held
    long bodyCrcOk = 0;    // and a body that matches its CRC
    void dispatchReceivedMessage(ReceivedMessage m) override
    {
        ++messages;
        const bool headless = messageKind(m.header) == MessageKind::Headless;
        char first[2 * 12 + 1];
        for (int i = 0; i < 12; ++i)
            std::snprintf(first + 2 * i, 3, "%02X", m.body[static_cast<std::size_t>(i)]);
        std::fprintf(stderr,
                     "soak: false message, speed %d, %s, type %d, %u > %u, %d body bytes, %d faults, body %s...\n",
                     m.speed, headless ? "no header" : "header CRC right", m.header.type, m.header.sender,
                     m.header.recipient, m.header.length, m.faultCount, first);
        if (headless)
            return;
        ++withHeader;
        if (verifyBodyCrc(m.header, m.body, m.faultCount) <= 0)
            ++bodyCrcOk;
    }
};

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double soakHours()
{
    const char* env = std::getenv("VELTRIN_SOAK_HOURS");
    const double h = env ? std::atof(env) : 24.0;
    return h > 0 ? h : 24.0;
}

void BM_Soak(benchmark::State& state)
{
    const int enhanced = static_cast<int>(state.range(0));
    const double hours = soakHours();
    const auto buffers = static_cast<long long>(std::ceil(hours * 3600.0 * kRate / kFrames));

    Settings settings;
    settings.enhancedDecoder = enhanced;
    AppState appState;
    appState.captureDeviceOpen = true;  // the live path: FIFO, decimators, resampler
    ReceiveChain receive(settings, appState);
    FalseDecodes sink;
    DecoderLinks links;
    links.sink = &sink;
    receive.setupFirstDecimator();
    receive.setDecoderLinks(links);
    receive.sampleChain().setupReceiveChain(1700.0);

    // A noisy evening on the band: noise at a tenth of full scale after the
    // receiver's gain, a crash every ten seconds, three carriers, deep slow
    // fading of the carriers.
    BandConditions band;
    band.crashesPerMinute = 6.0;
    band.crashPeak = 25000.0;
    band.carriers = 3;
    band.carrierAmplitude = 1500.0;
    band.fadePeriodS = 20.0;
    band.fadeDepthDb = 25.0;
    if (const char* white = std::getenv("VELTRIN_SOAK_WHITE"); white && *white == '1')
        band = BandConditions{};  // white noise only, for comparison
    BandNoise noise(band, 1000.0, kRate, 20261213);

    std::vector<double> block(kFrames);
    std::vector<std::int16_t> pcm(kFrames);
    long clipped = 0;
    long rssAfterMinuteKb = -1, rssMaxAfterMinuteKb = 0;
    double noiseCpu = 0.0;
    const long long buffersPerMinute = static_cast<long long>(60.0 * kRate / kFrames);
    const long long buffersPerHour = 60 * buffersPerMinute;

    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        for (long long b = 0; b < buffers; ++b) {
            const double g0 = threadCpuSeconds();
            std::fill(block.begin(), block.end(), 0.0);
            noise.add(block.data(), block.size());
            for (int i = 0; i < kFrames; ++i) {
                const double v = std::floor(block[static_cast<std::size_t>(i)] + 0.5);
                const double c = std::clamp(v, -32768.0, 32767.0);
                clipped += c != v;
                pcm[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(c);
            }
            noiseCpu += threadCpuSeconds() - g0;
            receive.fifo().Put(pcm.data());
            receive.sampleChain().processAudioBlocks();
            if (b == buffersPerMinute)
                rssAfterMinuteKb = statusKb("VmRSS");
            if (b > buffersPerMinute && b % 256 == 0)
                rssMaxAfterMinuteKb = std::max(rssMaxAfterMinuteKb, statusKb("VmRSS"));
            if ((b + 1) % buffersPerHour == 0)
                std::fprintf(stderr, "soak: %s, %lld h done, %ld false messages, RSS %ld kB\n",
                             enhanced ? "enhanced" : "standard", (b + 1) / buffersPerHour, sink.messages,
                             statusKb("VmRSS"));
        }
        const double cpu = processCpuSeconds() - cpu0;
        const double audioHours = static_cast<double>(buffers) * kFrames / kRate / 3600.0;
        const double per24 = 24.0 / audioHours;
        std::printf("\nsoak, %s decoding: %.2f h of band noise (%llu crashes, %ld samples clipped)\n",
                    enhanced ? "enhanced" : "standard", audioHours,
                    static_cast<unsigned long long>(noise.crashesSoFar()), clipped);
        std::printf("  false messages: %ld (%.2f per 24 h); with a valid header CRC: %ld (%.2f per 24 h); "
                    "body CRC also right: %ld\n",
                    sink.messages, sink.messages * per24, sink.withHeader, sink.withHeader * per24, sink.bodyCrcOk);
        std::printf("  resident memory: %ld kB after the first minute, at most %ld kB after it, %ld kB at the end; "
                    "peak %ld kB\n",
                    rssAfterMinuteKb, rssMaxAfterMinuteKb, statusKb("VmRSS"), statusKb("VmHWM"));
        std::printf("  CPU per hour of audio: %.1f s for the receive chain, %.1f s with making the noise "
                    "(%.0f times real time)\n",
                    (cpu - noiseCpu) / audioHours, cpu / audioHours, audioHours * 3600.0 / (cpu - noiseCpu));
        state.counters["hours"] = audioHours;
        state.counters["false_per_24h"] = sink.messages * per24;
        state.counters["valid_header_per_24h"] = sink.withHeader * per24;
        state.counters["peak_rss_kB"] = static_cast<double>(statusKb("VmHWM"));
        state.counters["chain_cpu_s_per_h"] = (cpu - noiseCpu) / audioHours;
    }
}
BENCHMARK(BM_Soak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
