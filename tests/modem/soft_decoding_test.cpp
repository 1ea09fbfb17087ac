// The parts of the enhanced block decoding on small fixtures: the tone
// trellis and its pinned symbols, the codeword list decoding beyond the
// reach of the hard decoder and its sync-nibble rule, and the acceptance
// rule in white noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "modem/block_codec.h"
#include "modem/codeword_list_decoding.h"
#include "modem/fine_tone_analysis.h"
#include "modem/ifsk16_decoder.h"
#include "modem/ifsk16_modulator.h"
#include "modem/signal_rng.h"
#include "modem/soft_block_decoding.h"
#include "modem/symbol_timing.h"
#include "modem/tone_trellis.h"
#include "rs_test_util.h"

namespace veltrin {
namespace {

constexpr int kPositions = ToneTrellis::kPositions;
constexpr int kValues = ToneTrellis::kValues;

// Tone positions of a transmission of `values` from position 5.
std::vector<int> tonePath(const std::vector<int>& values, bool down)
{
    std::vector<int> path{5};
    for (int v : values) {
        const int move = toneMove(static_cast<std::uint8_t>(v));
        path.push_back(down ? (path.back() - move + 36) % kPositions : (path.back() + move) % kPositions);
    }
    return path;
}

int bestValue(const float* logP) { return static_cast<int>(std::max_element(logP, logP + kValues) - logP); }

TEST(ToneTrellis, ClearTonesGiveTheSentValuesBothWays)
{
    SignalRng rng(3);
    std::vector<int> values(20);
    for (int& v : values)
        v = rng.below(kValues);
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "downwards" : "upwards");
        const std::vector<int> path = tonePath(values, down);
        double like[21][kPositions];
        for (int m = 0; m < 21; ++m)
            for (int p = 0; p < kPositions; ++p)
                like[m][p] = p == path[m] ? 1.0 : 0.05;
        std::vector<int> pinned(20, ToneTrellis::kUnknown);
        float logP[20][kValues];
        auto trellis = std::make_unique<ToneTrellis>();
        trellis->run(like, 21, pinned.data(), down, logP);
        for (int k = 0; k < 20; ++k) {
            EXPECT_EQ(bestValue(logP[k]), values[k]) << "symbol " << k;
            double sum = 0.0;
            for (float lp : logP[k])
                sum += std::exp(lp);
            EXPECT_NEAR(sum, 1.0, 1e-3) << "symbol " << k;
        }
    }
}

// Tone 6 shows a decoy as strong as the real tone, so symbols 5 and 6 (into
// and out of it) are a coin toss; knowing symbol 5 settles symbol 6.
TEST(ToneTrellis, APinnedSymbolSettlesItsAmbiguousNeighbour)
{
    const std::vector<int> values = {3, 9, 0, 14, 7, 2, 11, 5, 8, 1};
    const std::vector<int> path = tonePath(values, false);
    const int decoy = (path[6] + 6) % kPositions;  // legal moves from tone 5 and to tone 7 either way
    double like[11][kPositions];
    for (int m = 0; m < 11; ++m)
        for (int p = 0; p < kPositions; ++p)
            like[m][p] = p == path[m] || (m == 6 && p == decoy) ? 1.0 : 1e-3;
    auto trellis = std::make_unique<ToneTrellis>();
    std::vector<int> pinned(10, ToneTrellis::kUnknown);
    float logP[10][kValues];
    trellis->run(like, 11, pinned.data(), false, logP);
    EXPECT_NEAR(std::exp(logP[6][values[6]]), 0.5, 0.05);

    pinned[5] = values[5];
    trellis->run(like, 11, pinned.data(), false, logP);
    EXPECT_GT(std::exp(logP[6][values[6]]), 0.95);
    EXPECT_EQ(logP[5][values[5]], 0.0f);
}

// A codeword whose sync nibble is `sync`: six data nibbles, then the check
// position that makes the nibble come out.
test::Codeword codewordWithSync(std::uint8_t sync, std::uint64_t seed)
{
    SignalRng rng(seed);
    std::array<std::uint8_t, kRsDataSymbols> data{};
    for (int i = 0; i < kDataNibbles; ++i)
        data[i] = static_cast<std::uint8_t>(rng.below(16));
    data[kDataNibbles] = static_cast<std::uint8_t>(CheckNibble(data.data()) ^ sync);
    return test::encodeCodeword(data);
}

