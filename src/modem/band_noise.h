#pragma once
// What a shortwave band adds to a signal besides white noise: static
// crashes, carriers that come and go and drift, and fading (QSB). Made in a
// stream, block after block, so that a day of band noise needs no more
// memory than one block; the same seed gives the same samples whatever the
// block sizes.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modem/signal_rng.h"

namespace veltrin {

struct BandConditions {
    double fadePeriodS = 0.0;        // 0: no fading; else the slow period of the fading
    double fadeDepthDb = 20.0;       // deepest fade below the full level
    double crashesPerMinute = 0.0;   // static crashes, at random times
    double crashPeak = 20000.0;      // peak of the strongest crash, 16-bit units
    int carriers = 0;                // carriers on the band at once, at most
    double carrierAmplitude = 2000.0;
    double lowHz = 300.0;            // where carriers appear and drift
    double highHz = 3000.0;

    bool any() const { return fadePeriodS > 0.0 || crashesPerMinute > 0.0 || carriers > 0; }
};

// A slowly wandering gain between 1 and fadeDepthDb below it: two slow
// cosines whose periods do not divide each other, so fades differ in depth
// and spacing as on the air. A gain of 1 throughout when the period is 0.
class Fading {
public:
    Fading(double periodS, double depthDb, double sampleRate, std::uint64_t seed);
    double next();

private:
    bool on_ = false;
    double depthDb_ = 0.0;
    double gain_ = 1.0;
    int untilNextGain_ = 0;
    std::complex<double> a_, stepA_, b_, stepB_;  // stepped once per gain
};

class BandNoise {
public:
    // sigma: white noise (16-bit units), 0 for none.
    BandNoise(const BandConditions& band, double sigma, double sampleRate, std::uint64_t seed);
    // Adds the next `count` samples of band noise to `samples`.
    void add(double* samples, std::size_t count);
    std::uint64_t crashesSoFar() const { return crashes_; }

private:
    struct Carrier {
        SignalRng rng;  // each its own, so block sizes do not change the draws
        bool on = false;
        std::uint64_t left = 0;        // samples until it turns on or off
        std::uint64_t untilDrift = 0;  // samples until its frequency moves
        double hz = 0.0;
        double driftHzPerS = 0.0;
        std::complex<double> phasor{1.0, 0.0}, step{1.0, 0.0};
        Fading fading;
    };
    void addCrashes(double* samples, std::size_t count);
    void addCarrier(Carrier& c, double* samples, std::size_t count);
    void switchCarrier(Carrier& c);
    void retune(Carrier& c);
    std::uint64_t exponentialSamples(SignalRng& rng, double meanSeconds) const;

    BandConditions band_;
    double sigma_;
    double rate_;
    SignalRng noiseRng_;
    SignalRng crashRng_;
    std::vector<Carrier> carriers_;
    std::uint64_t toNextCrash_ = 0;  // samples
    std::uint64_t crashLeft_ = 0;    // samples of the crash under way
    double crashLevel_ = 0.0;
    double crashDecay_ = 1.0;        // per sample
    std::uint64_t crashes_ = 0;
};

// Fades `samples` in place by `fading`, one gain per sample.
void applyFading(Fading& fading, double* samples, std::size_t count);

}  // namespace veltrin
