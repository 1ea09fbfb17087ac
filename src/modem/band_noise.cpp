/*
 * Adds simulated band disturbances to a buffer of audio samples in place: white Gaussian noise,
 * interfering carriers that switch on and off at random, drift within the band and fade, and
 * decaying static crashes. Fading derives a slowly varying gain from two rotating phasors with
 * unrelated periods, and each carrier owns one. BandNoise keeps separate random generators for the
 * noise, each carrier and the crashes. All counters carry over between calls to add, so a signal
 * can be processed in blocks of any size.
 */
#include "modem/band_noise.h"

#include <algorithm>
#include <cmath>

namespace veltrin {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Fading is slow: one gain serves this many samples.
constexpr int kSamplesPerGain = 32;
// A carrier's frequency is moved by its drift in steps this long.
constexpr double kDriftStepS = 0.01;
// Mean lengths in seconds of a carrier's on and off periods, drawn as exponential waits.
constexpr double kCarrierOnMeanS = 120.0;
constexpr double kCarrierOffMeanS = 60.0;
constexpr double kMaxDriftHzPerS = 1.0;
// Each crash lasts between 3 and 60 ms.
constexpr double kCrashMinS = 0.003;
constexpr double kCrashMaxS = 0.060;

std::complex<double> unitPhasor(double radians)
{
    return {std::cos(radians), std::sin(radians)};
}

}  // namespace

Fading::Fading(double periodS, double depthDb, double sampleRate, std::uint64_t seed)
{
    // The negated comparisons also catch NaN. Any unusable parameter leaves fading off, and next
    // then always returns 1.
    if (!(periodS > 0.0) || !(sampleRate > 0.0) || !(depthDb > 0.0))
        return;
    on_ = true;
    depthDb_ = depthDb;
    SignalRng rng(seed);
    a_ = unitPhasor(kTwoPi * rng.uniform());
    b_ = unitPhasor(kTwoPi * rng.uniform());
    // Per-gain phase step of 2π·32/(period·rate), so a_ turns once per period. At a 10 s period
    // and 48000 Hz that is 15000 gains per turn. b_'s period is 1.618034 times longer, so the two
    // do not fall back into step at each period.
    stepA_ = unitPhasor(kTwoPi * kSamplesPerGain / (periodS * sampleRate));
    stepB_ = unitPhasor(kTwoPi * kSamplesPerGain / (periodS * 1.618034 * sampleRate));
}

double Fading::next()
{
    if (!on_)
        return 1.0;
    // The gain changes only once every kSamplesPerGain calls; the calls in between return the
    // stored value.
    if (untilNextGain_-- == 0) {
        untilNextGain_ = kSamplesPerGain - 1;
        // Back to unit length each time: rounding would otherwise grow over
        // a day of samples.
        a_ *= stepA_;
        a_ /= std::abs(a_);
        b_ *= stepB_;
        b_ /= std::abs(b_);
        // Depth 0 gives gain 1; depth 1 gives −depthDb dB. Example: depthDb 20 at depth 0.5 gives
        // 10^−0.5 ≈ 0.316.
        const double depth = 0.5 + 0.25 * a_.real() + 0.25 * b_.real();  // 0..1
        gain_ = std::pow(10.0, -depthDb_ * depth / 20.0);
    }
    return gain_;
}

void applyFading(Fading& fading, double* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        samples[i] *= fading.next();
}

// A negative sigma becomes 0 (no white noise), and a non-positive sample rate becomes 48000.
BandNoise::BandNoise(const BandConditions& band, double sigma, double sampleRate, std::uint64_t seed)
    : band_(band),
      sigma_(std::max(0.0, sigma)),
      rate_(sampleRate > 0.0 ? sampleRate : 48000.0),
      noiseRng_(seed),
      crashRng_(seed ^ 0x5DEECE66Dull)
{
    // Band edges are clipped to 0..rate/2, and the high edge is kept at or above the low edge.
    band_.lowHz = std::clamp(band_.lowHz, 0.0, rate_ / 2);
    band_.highHz = std::clamp(band_.highHz, band_.lowHz, rate_ / 2);
    for (int i = 0; i < std::max(0, band_.carriers); ++i) {
        // Each carrier gets its own seed; the fading takes the complement so its stream differs
        // from the carrier's.
        const std::uint64_t carrierSeed = seed + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1);
        Carrier c{.rng = SignalRng(carrierSeed),
                  .fading = Fading(band_.fadePeriodS, band_.fadeDepthDb, rate_, ~carrierSeed)};
        // Two in three start on the air; the rest come later.
        c.on = c.rng.below(3) != 0;
        c.left = exponentialSamples(c.rng, c.on ? kCarrierOnMeanS : kCarrierOffMeanS);
        if (c.on)
            retune(c);
        carriers_.push_back(c);
    }
    if (band_.crashesPerMinute > 0.0)
        toNextCrash_ = exponentialSamples(crashRng_, 60.0 / band_.crashesPerMinute);
}

