#include "modem/tone_trellis.h"

#include <algorithm>
#include <cmath>

#include "modem/ifsk16_modulator.h"

namespace veltrin {

namespace {

constexpr int kPositions = ToneTrellis::kPositions;

// Tone move of each value, as the transmitter makes it, looked up in the inner loops.
struct Moves {
    int of[ToneTrellis::kValues];
    Moves()
    {
        for (int v = 0; v < ToneTrellis::kValues; ++v)
            of[v] = toneMove(static_cast<std::uint8_t>(v));
    }
};
const Moves kMoves;

void normalise(double* v)
{
    double s = 0.0;
    for (int p = 0; p < kPositions; ++p)
        s += v[p];
    const double inv = s > 0.0 ? 1.0 / s : 1.0;
    for (int p = 0; p < kPositions; ++p)
        v[p] *= inv;
}

}  // namespace

void ToneTrellis::run(const double (*like)[kPositions], int tones, const int* pinned, bool down,
                      float (*logP)[kValues])
{
    tones = std::clamp(tones, 1, kMaxTones);
    // Position p moved by k (1..17) is p + shift(k) in an array held twice
    // over, so that the inner loops run without a modulo.
    auto shift = [down](int k) { return down ? kPositions - k : k; };
    double twice[2 * kPositions];
    auto hold = [&twice](const double* v) {
        std::copy(v, v + kPositions, twice);
        std::copy(v, v + kPositions, twice + kPositions);
    };

    for (int p = 0; p < kPositions; ++p)
        alpha_[0][p] = like[0][p];
    normalise(alpha_[0]);
    for (int m = 1; m < tones; ++m) {
        const int known = pinned[m - 1];
        hold(alpha_[m - 1]);
        if (known != kUnknown) {
            const int from = shift(kPositions - kMoves.of[known & 15]);
            for (int p = 0; p < kPositions; ++p)
                alpha_[m][p] = like[m][p] * twice[p + from];
        } else {
            double sum = 0.0;
            for (int p = 0; p < kPositions; ++p)
                sum += twice[p];
            // Every position reaches p except p itself and the one next below (moves 0 and 1).
            const int below = shift(kPositions - 1);
            for (int p = 0; p < kPositions; ++p)
                alpha_[m][p] = like[m][p] * (sum - twice[p] - twice[p + below]);
        }
        normalise(alpha_[m]);
    }
    for (int p = 0; p < kPositions; ++p)
        beta_[tones - 1][p] = 1.0;
    for (int m = tones - 1; m >= 1; --m) {
        double sum = 0.0;
        for (int p = 0; p < kPositions; ++p) {
            twice[p] = twice[p + kPositions] = like[m][p] * beta_[m][p];
            sum += twice[p];
        }
        const int known = pinned[m - 1];
        if (known != kUnknown) {
            const int to = shift(kMoves.of[known & 15]);
            for (int p = 0; p < kPositions; ++p)
                beta_[m - 1][p] = twice[p + to];
        } else {
            const int above = shift(1);
            for (int p = 0; p < kPositions; ++p)
                beta_[m - 1][p] = sum - twice[p] - twice[p + above];
        }
        normalise(beta_[m - 1]);
    }
    for (int m = 1; m < tones; ++m) {
        float* out = logP[m - 1];
        const int known = pinned[m - 1];
        if (known != kUnknown) {
            std::fill(out, out + kValues, kFloorLogP);
            out[known & 15] = 0.0f;
            continue;
        }
        for (int p = 0; p < kPositions; ++p)
            twice[p] = twice[p + kPositions] = like[m][p] * beta_[m][p];
        const double* a = alpha_[m - 1];
        double prob[kValues];
        double sum = 0.0;
        for (int v = 0; v < kValues; ++v) {
            const double* to = twice + shift(kMoves.of[v]);
            double s = 0.0;
            for (int p = 0; p < kPositions; ++p)
                s += a[p] * to[p];
            prob[v] = s;
            sum += s;
        }
        // Single precision is plenty below the floor's e^-30, and the
        // logarithms are much of the time of a block read.
        const double inv = sum > 0.0 ? 1.0 / sum : 0.0;
        for (int v = 0; v < kValues; ++v) {
            const float p = static_cast<float>(prob[v] * inv);
            out[v] = p > 0.0f ? std::max(std::log(p), kFloorLogP) : kFloorLogP;
        }
    }
}

}  // namespace veltrin
