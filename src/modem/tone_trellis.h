#pragma once
// The tone of an IFSK16 transmission walks over 18 positions, each symbol
// moving it 2..17 positions. From the likelihoods of every tone at every
// position, a forward-backward pass over these positions gives the
// probabilities of the 16 values of every symbol. Symbols already known (from
// codewords decoded before) are pinned: their move is then certain, which
// ties the tones on both sides together and sharpens their neighbours.
#include <cstdint>

namespace veltrin {

class ToneTrellis {
public:
    static constexpr int kPositions = 18;
    static constexpr int kValues = 16;
    static constexpr int kMaxTones = 61;
    static constexpr int kUnknown = -1;
    // Log-probabilities below this are kept at it (nothing is certain).
    static constexpr float kFloorLogP = -30.0f;

    // like[m][p]: likelihood of tone m (0..tones-1) at position p, any scale
    // per tone. pinned[k]: the value of symbol k (tone k to tone k + 1), or
    // kUnknown. down: moves go downwards (the receiver reads the inverse).
    // logP[k][v]: log-probability of value v of symbol k (the 16 sum to 1);
    // a pinned symbol gets 0 for its value.
    void run(const double (*like)[kPositions], int tones, const int* pinned, bool down, float (*logP)[kValues]);

private:
    double alpha_[kMaxTones][kPositions] = {};
    double beta_[kMaxTones][kPositions] = {};
};

}  // namespace veltrin
