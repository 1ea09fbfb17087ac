#include "modem/codeword_list_decoding.h"

#include <algorithm>

#include "modem/block_codec.h"
#include "modem/block_encoder.h"
#include "modem/gf16.h"

namespace veltrin {

namespace {

constexpr int kValues = 16;
constexpr int kInfo = kRsDataSymbols;  // 7: any seven positions determine a codeword

struct Tables {
    std::uint8_t mul[16][16];
    std::uint8_t generator[kInfo][kRsLength];  // systematic: unit data symbol j at position 8 + j

    Tables()
    {
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                mul[a][b] = gf16::mul(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        // Row j: the codeword whose only non-zero data symbol is a 1 at position 8 + j.
        for (int j = 0; j < kInfo; ++j) {
            std::uint8_t* row = generator[j];
            std::fill(row, row + kRsLength, std::uint8_t{0});
            row[kRsParitySymbols + j] = 1;
            EncodeCodeword(row);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// The best-scoring candidate with an allowed sync nibble.
class Choice {
public:
    Choice(const float* const* lp, unsigned syncMask) : lp_(lp), syncMask_(syncMask) {}
    void consider(const std::uint8_t* c)
    {
        if (!((syncMask_ >> SyncNibble(c)) & 1u))
            return;
        double s = 0.0;
        for (int i = 0; i < kRsLength; ++i)
            s += lp_[i][c[i]];
        if (s > score_) {
            score_ = s;
            found_ = true;
            std::copy(c, c + kRsLength, word_);
        }
    }
    bool found() const { return found_; }
    const std::uint8_t* word() const { return word_; }

private:
    const float* const* lp_;
    unsigned syncMask_;
    bool found_ = false;
    double score_ = -1e300;
    std::uint8_t word_[kRsLength] = {};
};

}  // namespace

CodewordChoice ListDecodeCodeword(const float* const logP[kRsLength], const std::uint8_t reading[kRsLength],
                                  unsigned syncMask)
{
    const Tables& t = tables();
    CodewordChoice out;

    // Per position: the three best values, and the distance of the first two.
    std::uint8_t best[kRsLength], second[kRsLength], third[kRsLength];
    float reliability[kRsLength];
    for (int i = 0; i < kRsLength; ++i) {
        const float* lp = logP[i];
        int rank[3] = {-1, -1, -1};
        for (int v = 0; v < kValues; ++v) {
            int at = 3;
            while (at > 0 && (rank[at - 1] < 0 || lp[v] > lp[rank[at - 1]]))
                --at;
            for (int r = 2; r > at; --r)
                rank[r] = rank[r - 1];
            if (at < 3)
                rank[at] = v;
        }
        best[i] = static_cast<std::uint8_t>(rank[0]);
        second[i] = static_cast<std::uint8_t>(rank[1]);
        third[i] = static_cast<std::uint8_t>(rank[2]);
        reliability[i] = lp[rank[0]] - lp[rank[1]];
    }
    Choice choice(logP, syncMask);

    std::uint8_t decoded[kRsLength];
    if (DecodeCodeword(best, decoded) < kRsFailed)
        choice.consider(decoded);
    if (DecodeCodeword(reading, decoded) < kRsFailed)
        choice.consider(decoded);

    // Information set: the seven most reliable positions, rows reduced to a
    // unit at their own position.
    int order[kRsLength];
    for (int i = 0; i < kRsLength; ++i)
        order[i] = i;
    std::stable_sort(order, order + kRsLength, [&](int a, int b) { return reliability[a] > reliability[b]; });
    std::uint8_t rows[kInfo][kRsLength];
    for (int j = 0; j < kInfo; ++j)
        std::copy(t.generator[j], t.generator[j] + kRsLength, rows[j]);
    int info[kInfo];
    for (int j = 0; j < kInfo; ++j) {
        // Any seven positions of an MDS code are independent, so a pivot always exists.
        const int col = order[j];
        int pivot = j;
        while (pivot < kInfo && rows[pivot][col] == 0)
            ++pivot;
        if (pivot == kInfo)
            return out;
        std::swap_ranges(rows[j], rows[j] + kRsLength, rows[pivot]);
        const std::uint8_t inv = gf16::div(1, rows[j][col]);
        for (int i = 0; i < kRsLength; ++i)
            rows[j][i] = t.mul[inv][rows[j][i]];
        for (int r = 0; r < kInfo; ++r) {
            if (r == j || rows[r][col] == 0)
                continue;
            const std::uint8_t f = rows[r][col];
            for (int i = 0; i < kRsLength; ++i)
                rows[r][i] ^= t.mul[f][rows[j][i]];
        }
        info[j] = col;
    }
    std::uint8_t base[kRsLength] = {};
    for (int j = 0; j < kInfo; ++j) {
        const std::uint8_t u = best[info[j]];
        for (int i = 0; i < kRsLength; ++i)
            base[i] ^= t.mul[u][rows[j][i]];
    }
    choice.consider(base);
    // Order 1: every other value at one information position.
    std::uint8_t c[kRsLength];
    for (int j = 0; j < kInfo; ++j)
        for (int d = 1; d < kValues; ++d) {
            for (int i = 0; i < kRsLength; ++i)
                c[i] = base[i] ^ t.mul[d][rows[j][i]];
            choice.consider(c);
        }
    // Order 2: the second or third-best values at two information positions.
    std::uint8_t runnerUp[kInfo][2];
    for (int j = 0; j < kInfo; ++j) {
        runnerUp[j][0] = best[info[j]] ^ second[info[j]];
        runnerUp[j][1] = best[info[j]] ^ third[info[j]];
    }
    for (int a = 0; a < kInfo; ++a)
        for (int b = a + 1; b < kInfo; ++b)
            for (const std::uint8_t da : runnerUp[a])
                for (const std::uint8_t db : runnerUp[b]) {
                    for (int i = 0; i < kRsLength; ++i)
                        c[i] = base[i] ^ t.mul[da][rows[a][i]] ^ t.mul[db][rows[b][i]];
                    choice.consider(c);
                }
    out.found = choice.found();
    if (out.found)
        std::copy(choice.word(), choice.word() + kRsLength, out.word);
    return out;
}

}  // namespace veltrin
