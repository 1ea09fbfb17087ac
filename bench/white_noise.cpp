// False messages from white noise: hours of it through the station's four
// decoders (as the receive chain sets them up at 1700 Hz), once per decoding
// mode. Counts the headers that come out (each one passed the header CRC, so
// any is a false message) and the data blocks without a header. Not a
// timing benchmark: the figures are the counters. VELTRIN_NOISE_HOURS sets
// the length (default 1 hour).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/receive_chain.h"
#include "config/app_state.h"
#include "config/settings.h"
#include "modem/msg_header.h"
#include "modem/signal_rng.h"

namespace {

struct Count : veltrin::MessageSink {
    long headers = 0;
    long headless = 0;
    void dispatchReceivedMessage(veltrin::ReceivedMessage m) override
    {
        if (m.header.type == 0) {
            ++headless;
            return;
        }
        ++headers;
        std::printf("   header from noise: speed %d, type %d, sender %d\n", m.speed, m.header.type, m.header.sender);
    }
};

double noiseHours()
{
    const char* env = std::getenv("VELTRIN_NOISE_HOURS");
    const double h = env ? std::atof(env) : 0.0;
    return h > 0.0 ? h : 1.0;
}

void BM_WhiteNoise(benchmark::State& state)
{
    const int enhanced = static_cast<int>(state.range(0));
    const double hours = noiseHours();
    veltrin::Settings settings;
    settings.enhancedDecoder = enhanced;
    veltrin::AppState appState;
    veltrin::ReceiveChain receive(settings, appState);
    Count count;
    veltrin::DecoderLinks links;
    links.sink = &count;
    receive.setDecoderLinks(links);
    receive.sampleChain().setupReceiveChain(1700.0);
    veltrin::SampleChain& chain = receive.sampleChain();
    veltrin::SignalRng rng(0x40153 + static_cast<std::uint64_t>(enhanced));
    const long samples = static_cast<long>(hours * 3600.0 * 12000.0);
    for (auto _ : state)
        for (long i = 0; i < samples; ++i)
            chain.fanOutSample(static_cast<float>(2000.0 * rng.gaussian()));
    std::printf("%s, %.2f hours of white noise: %ld headers, %ld data blocks without a header\n",
                enhanced ? "enhanced" : "standard", hours, count.headers, count.headless);
    std::fflush(stdout);
    state.counters["hours"] = hours;
    state.counters["headers"] = static_cast<double>(count.headers);
    state.counters["headless"] = static_cast<double>(count.headless);
}

// Argument: 0 standard decoding, 1 enhanced.
BENCHMARK(BM_WhiteNoise)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
