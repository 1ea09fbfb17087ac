#include "modem/codeword_list_decoding.h"

#include <algorithm>

#include "modem/block_codec.h"
#include "modem/block_encoder.h"
#include "modem/gf16.h"

namespace veltrin {

namespace {

constexpr int kValues = 16;
constexpr int kInfo = kRsDataSymbols;  // 7: any seven positions determine a codeword
// The deeper search: the dearest single change it makes (natural log), and
// the most changes it weighs for one codeword (bounds the time of a block
// read where many changes are cheap).
constexpr float kMaxChangeCost = 5.0f;
constexpr int kDeepChanges = 20000;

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

// The candidates around the re-encoded information set: `base`, and base
// plus multiples of the reduced generator rows. The sync nibble is an affine
// function of the codeword (a CRC-4 of six nibbles and the check nibble), so
// a candidate's nibble is known from its changes before it is built, and
// the candidates with a nibble the block cannot carry cost nothing more.
class Candidates {
public:
    Candidates(const float* const* lp, const float* const* raw, unsigned syncMask, const std::uint8_t* base,
               const std::uint8_t (*rows)[kRsLength])
        : lp_(lp), raw_(raw), syncMask_(syncMask), base_(base), rows_(rows)
    {
        const std::uint8_t zero[kRsLength] = {};
        const std::uint8_t offset = SyncNibble(zero);
        baseSync_ = SyncNibble(base);
        // The nibble is linear in the bits of the multiple too: four rows each.
        const Tables& t = tables();
        for (int j = 0; j < kInfo; ++j) {
            std::uint8_t bit[4];
            for (int k = 0; k < 4; ++k) {
                std::uint8_t w[kRsLength];
                for (int i = 0; i < kRsLength; ++i)
                    w[i] = t.mul[1 << k][rows[j][i]];
                bit[k] = SyncNibble(w) ^ offset;
            }
            for (int d = 0; d < kValues; ++d) {
                std::uint8_t v = 0;
                for (int k = 0; k < 4; ++k)
                    if ((d >> k) & 1)
                        v ^= bit[k];
                syncOf_[j][d] = v;
            }
        }
    }

    // Any codeword, its nibble not yet known.
    void consider(const std::uint8_t* c)
    {
        if ((syncMask_ >> SyncNibble(c)) & 1u)
            keep(c);
    }
    // base with changes d at information positions j (up to three).
    void change(int n, const int* j, const std::uint8_t* d)
    {
        int sync = baseSync_;
        for (int k = 0; k < n; ++k)
            sync ^= syncOf_[j[k]][d[k]];
        if (!((syncMask_ >> sync) & 1u))
            return;
        const Tables& t = tables();
        std::uint8_t c[kRsLength];
        std::copy(base_, base_ + kRsLength, c);
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < kRsLength; ++i)
                c[i] ^= t.mul[d[k]][rows_[j[k]][i]];
        keep(c);
    }
    void into(CodewordChoice& out) const
    {
        out.found = found_;
        std::copy(word_, word_ + kRsLength, out.word);
        out.rawScore = rawScore_;
        std::copy(rawWord_, rawWord_ + kRsLength, out.rawWord);
    }

private:
    void keep(const std::uint8_t* c)
    {
        found_ = true;
        best(lp_, c, score_, word_);
        if (raw_)
            best(raw_, c, rawScore_, rawWord_);
    }
    static void best(const float* const* lp, const std::uint8_t* c, double& top, std::uint8_t* word)
    {
        double s = 0.0;
        for (int i = 0; i < kRsLength; ++i)
            s += lp[i][c[i]];
        if (s > top) {
            top = s;
            std::copy(c, c + kRsLength, word);
        }
    }

