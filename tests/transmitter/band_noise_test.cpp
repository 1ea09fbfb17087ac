// The band noise generator: streams that do not depend on how they are cut
// into blocks, crashes at the asked rate, carriers inside their band, and
// fading between full strength and its depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modem/band_noise.h"
#include "modem/fft.h"

namespace veltrin {
namespace {

// At this rate one minute is 60 * 12000 = 720000 samples.
constexpr double kRate = 12000.0;

// Fading, crashes and carriers all on, so block-size independence is checked for every effect
// together.
BandConditions everything()
{
    BandConditions band;
    band.fadePeriodS = 3.0;
    band.crashesPerMinute = 120.0;
    band.carriers = 3;
    return band;
}

// Noise is added into a zeroed buffer in chunks of "block" samples, with a shorter last chunk: for
// example a count of 10 with blocks of 7 gives chunks of 7 and 3.
std::vector<double> generate(const BandConditions& band, double sigma, std::size_t count, std::size_t block,
                             std::uint64_t seed = 99)
{
    BandNoise noise(band, sigma, kRate, seed);
    std::vector<double> out(count, 0.0);
    for (std::size_t at = 0; at < count; at += block)
        noise.add(out.data() + at, std::min(block, count - at));
    return out;
}

TEST(BandNoise, SameSeedGivesTheSameSamplesWhateverTheBlockSize)
{
    // Five minutes is 3,600,000 samples.
    const std::size_t n = 5 * 60 * static_cast<std::size_t>(kRate);  // long enough for carriers to switch
    const std::vector<double> whole = generate(everything(), 500.0, n, n);
    for (std::size_t block : {1u, 7u, 8192u}) {
        const std::vector<double> cut = generate(everything(), 500.0, n, block);
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(cut[i] - whole[i]));
        EXPECT_LT(worst, 1e-6) << "blocks of " << block;
    }
    // A different seed (100 instead of 99) must give a different stream.
    EXPECT_NE(generate(everything(), 500.0, n, n, 100), whole);
}

TEST(BandNoise, CrashesComeAtTheAskedRateAndStayWithinTheirPeak)
{
    BandConditions band;
    band.crashesPerMinute = 60.0;
    band.crashPeak = 10000.0;
    // With sigma 0 only crashes contribute; the buffer is zeroed before each minute, so the peak
    // comes from crash samples alone.
    BandNoise noise(band, 0.0, kRate, 5);
    std::vector<double> minute(static_cast<std::size_t>(60 * kRate), 0.0);
    double peak = 0.0;
    for (int m = 0; m < 20; ++m) {
        std::fill(minute.begin(), minute.end(), 0.0);
        noise.add(minute.data(), minute.size());
        for (double x : minute)
            peak = std::max(peak, std::abs(x));
    }
    // 1200 expected: a Poisson count stays within five deviations.
    EXPECT_NEAR(static_cast<double>(noise.crashesSoFar()), 1200.0, 5 * std::sqrt(1200.0));
    EXPECT_LE(peak, band.crashPeak);
    // The peak must also exceed half of crashPeak, so crashes actually come close to their limit.
    EXPECT_GT(peak, 0.5 * band.crashPeak);
}

TEST(BandNoise, CarriersStayInTheirBand)
{
    BandConditions band;
    band.carriers = 4;
    band.carrierAmplitude = 1000.0;
    band.lowHz = 1000.0;
    band.highHz = 1500.0;
    constexpr int n = 8192;
    // Ten minutes of noise; spectra are taken from every tenth window of 8192 samples.
    const std::vector<double> x = generate(band, 0.0, 10 * 60 * static_cast<std::size_t>(kRate), n);
    // Power inside and outside the band, from Hann-windowed spectra.
    double inside = 0.0, outside = 0.0;
    std::vector<float> re(n), im(n);
    for (std::size_t start = 0; start + n <= x.size(); start += 10 * n) {
        for (int i = 0; i < n; ++i) {
            // The Hann window 0.5 - 0.5 cos(2 pi i / n) reduces spectral leakage; the constant is
            // 2 pi.
            re[i] = static_cast<float>(x[start + i] * (0.5 - 0.5 * std::cos(6.283185307179586 * i / n)));
            im[i] = 0.0f;
        }
        Fft(re.data(), im.data(), n);
        for (int k = 1; k < n / 2; ++k) {
            // Bin k is k * 12000 / 8192, about 1.465 Hz, times k; the band 1000-1500 Hz is widened
            // by 20 Hz on each side for window spread, and power outside must stay below 1% of the
            // power inside.
            const double hz = k * kRate / n;
            (hz > 980.0 && hz < 1520.0 ? inside : outside) += double(re[k]) * re[k] + double(im[k]) * im[k];
        }
    }
    EXPECT_GT(inside, 0.0);
    EXPECT_LT(outside, 0.01 * inside);
}

TEST(BandNoise, FadingSwingsBetweenFullStrengthAndItsDepth)
{
    // A 20 dB depth is an amplitude of 10^(-20/20) = 0.1, so the lowest gain over one minute must
    // reach between 0.1 and 0.2, and the highest between 0.8 and 1.0.
    Fading fading(2.0, 20.0, kRate, 3);
    double lo = 1.0, hi = 0.0;
    for (int i = 0; i < 60 * static_cast<int>(kRate); ++i) {
        const double g = fading.next();
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(hi, 0.8);
    EXPECT_GE(lo, 0.1 - 1e-12);  // 20 dB
    EXPECT_LT(lo, 0.2);
    // A first argument of 0 gives a gain of exactly 1.0.
    Fading none(0.0, 20.0, kRate, 3);
    EXPECT_EQ(none.next(), 1.0);
}

}  // namespace
}  // namespace veltrin
