// How far off a transmitter may be before each decoding mode loses it: the
// share of messages that arrive complete while the transmitter is mistuned
// (Hz above its nominal tones) or the recording's clock runs fast (ppm),
// each mode at a fixed SNR 2 dB above its own 50 % point of
// bench_sensitivity. Prints a table per speed and the offset and clock error
// where the share first drops below one half (interpolated; "beyond" when it
// never does). Not a timing benchmark. VELTRIN_SENS_TRIALS sets the trials
// per point (default 20).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "trials.h"

namespace {

using namespace veltrin;
using bench::Impairment;
using bench::TrialDecoders;

// 50 % points of bench_sensitivity (20 trials per point), standard and enhanced.
double halfPointDb(int speed, int mode)
{
    switch (speed) {
    case 1: return mode ? -25.0 : -19.4;
    case 4: return mode ? -18.9 : -15.8;
    case 16: return mode ? -13.5 : -10.4;
    default: return mode ? -10.3 : -7.3;
    }
}

// Where the share first falls below one half, walking up from the first value.
double dropPoint(const std::vector<double>& at, const std::vector<double>& share)
{
    for (std::size_t i = 1; i < at.size(); ++i)
        if (share[i - 1] >= 0.5 && share[i] < 0.5)
            return at[i - 1] + (at[i] - at[i - 1]) * (share[i - 1] - 0.5) / (share[i - 1] - share[i]);
    return NAN;
}

void printDrop(const char* what, const char* unit, double v)
{
    if (std::isnan(v))
        std::printf("   %s: beyond the sweep\n", what);
    else
        std::printf("   %s: %.1f %s\n", what, v, unit);
}

// One sweep: every value for both modes, each at its own SNR.
void sweep(int speed, const char* name, const char* unit, const std::vector<double>& values, bool clock,
           benchmark::State& state)
{
    const int trials = bench::trialsPerPoint();
    TrialDecoders decoders;
    std::vector<double> share[TrialDecoders::kModes];
    std::printf("speed %2d, %s (%s), %d trials per point, SNR %.1f / %.1f dB\n   %8s | standard | enhanced\n", speed,
                name, unit, trials, halfPointDb(speed, 0) + 2.0, halfPointDb(speed, 1) + 2.0, unit);
    for (std::size_t i = 0; i < values.size(); ++i) {
        int complete[TrialDecoders::kModes] = {};
        for (int m = 0; m < TrialDecoders::kModes; ++m) {
            Impairment how;
            how.snrDb = halfPointDb(speed, m) + 2.0;
            (clock ? how.clockPpm : how.freqOffsetHz) = values[i];
            decoders.outcome[m].clear();
            for (int t = 0; t < trials; ++t)
                decoders.run(speed, how, i * 1000 + static_cast<std::uint64_t>(t), 1u << m);
            complete[m] = decoders.outcome[m].complete;
            share[m].push_back(static_cast<double>(complete[m]) / trials);
        }
        std::printf("   %8.1f | %8d | %8d\n", values[i], complete[0], complete[1]);
    }
    const double stdDrop = dropPoint(values, share[0]);
    const double enhDrop = dropPoint(values, share[1]);
    printDrop("standard below 50 %", unit, stdDrop);
    printDrop("enhanced below 50 %", unit, enhDrop);
    std::fflush(stdout);
    state.counters[std::string(clock ? "ppm" : "hz") + "_std"] = stdDrop;
    state.counters[std::string(clock ? "ppm" : "hz") + "_enh"] = enhDrop;
}

void BM_Tolerance(benchmark::State& state)
{
    const int speed = static_cast<int>(state.range(0));
    const double spacing = toneSpacingHz(speed);
    // Mistuning in tone spacings, then in Hz up to past the search band.
    std::vector<double> hz;
    for (double f : {0.0, 0.125, 0.25, 0.5, 1.0, 2.0, 3.0, 4.0})
        hz.push_back(f * spacing);
    for (double f : {20.0, 30.0, 45.0, 60.0, 90.0, 120.0, 150.0, 200.0, 250.0, 300.0})
        if (f > hz.back())
            hz.push_back(f);
    const std::vector<double> ppm = {0.0, 100.0, 300.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0};
    for (auto _ : state) {
        sweep(speed, "transmitter frequency offset", "Hz", hz, false, state);
        sweep(speed, "sampling-rate error", "ppm", ppm, true, state);
    }
}

BENCHMARK(BM_Tolerance)->Arg(32)->Arg(16)->Arg(4)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