    const float* const* lp_;
    const float* const* raw_;
    unsigned syncMask_;
    const std::uint8_t* base_;
    const std::uint8_t (*rows_)[kRsLength];
    std::uint8_t baseSync_ = 0;
    std::uint8_t syncOf_[kInfo][kValues] = {};
    bool found_ = false;
    double score_ = -1e300, rawScore_ = -1e300;
    std::uint8_t word_[kRsLength] = {}, rawWord_[kRsLength] = {};
};

// The deeper search, in raw scores: every value at two, then three
// information positions, each change costing at most kMaxChangeCost below
// the best value of its position, cut where the changes alone take the best
// conceivable word (the best value everywhere) below `floor`. In noise
// nothing reaches the floor and the search ends at once; near it, the search
// finds the words whose errors sit in the reliable positions, where the
// runner-up changes do not reach.
void searchDeeper(const float* const* raw, const std::uint8_t* best, const int* info, double floor,
                  Candidates& candidates)
{
    double top = 0.0;
    for (int i = 0; i < kRsLength; ++i)
        top += raw[i][best[i]];
    const double budget = std::min<double>(top - floor, 3.0 * kMaxChangeCost);
    if (budget <= 0.0)
        return;
    // Per information position, its changes within reach, cheapest first;
    // none at all when no two changes fit the budget.
    struct Change {
        float cost;
        std::uint8_t delta;
    };
    float cost[kInfo][kValues];
    float cheapest[kInfo];
    for (int j = 0; j < kInfo; ++j) {
        const float* lp = raw[info[j]];
        const float b = lp[best[info[j]]];
        cheapest[j] = 1e30f;
        for (int v = 0; v < kValues; ++v) {
            cost[j][v] = b - lp[v];
            if (v != best[info[j]])
                cheapest[j] = std::min(cheapest[j], cost[j][v]);
        }
    }
    float low[2] = {1e30f, 1e30f};  // the two cheapest positions' cheapest changes
    for (int j = 0; j < kInfo; ++j)
        if (cheapest[j] < low[0]) {
            low[1] = low[0];
            low[0] = cheapest[j];
        } else {
            low[1] = std::min(low[1], cheapest[j]);
        }
    if (low[0] + low[1] > budget)
        return;
    Change changes[kInfo][kValues - 1];
    int count[kInfo];
    for (int j = 0; j < kInfo; ++j) {
        // A change pairs at least with the cheapest change of another position.
        const double reach = std::min<double>(kMaxChangeCost, budget - (cheapest[j] == low[0] ? low[1] : low[0]));
        int n = 0;
        for (int v = 0; v < kValues; ++v)
            if (v != best[info[j]] && cost[j][v] <= reach)
                changes[j][n++] = {cost[j][v], static_cast<std::uint8_t>(v ^ best[info[j]])};
        std::sort(changes[j], changes[j] + n, [](const Change& x, const Change& y) { return x.cost < y.cost; });
        count[j] = n;
    }
    int left = kDeepChanges;
    for (int depth = 2; depth <= 3; ++depth)
        for (int a = 0; a < kInfo; ++a)
            for (int b = a + 1; b < kInfo; ++b)
                for (int x = 0; x < count[a]; ++x)
                    for (int y = 0; y < count[b]; ++y) {
                        const double two = changes[a][x].cost + changes[b][y].cost;
                        if (two > budget)
                            break;
                        int at[3] = {a, b, 0};
                        std::uint8_t d[3] = {changes[a][x].delta, changes[b][y].delta, 0};
                        if (depth == 2) {
                            candidates.change(2, at, d);
                            if (--left == 0)
                                return;
                            continue;
                        }
                        for (int e = b + 1; e < kInfo; ++e)
                            for (int z = 0; z < count[e] && two + changes[e][z].cost <= budget; ++z) {
                                at[2] = e;
                                d[2] = changes[e][z].delta;
                                candidates.change(3, at, d);
                                if (--left == 0)
                                    return;
                            }
                    }
}

}  // namespace

CodewordChoice ListDecodeCodeword(const float* const logP[kRsLength], const std::uint8_t reading[kRsLength],
                                  unsigned syncMask, const float* const raw[kRsLength], double floor)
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
        // The raw scores, where given, also order the positions the ranking floors alike.
        const float* scores = raw ? raw[i] : lp;
        reliability[i] = scores[rank[0]] - scores[rank[1]];
    }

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
    Candidates candidates(logP, raw, syncMask, base, rows);

    std::uint8_t decoded[kRsLength];
    if (DecodeCodeword(best, decoded) < kRsFailed)
        candidates.consider(decoded);
    if (DecodeCodeword(reading, decoded) < kRsFailed)
        candidates.consider(decoded);
    candidates.change(0, nullptr, nullptr);
    // Order 1: every other value at one information position.
    for (int j = 0; j < kInfo; ++j)
        for (int d = 1; d < kValues; ++d) {
            const std::uint8_t delta = static_cast<std::uint8_t>(d);
            candidates.change(1, &j, &delta);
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
                    const int at[2] = {a, b};
                    const std::uint8_t d[2] = {da, db};
                    candidates.change(2, at, d);
                }
    if (raw)
        searchDeeper(raw, best, info, floor, candidates);
    candidates.into(out);
    return out;
}

}  // namespace veltrin
