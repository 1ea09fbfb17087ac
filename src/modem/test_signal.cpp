/*
 * Builds test signals in 16-bit sample units. makeTestSignal picks the rate, derives the noise
 * sigma from the SNR (or lowers the amplitude when that sigma would be too large), then lays out
 * the lead silence, each encoded part with gaps between them, and the trailing silence. Fading,
 * white noise and band noise are applied in that order. The SNR conversions both rest on
 * bandShare, and toPcm16 rounds and limits the finished samples.
 */
#include "modem/test_signal.h"

#include <cmath>

#include "modem/signal_rng.h"

namespace veltrin {

namespace {
double bandShare(double sampleRate) { return kSnrBandwidthHz / (sampleRate / 2.0); }
}  // namespace

double noiseSigmaForSnr(double amplitude, double snrDb, double sampleRate)
{
    const double signalPower = amplitude * amplitude / 2.0;
    const double noiseInBand = signalPower / std::pow(10.0, snrDb / 10.0);
    // Worked case: amplitude 8000 at 10 dB and 48000 Hz gives signal power 32e6 and in-band noise
    // 3.2e6, so sigma = sqrt(3.2e6 / 0.104) ≈ 5543.
    return std::sqrt(noiseInBand / bandShare(sampleRate));
}

double amplitudeForSnr(double noiseSigma, double snrDb, double sampleRate)
{
    const double noiseInBand = noiseSigma * noiseSigma * bandShare(sampleRate);
    // Inverse of noiseSigmaForSnr: sigma 4000 at 10 dB and 48000 Hz gives in-band noise ≈ 1.667e6,
    // so amplitude = sqrt(2 · 1.667e6 · 10) ≈ 5774.
    return std::sqrt(2.0 * noiseInBand * std::pow(10.0, snrDb / 10.0));
}

void addWhiteNoise(std::vector<double>& samples, double sigma, std::uint64_t seed)
{
    SignalRng rng(seed);
    for (double& x : samples)
        x += sigma * rng.gaussian();
}

std::vector<std::int16_t> toPcm16(const std::vector<double>& samples, std::size_t* clipped)
{
    std::vector<std::int16_t> out(samples.size());
    std::size_t limited = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
        double v = std::floor(samples[i] + 0.5);
        if (v > 32767.0) {
            v = 32767.0;
            ++limited;
        } else if (v < -32768.0) {
            v = -32768.0;
            ++limited;
        }
        out[i] = static_cast<std::int16_t>(v);
    }
    if (clipped)
        *clipped = limited;
    return out;
}

TestSignal makeTestSignal(const std::vector<SignalPart>& parts, const TestSignalSettings& settings)
{
    TestSignal signal;
    // The modulator, the silences and every noise source all run at this rate.
    const double rate = settings.realRate > 0.0 ? settings.realRate : settings.nominalRate;
    // Written as a negated range test so that a NaN rate is rejected too.
    if (!(rate >= 8000.0 && rate <= 192000.0)) {
        signal.error = "sample rate out of range";
        return signal;
    }
    const bool noisy = !std::isnan(settings.snrDb);
    signal.amplitude = settings.amplitude > 0.0 ? settings.amplitude : kDefaultTestAmplitude;
    if (noisy) {
        signal.noiseSigma = noiseSigmaForSnr(signal.amplitude, settings.snrDb, rate);
        // Only when the caller left the amplitude at 0: the sigma is capped and the amplitude
        // lowered to keep the SNR, e.g. 10 dB at 48000 Hz turns sigma 5543 into 4000 and amplitude
        // 8000 into about 5774.
        if (settings.amplitude <= 0.0 && signal.noiseSigma > kMaxTestNoiseSigma) {
            signal.noiseSigma = kMaxTestNoiseSigma;
            signal.amplitude = amplitudeForSnr(kMaxTestNoiseSigma, settings.snrDb, rate);
        }
    }

    auto silence = [&](double seconds) {
        // Negative durations add nothing; 0.37 s at 48000 Hz adds 17760 samples.
        const long long n = std::llround(std::max(0.0, seconds) * rate);
        signal.samples.insert(signal.samples.end(), static_cast<std::size_t>(n), 0.0);
    };
    silence(settings.leadS);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SignalPart& part = parts[i];
        if (!isValidSpeed(part.modulator.speed)) {
            // A bad part discards everything made so far, so the error is all the result holds.
            signal = TestSignal{};
            signal.error = "speed must be 1, 4, 16 or 32";
            return signal;
        }
        std::vector<std::uint8_t> symbols;
        if (!part.rawBlocks.empty()) {
            symbols = encodeBlocks(part.rawBlocks);
        } else {
            std::string error;
            symbols = encodeMessage(part.message, part.faults, &error);
            if (!error.empty()) {
                signal = TestSignal{};
                signal.error = error;
                return signal;
            }
        }
        ModulatorSettings m = part.modulator;
        m.sampleRate = rate;
        m.amplitude = signal.amplitude;
        // The gap goes only between parts; the lead silence comes before the first.
        if (i > 0)
            silence(settings.gapS);
        // Each part start is recorded after its gap, at its first modulated sample.
        signal.partStarts.push_back(signal.samples.size());
        TIfsk16Modulator(m).transmit(symbols, signal.samples);
    }
    silence(settings.trailS);
    // The transmissions fade, the noise does not; crashes and carriers come
    // from elsewhere on the band.
    const BandConditions& band = settings.band;
    if (band.fadePeriodS > 0.0) {
        // Seeds noiseSeed + 1 and + 2 keep the fading and the band noise apart from the white
        // noise, which uses noiseSeed itself.
        Fading fading(band.fadePeriodS, band.fadeDepthDb, rate, settings.noiseSeed + 1);
        applyFading(fading, signal.samples.data(), signal.samples.size());
    }
    if (noisy)
        addWhiteNoise(signal.samples, signal.noiseSigma, settings.noiseSeed);
    if (band.crashesPerMinute > 0.0 || band.carriers > 0)
        BandNoise(band, 0.0, rate, settings.noiseSeed + 2).add(signal.samples.data(), signal.samples.size());
    return signal;
}

}  // namespace veltrin
