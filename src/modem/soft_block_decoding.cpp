#include "modem/soft_block_decoding.h"

#include <algorithm>
#include <cmath>

#include "modem/body_crc_repair.h"
#include "modem/codeword_list_decoding.h"
#include "modem/fine_tone_analysis.h"
#include "modem/reed_solomon.h"
#include "modem/symbol_timing.h"

namespace veltrin {

namespace {

// Measured on the sensitivity benchmark: the tone likelihoods tempered
// (the model is sharper than the reading: timing is off by up to half a hop).
constexpr double kTemper = 0.8;
// Rounds of pinning the accepted codewords and decoding the others again.
constexpr int kPinRounds = 2;
// Block timings tried beside the reading's own: whole hops either side of its
// last tone, and grids slanted by up to this many hops over the block (the
// block moved in kTimingParts parts). The search's per-symbol corrections
// follow the noise at low SNR; a straight grid fitted to the whole block
// does not.
constexpr int kShiftHops = 5;
constexpr int kSlantHops = 2;
constexpr int kTimingParts = 4;
// While a message comes in, its blocks are searched for within this many
// fine bins (half a tone spacing) of the offset of the last block taken
// whole, when that was at most kPriorSymbols ago: a periodic stretch of
// symbols (a body's zero padding walks the tone up two positions at a time)
// fits a whole tone position off almost as well, and at low SNR the search
// over all offsets then often lands there.
constexpr int kPriorBins = 2;
constexpr int kPriorSymbols = 4 * kBlockSymbols;
// A floor no codeword reaches: the list decoding's deeper search ends at once.
constexpr double kNoDeepSearch = 1.0;

struct BesselTable {
    double lnI0[1025];  // ln I0(x), x = 0 .. 64 in steps of 1/16

    BesselTable()
    {
        for (int i = 0; i <= 1024; ++i)
            lnI0[i] = std::log(std::cyl_bessel_i(0.0, i / 16.0));
    }

