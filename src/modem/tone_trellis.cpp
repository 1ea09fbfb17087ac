#include "modem/tone_trellis.h"

#include <algorithm>
#include <cmath>

namespace veltrin {

namespace {

constexpr int kPositions = ToneTrellis::kPositions;

// Tone move of each value: 2 + inverse Gray.
struct Moves {
    int of[ToneTrellis::kValues];
    constexpr Moves() : of()
    {
        for (int v = 0; v < ToneTrellis::kValues; ++v) {
            int c = 0;
            for (int g = v; g; g >>= 1)
                c ^= g;
            of[v] = 2 + c;
        }
    }
};
constexpr Moves kMoves;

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
    auto after = [down](int p, int move) { return down ? (p - move + 36) % kPositions : (p + move) % kPositions; };

    for (int p = 0; p < kPositions; ++p)
        alpha_[0][p] = like[0][p];
    normalise(alpha_[0]);
    for (int m = 1; m < tones; ++m) {
        const int known = pinned[m - 1];
        if (known != kUnknown) {
            const int back = kPositions - kMoves.of[known & 15];
            for (int p = 0; p < kPositions; ++p)
                alpha_[m][p] = like[m][p] * alpha_[m - 1][after(p, back)];
        } else {
            double sum = 0.0;
            for (int p = 0; p < kPositions; ++p)
                sum += alpha_[m - 1][p];
            // Every position reaches p except p itself and the one next below (moves 0 and 1).
            for (int p = 0; p < kPositions; ++p)
                alpha_[m][p] = like[m][p] * (sum - alpha_[m - 1][p] - alpha_[m - 1][after(p, kPositions - 1)]);
        }
        normalise(alpha_[m]);
    }
    for (int p = 0; p < kPositions; ++p)
        beta_[tones - 1][p] = 1.0;
    for (int m = tones - 1; m >= 1; --m) {
        double w[kPositions];
        double sum = 0.0;
        for (int p = 0; p < kPositions; ++p) {
            w[p] = like[m][p] * beta_[m][p];
            sum += w[p];
        }
        const int known = pinned[m - 1];
        if (known != kUnknown) {
            const int move = kMoves.of[known & 15];
            for (int p = 0; p < kPositions; ++p)
                beta_[m - 1][p] = w[after(p, move)];
        } else {
            for (int p = 0; p < kPositions; ++p)
                beta_[m - 1][p] = sum - w[p] - w[after(p, 1)];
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
        double prob[kValues];
        double sum = 0.0;
        for (int v = 0; v < kValues; ++v) {
            double s = 0.0;
            for (int p = 0; p < kPositions; ++p) {
                const int n = after(p, kMoves.of[v]);
                s += alpha_[m - 1][p] * like[m][n] * beta_[m][n];
            }
            prob[v] = s;
            sum += s;
        }
        for (int v = 0; v < kValues; ++v) {
            const double lp = sum > 0.0 && prob[v] > 0.0 ? std::log(prob[v] / sum) : kFloorLogP;
            out[v] = std::max(static_cast<float>(lp), kFloorLogP);
        }
    }
}

}  // namespace veltrin