std::uint64_t BandNoise::exponentialSamples(SignalRng& rng, double meanSeconds) const
{
    // Exponential draw of −ln(u)·mean·rate samples, capped at 1e15, plus 1 so it is never 0.
    // Example: mean 120 s at 48000 Hz with u = e^−1 gives 5760001.
    const double samples = -std::log(rng.uniform()) * meanSeconds * rate_;
    return static_cast<std::uint64_t>(std::min(samples, 1e15)) + 1;
}

void BandNoise::retune(Carrier& c)
{
    // A new frequency uniform within the band and a drift between −1 and +1 Hz/s at each
    // switch-on.
    c.hz = band_.lowHz + (band_.highHz - band_.lowHz) * c.rng.uniform();
    c.driftHzPerS = kMaxDriftHzPerS * (2.0 * c.rng.uniform() - 1.0);
    c.step = unitPhasor(kTwoPi * c.hz / rate_);
}

void BandNoise::switchCarrier(Carrier& c)
{
    c.on = !c.on;
    c.left = exponentialSamples(c.rng, c.on ? kCarrierOnMeanS : kCarrierOffMeanS);
    if (c.on)
        retune(c);
}

void BandNoise::add(double* samples, std::size_t count)
{
    if (sigma_ > 0.0)
        for (std::size_t i = 0; i < count; ++i)
            samples[i] += sigma_ * noiseRng_.gaussian();
    for (Carrier& c : carriers_)
        addCarrier(c, samples, count);
    if (band_.crashesPerMinute > 0.0)
        addCrashes(samples, count);
}

void BandNoise::addCarrier(Carrier& c, double* samples, std::size_t count)
{
    // Samples between drift steps: 480 at 48000 Hz, and at least 1.
    const auto driftStep = static_cast<std::uint64_t>(std::max(1.0, kDriftStepS * rate_));
    for (std::size_t i = 0; i < count;) {
        if (c.left == 0)
            switchCarrier(c);
        if (c.untilDrift == 0)
            c.untilDrift = driftStep;
        // Each chunk runs to the next switch, the next drift step or the buffer end, so switches
        // and drift land on exact samples across calls.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({c.left, c.untilDrift, count - i}));
        if (c.on)
            for (std::size_t k = 0; k < n; ++k) {
                c.phasor *= c.step;
                // The phasor's imaginary part is the sine wave. Fading advances only while the
                // carrier is on, so its fade pauses while the carrier is off.
                samples[i + k] += band_.carrierAmplitude * c.fading.next() * c.phasor.imag();
            }
        c.left -= n;
        c.untilDrift -= n;
        i += n;
        if (c.untilDrift == 0 && c.on) {
            // Drift, turning back at the edges of the band; and the phasor
            // back to unit length, which rounding would otherwise change.
            c.phasor /= std::abs(c.phasor);
            // Per step the frequency moves by drift × driftStep/rate Hz; for 1 Hz/s at 480 of
            // 48000 samples, that is 0.01 Hz.
            c.hz += c.driftHzPerS * static_cast<double>(driftStep) / rate_;
            if (c.hz < band_.lowHz || c.hz > band_.highHz) {
                c.driftHzPerS = -c.driftHzPerS;
                c.hz = std::clamp(c.hz, band_.lowHz, band_.highHz);
            }
            c.step = unitPhasor(kTwoPi * c.hz / rate_);
        }
    }
}

void BandNoise::addCrashes(double* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count;) {
        if (crashLeft_ == 0) {
            // Quiet samples are used up first; if no crash falls due within the buffer, the
            // remaining wait carries to the next call.
            const std::size_t quiet = static_cast<std::size_t>(std::min<std::uint64_t>(toNextCrash_, count - i));
            toNextCrash_ -= quiet;
            i += quiet;
            if (toNextCrash_ > 0)
                continue;
            // A crash: a burst of noise that starts at full strength and
            // dies away within a few tens of milliseconds.
            const double seconds = kCrashMinS + (kCrashMaxS - kCrashMinS) * crashRng_.uniform();
            // Crash length in samples; 0.01 s at 48000 Hz gives 481. The decay exp(−4/length)
            // brings the level to e^−4 ≈ 1.8% of its start by the end.
            crashLeft_ = static_cast<std::uint64_t>(seconds * rate_) + 1;
            // The starting level lies between 20% and 100% of crashPeak.
            crashLevel_ = band_.crashPeak * (0.2 + 0.8 * crashRng_.uniform());
            crashDecay_ = std::exp(-4.0 / static_cast<double>(crashLeft_));
            // The wait is counted down only while no crash runs, so the gap starts after this
            // crash ends.
            toNextCrash_ = exponentialSamples(crashRng_, 60.0 / band_.crashesPerMinute);
            ++crashes_;
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(crashLeft_, count - i));
        for (std::size_t k = 0; k < n; ++k) {
            // The Gaussian is clipped to ±3 and divided by 3, so each added sample stays within
            // ±crashLevel_.
            samples[i + k] += crashLevel_ * std::clamp(crashRng_.gaussian(), -3.0, 3.0) / 3.0;
            crashLevel_ *= crashDecay_;
        }
        crashLeft_ -= n;
        i += n;
    }
}

}  // namespace veltrin