    double operator()(double x) const
    {
        if (x >= 64.0)
            return x - 0.5 * std::log(2.0 * M_PI * x);
        const double at = x * 16.0;
        const int i = static_cast<int>(at);
        const double f = at - i;
        return lnI0[i] + (lnI0[i + 1] - lnI0[i]) * f;
    }
};

const BesselTable& logBessel()
{
    static const BesselTable t;
    return t;
}

// The sync nibbles a block can carry in codeword q: header, next or last.
unsigned syncMask(int q)
{
    return (1u << HeaderSync[q]) | (1u << NextSync[q]) | (1u << LastSync[q]);
}

}  // namespace

void SoftBlockDecoding::measureTones(const BlockReading& reading)
{
    constexpr int per = FineToneAnalysis::kBinsPerPosition;
    constexpr int kHop = SymbolTiming::kHopsPerSymbol;
    const int maxOffset = tones_.maxOffset();

    // Hops of the 61 tones as the search read them: the one before the block, then its 60.
    int hops[kTones];
    hops[0] = reading.toneHop[0] - kHop;
    for (int k = 0; k < kBlockSymbols; ++k)
        hops[k + 1] = reading.toneHop[k];
    // The timing and frequency offset under which the strongest tones of the
    // block are strongest. First every offset at the reading's own hops;
    // then, within a tone spacing of the best, straight grids through the
    // reading's last tone, shifted by whole hops and slanted by a few hops
    // over the block (a sound card's clock).
    double bestScore = -1.0;
    offset_ = 0;
    // Takes the best offset of score[0..hi-lo] (offsets lo..hi) if it beats
    // the best so far; ties go to the offset nearest the nominal tones.
    auto better = [&](const double* score, int lo, int hi) {
        bool improved = false;
        const int reach = std::max(maxOffset - lo, hi - maxOffset);
        for (int a = 0; a <= reach; ++a)
            for (int o : {maxOffset + a, maxOffset - a})
                if (o >= lo && o <= hi && score[o - lo] > bestScore * (1.0 + 1e-9)) {
                    bestScore = score[o - lo];
                    offset_ = o - maxOffset;
                    improved = true;
                }
        return improved;
    };
    int searchLo = 0, searchHi = 2 * maxOffset;
    const int since = timing_.symbolClock() - priorClock_;
    if (reading.inMessage && havePrior_ && since >= 0 && since <= kPriorSymbols) {
        searchLo = std::clamp(maxOffset + priorOffset_ - kPriorBins, 0, 2 * maxOffset);
        searchHi = std::clamp(maxOffset + priorOffset_ + kPriorBins, 0, 2 * maxOffset);
    }
    int bestHops[kTones];
    {
        double score[FineToneAnalysis::kMaxOffsets] = {};
        for (int m = 0; m < kTones; ++m) {
            const float* top = tones_.strongestAt(hops[m]);
            for (int o = searchLo; o <= searchHi; ++o)
                score[o] += top[o];
        }
        better(score + searchLo, searchLo, searchHi);
        std::copy(hops, hops + kTones, bestHops);
    }
    const int lo = std::max(searchLo, maxOffset + offset_ - per);
    const int hi = std::min(searchHi, maxOffset + offset_ + per);
    const int last = hops[kTones - 1];
    // The grids move the block in a few parts, each as a whole, so that the
    // sums over the tones of a part are taken once per displacement.
    constexpr int kReach = kShiftHops + kSlantHops;
    auto partOf = [](int m) { return m * kTimingParts / kTones; };
    auto displacement = [](int part, int slant) {
        const int back = kTones - 1 - (part * 2 + 1) * kTones / (2 * kTimingParts);  // the part's middle
        return (slant * back + (slant > 0 ? 30 : -30)) / 60;
    };
    // Sums of at most 16 powers each: single precision keeps them exact enough.
    float sums[kTimingParts][2 * kReach + 1][2 * per + 1] = {};
    for (int m = 0; m < kTones; ++m) {
        const int grid = last - (kTones - 1 - m) * kHop;
        for (int e = -kReach; e <= kReach; ++e) {
            const float* top = tones_.strongestAt(grid + e);
            float* sum = sums[partOf(m)][e + kReach];
            for (int o = lo; o <= hi; ++o)
                sum[o - lo] += top[o];
        }
    }
    int bestShift = 0, bestSlant = 0;
    bool onGrid = false;
    for (int i = 0; i <= 2 * kShiftHops; ++i) {
        const int d = (i % 2 ? 1 : -1) * ((i + 1) / 2);  // 0, 1, -1, 2, ...
        for (int j = 0; j <= 2 * kSlantHops; ++j) {
            const int slant = (j % 2 ? 1 : -1) * ((j + 1) / 2);
            double score[2 * per + 1] = {};
            for (int part = 0; part < kTimingParts; ++part) {
                const float* sum = sums[part][d + displacement(part, slant) + kReach];
                for (int o = 0; o <= hi - lo; ++o)
                    score[o] += sum[o];
            }
            if (better(score, lo, hi)) {
                onGrid = true;
                bestShift = d;
                bestSlant = slant;
            }
        }
    }
    if (onGrid)
        for (int m = 0; m < kTones; ++m)
            bestHops[m] = last - (kTones - 1 - m) * kHop + bestShift + displacement(partOf(m), bestSlant);
    const float* rows[kTones];
    for (int m = 0; m < kTones; ++m)
        rows[m] = tones_.powersAt(bestHops[m]);
    const int first = maxOffset + offset_;
    double total = 0.0, maxima = 0.0;
    for (int m = 0; m < kTones; ++m) {
        float top = 0.0f;
        for (int p = 0; p < kPositions; ++p) {
            const int bin = first + p * per;
            const float e = rows[m][bin];  // inside: 0 <= first <= 2 maxOffset
            energy_[m][p] = e;
            total += e;
            top = std::max(top, e);
        }
        maxima += top;
    }

    // Noise per tone from all but the strongest tone of each symbol; the
    // signal from the strongest above it.
    const double n0 = std::max((total - maxima) / (kTones * (kPositions - 1)), 1e-20);
    const double es = std::max(maxima / kTones - n0, 0.5 * n0);
    const double gain = 2.0 * std::sqrt(es) / n0;
    const BesselTable& lnI0 = logBessel();
    for (int m = 0; m < kTones; ++m) {
        double lambda[kPositions];
        double top = -1e300;
        for (int p = 0; p < kPositions; ++p) {
            lambda[p] = kTemper * lnI0(gain * std::sqrt(static_cast<double>(energy_[m][p])));
            top = std::max(top, lambda[p]);
        }
        for (int p = 0; p < kPositions; ++p)
            like_[m][p] = std::exp(static_cast<float>(lambda[p] - top));
    }
}

void SoftBlockDecoding::pinAccepted()
{
    for (int q = 0; q < kBlockCodewords; ++q)
        if (accepted_[q])
            for (int i = 0; i < kRsLength; ++i)
                pinned_[4 * i + q] = words_[q][i];
}

void SoftBlockDecoding::runTrellis(bool pinning, float logP[kBlockSymbols][kValues])
{
    if (!measured_) {
        measureTones(*reading_);
        measured_ = true;
    }
    std::fill(pinned_, pinned_ + kBlockSymbols, ToneTrellis::kUnknown);
    if (pinning)
        pinAccepted();
    trellis_.run(like_, kTones, pinned_, timing_.inverse(), logP);
}

void SoftBlockDecoding::rankCodeword(const float logP[kBlockSymbols][kValues], int q, float rank[kRsLength][kValues],
                                     const float* rows[kRsLength]) const
{
    // Log-probabilities relative to each symbol's best, floored.
    for (int i = 0; i < kRsLength; ++i) {
        const float* src = logP[4 * i + q];
        const float top = *std::max_element(src, src + kValues);
        for (int v = 0; v < kValues; ++v)
            rank[i][v] = std::max(src[v] - top, kRankFloor);
        rows[i] = rank[i];
    }
}

CodewordChoice SoftBlockDecoding::listDecode(const float logP[kBlockSymbols][kValues], int q, unsigned mask,
                                             double floor, bool deep, double& logLikelihood) const
{
    float rank[kRsLength][kValues];
    const float* lp[kRsLength];
    rankCodeword(logP, q, rank, lp);
    const float* raw[kRsLength];
    for (int i = 0; i < kRsLength; ++i)
        raw[i] = logP[4 * i + q];
    CodewordChoice choice = ListDecodeCodeword(lp, reading_->received[q], mask, raw, deep ? floor : kNoDeepSearch);
    logLikelihood = 0.0;
    for (int i = 0; i < kRsLength; ++i)
        logLikelihood += logP[4 * i + q][choice.word[i]];
    // The ranking's choice may fall short of the floor where another
    // candidate, a little lower in the ranking, reaches it.
    if (choice.found && logLikelihood < floor && choice.rawScore >= floor) {
        std::copy(choice.rawWord, choice.rawWord + kRsLength, choice.word);
        logLikelihood = choice.rawScore;
    }
    return choice;
}

bool SoftBlockDecoding::decideCodeword(int q, bool deep)
{
    double logLikelihood;
    const CodewordChoice choice = listDecode(logP_, q, syncMask(q), kMinLogLikelihood, deep, logLikelihood);
    // The hard decoding's answer is one of the candidates; when it wins it
    // needs no floor, and when nothing that beats it passes the floor it
    // stands.
    const bool isHard = hardOk_[q] && choice.found && std::equal(choice.word, choice.word + kRsLength, hard_[q]);
    if (choice.found && (isHard || logLikelihood >= kMinLogLikelihood))
        std::copy(choice.word, choice.word + kRsLength, words_[q]);
    else if (hardOk_[q])
        std::copy(hard_[q], hard_[q] + kRsLength, words_[q]);
    else
        return false;
    accepted_[q] = true;
    return true;
}

void SoftBlockDecoding::prepare(const BlockReading& reading)
{
    reading_ = &reading;
    soft_ = tones_.usable();
    measured_ = false;
    unpinned_ = false;
    if (!soft_)
        return;
    // The hard decoding first, so that the enhanced decoding never loses a
    // codeword or a block the standard one gives: a strong wrong symbol (a
    // static crash, a carrier on the tone) is one the soft values trust, and
    // would push the right codeword far below the floor.
    int pattern[3] = {};
    for (int q = 0; q < kBlockCodewords; ++q) {
        hardErrors_[q] = DecodeCodeword(reading.received[q], hard_[q]);
        hardOk_[q] = hardErrors_[q] < kRsFailed && ((syncMask(q) >> SyncNibble(hard_[q])) & 1u) != 0;
        accepted_[q] = false;
        if (hardOk_[q]) {
            const std::uint8_t sync = SyncNibble(hard_[q]);
            pattern[0] += sync == HeaderSync[q];
            pattern[1] += sync == NextSync[q];
            pattern[2] += sync == LastSync[q];
        }
    }
    // A block the hard decoding reads whole stands as it is; so do codewords
    // it corrects in at most three symbols (a noise word lands there about
    // once in 10^4). Four corrections, where nearly all its miscorrections
    // lie, compete with the soft candidates.
    const bool whole = *std::max_element(pattern, pattern + 3) == kBlockCodewords;
    int count = 0;
    for (int q = 0; q < kBlockCodewords; ++q)
        if (hardOk_[q] && (whole || hardErrors_[q] < kRsMaxErrors)) {
            accepted_[q] = true;
            std::copy(hard_[q], hard_[q] + kRsLength, words_[q]);
            ++count;
        }
    for (int round = 0; round <= kPinRounds && count < kBlockCodewords; ++round) {
        if (round > 0 && count == 0)
            break;
        runTrellis(true, logP_);
        // The deeper list search where a block is likely: one of its
        // codewords taken already, or a message expecting it. Elsewhere
        // (noise, and the reads of a transmission off its block timing) it
        // would cost the most and find nothing.
        const bool deep = count > 0 || reading.inMessage;
        int more = 0;
        for (int q = 0; q < kBlockCodewords; ++q)
            if (!accepted_[q])
                more += decideCodeword(q, deep);
        if (more == 0)
            break;
        count += more;
    }
    if (count == kBlockCodewords) {
        // The offset the next blocks of the message are sought at.
        if (!measured_) {
            measureTones(reading);
            measured_ = true;
        }
        havePrior_ = true;
        priorOffset_ = offset_;
        priorClock_ = timing_.symbolClock();
    }
}

int SoftBlockDecoding::decodeCodeword(int q, std::uint8_t decoded[kRsLength])
{
    const std::uint8_t* received = reading_->received[q];
    if (!soft_)
        return DecodeCodeword(received, decoded);
    if (!accepted_[q]) {
        std::copy(received, received + kRsLength, decoded);
        return kRsFailed;
    }
    std::copy(words_[q], words_[q] + kRsLength, decoded);
    int changed = 0;
    for (int i = 0; i < kRsLength; ++i)
        changed += decoded[i] != received[i];
    return std::min(changed, kRsFailed - 1);
}

bool SoftBlockDecoding::bestWithSync(int q, std::uint8_t sync, std::uint8_t word[kRsLength], double& logLikelihood)
{
    if (!soft_ || q < 0 || q >= kBlockCodewords || sync >= kValues)
        return false;
    // A codeword that failed is read with the accepted ones pinned, as it
    // was decoded; an accepted one, which may be a miscorrection, from the
    // tones alone.
    if (accepted_[q] && !unpinned_) {
        runTrellis(false, freeLogP_);
        unpinned_ = true;
    }
    const auto& logP = accepted_[q] ? freeLogP_ : logP_;
    // Searched as deep as the body CRC repair would try it.
    const CodewordChoice choice =
        listDecode(logP, q, 1u << sync, BodyCrcRepair::kMinLogLikelihood, true, logLikelihood);
    if (!choice.found)
        return false;
    std::copy(choice.word, choice.word + kRsLength, word);
    return true;
}

}  // namespace veltrin