struct SoftWord {
    float logP[kRsLength][kValues];
    std::uint8_t hard[kRsLength];
    const float* rows[kRsLength];
};

// Soft values that favour `favoured` at every position, the sent value
// `sent` a runner-up `gap` below where they differ, everything else far below.
SoftWord softValues(const test::Codeword& sent, const test::Codeword& favoured, float gap)
{
    SoftWord w{};
    for (int i = 0; i < kRsLength; ++i) {
        std::fill(w.logP[i], w.logP[i] + kValues, -8.0f);
        w.logP[i][sent[i]] = sent[i] == favoured[i] ? 0.0f : -gap;
        w.logP[i][favoured[i]] = 0.0f;
        w.hard[i] = favoured[i];
        w.rows[i] = w.logP[i];
    }
    return w;
}

TEST(CodewordListDecoding, FindsTheSentWordBeyondTheHardDecoder)
{
    const test::Codeword sent = codewordWithSync(NextSync[1], 11);
    const unsigned mask = (1u << HeaderSync[1]) | (1u << NextSync[1]) | (1u << LastSync[1]);
    struct Case {
        const char* name;
        std::vector<int> wrong;  // positions whose best value is wrong
        float gap;               // how far below it the sent value is
    };
    const Case cases[] = {
        {"five wrong, sent value close behind", {0, 3, 6, 9, 12}, 0.5f},
        {"seven wrong, all weak", {1, 2, 4, 5, 7, 10, 13}, 0.2f},
        {"one wrong, clearly", {14}, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Codeword favoured = sent;
        for (int i : c.wrong)
            favoured[i] = static_cast<std::uint8_t>(sent[i] ^ (1 + i % 15));
        const SoftWord w = softValues(sent, favoured, c.gap);
        std::uint8_t out[kRsLength];
        if (c.wrong.size() > kRsMaxErrors) {
            EXPECT_FALSE(DecodeCodeword(w.hard, out) < kRsFailed && std::equal(out, out + kRsLength, sent.begin()));
        }
        const CodewordChoice choice = ListDecodeCodeword(w.rows, w.hard, mask);
        ASSERT_TRUE(choice.found);
        EXPECT_TRUE(std::equal(choice.word, choice.word + kRsLength, sent.begin()));
    }
}

// Three wrong values among the seven most reliable positions and two more
// elsewhere: beyond the hard decoder and the runner-up changes, within the
// deeper search, but not where the three changes alone (12 below the best
// conceivable word) take it below the floor.
TEST(CodewordListDecoding, DeeperSearchReachesErrorsInReliablePositions)
{
    const test::Codeword sent = codewordWithSync(LastSync[2], 21);
    const unsigned mask = (1u << HeaderSync[2]) | (1u << NextSync[2]) | (1u << LastSync[2]);
    SoftWord w{};
    const int reliableWrong[3] = {1, 6, 11}, weakWrong[2] = {3, 13};
    const int weakRight[6] = {0, 2, 5, 8, 10, 14};
    for (int i = 0; i < kRsLength; ++i) {
        std::fill(w.logP[i], w.logP[i] + kValues, -9.0f);
        w.logP[i][sent[i]] = 0.0f;
        w.hard[i] = sent[i];
        w.rows[i] = w.logP[i];
    }
    auto favour = [&](int i, float sentAt) {
        w.hard[i] = static_cast<std::uint8_t>(sent[i] ^ 5);
        w.logP[i][w.hard[i]] = 0.0f;
        w.logP[i][sent[i]] = sentAt;
    };
    for (int i : reliableWrong)
        favour(i, -4.0f);  // the sent value second, four below: reliability 4
    for (int i : weakWrong)
        favour(i, -1.0f);
    for (int i : weakRight)
        w.logP[i][sent[i] ^ 9] = -1.0f;  // right but unsure: reliability 1
    // The sent word scores 3 x -4 + 2 x -1 = -14.
    std::uint8_t out[kRsLength];
    EXPECT_FALSE(DecodeCodeword(w.hard, out) < kRsFailed && std::equal(out, out + kRsLength, sent.begin()));
    const CodewordChoice shallow = ListDecodeCodeword(w.rows, w.hard, mask);
    EXPECT_FALSE(shallow.found && std::equal(shallow.word, shallow.word + kRsLength, sent.begin()));

    struct Case {
        double floor;
        bool finds;
    };
    for (const Case c : {Case{-22.0, true}, Case{-13.0, true}, Case{-11.0, false}}) {
        SCOPED_TRACE(c.floor);
        const CodewordChoice deep = ListDecodeCodeword(w.rows, w.hard, mask, w.rows, c.floor);
        const bool found = deep.found && std::equal(deep.rawWord, deep.rawWord + kRsLength, sent.begin());
        EXPECT_EQ(found, c.finds);
        if (found) {
            EXPECT_NEAR(deep.rawScore, -14.0, 1e-6);
            EXPECT_TRUE(std::equal(deep.word, deep.word + kRsLength, sent.begin()));
        }
    }
}

TEST(CodewordListDecoding, NeverChoosesASyncNibbleTheBlockCannotCarry)
{
    const test::Codeword sent = codewordWithSync(5, 12);
    const SoftWord w = softValues(sent, sent, 0.0f);
    const CodewordChoice anyOf = ListDecodeCodeword(w.rows, w.hard, 0xFFFFu);
    ASSERT_TRUE(anyOf.found);
    EXPECT_TRUE(std::equal(anyOf.word, anyOf.word + kRsLength, sent.begin()));

    const unsigned withoutFive = 0xFFFFu & ~(1u << 5);
    const CodewordChoice other = ListDecodeCodeword(w.rows, w.hard, withoutFive);
    if (other.found) {
        EXPECT_NE(SyncNibble(other.word), 5);
        EXPECT_FALSE(std::equal(other.word, other.word + kRsLength, sent.begin()));
    }
}

// Blocks read every symbol from white noise at speed 32, with random hard
// readings: no codeword may be accepted beyond those the hard decoding
// itself corrects the reading into (about one noise word in 60 into some
// codeword; a loose margin here once took nearly all of them), and those
// must come out as the hard decoding has them.
TEST(SoftBlockDecoding, AcceptsNoCodewordFromWhiteNoise)
{
    auto decoder = std::make_unique<TIfsk16Decoder>();
    decoder->Setup(32, 1, defaultCentreHz(32));
    const DecoderGeometry& g = decoder->geometry();
    auto fine = std::make_unique<FineToneAnalysis>();
    fine->configure(g);
    ASSERT_TRUE(fine->usable());
    SymbolTiming timing;
    auto soft = std::make_unique<SoftBlockDecoding>(*fine, timing);

    SignalRng rng(77);
    std::vector<float> window(static_cast<std::size_t>(g.windowLen));
    const double hopSamples = decoder->hopThreshold() / 1000.0;
    double due = 0.0;
    int hop = 0, reads = 0, accepted = 0;
    BlockReading reading;
    std::vector<float> audio(12000 * 60);
    for (float& x : audio)
        x = static_cast<float>(2000.0 * rng.gaussian());
    for (std::size_t end = window.size(); end <= audio.size(); end = static_cast<std::size_t>(due) + window.size()) {
        due += hopSamples;
        hop = SymbolTiming::wrap(hop + 1);
        fine->analyse(audio.data() + end - window.size(), true, nullptr, hop);
        if (hop % SymbolTiming::kHopsPerSymbol != 0 || end < 12000 * 20)
            continue;  // a full history first, then one block read per symbol
        for (int k = 0; k < kBlockSymbols; ++k)
            reading.toneHop[k] = SymbolTiming::wrap(hop - 22 - (kBlockSymbols - 1 - k) * SymbolTiming::kHopsPerSymbol);
        for (auto& codeword : reading.received)
            for (std::uint8_t& symbol : codeword)
                symbol = static_cast<std::uint8_t>(rng.below(16));
        // Every other read as if a message were in progress: the deeper
        // list search then runs on the noise too.
        reading.inMessage = reads % 2 == 1;
        soft->prepare(reading);
        ++reads;
        for (int q = 0; q < kBlockCodewords; ++q) {
            std::uint8_t word[kRsLength], hard[kRsLength];
            const bool byHard = DecodeCodeword(reading.received[q], hard) < kRsFailed;
            if (soft->decodeCodeword(q, word) < kRsFailed) {
                // What the hard decoding corrects the noise word into stands.
                if (byHard) {
                    EXPECT_TRUE(std::equal(word, word + kRsLength, hard));
                }
                accepted += !byHard;
            }
        }
    }
    EXPECT_GT(reads, 1500);
    EXPECT_EQ(accepted, 0);
}

}  // namespace
}  // namespace veltrin
