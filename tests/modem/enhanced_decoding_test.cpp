// The enhanced decoding on seeded transmissions of the project's
// transmitter: it must hear each speed where the standard decoding no longer
// does, keep hearing strong signals, and never make a message out of noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "decoder_test_util.h"
#include "modem/band_noise.h"
#include "modem/crc16.h"
#include "modem/ifsk16_decoder.h"
#include "modem/ifsk16_modulator.h"
#include "modem/test_signal.h"
#include "modem/transmission.h"

namespace veltrin {
namespace {

using test::RecordingSink;

OutgoingMessage trialMessage(int seed)
{
    OutgoingMessage m;
    m.sender = static_cast<std::uint16_t>(2000 + seed);
    m.recipient = 77;
    m.msgNumber = static_cast<std::uint8_t>(seed);
    const std::string text = "Weak signal trial " + std::to_string(1000 + seed) + "...";  // 24 bytes
    m.body.assign(text.begin(), text.end());
    return m;
}

// The messages one decoder of `speed` hands on for one seeded transmission.
std::vector<ReceivedMessage> decodeTrial(int speed, double snrDb, std::uint64_t seed, bool enhanced,
                                         double offsetHz = 0.0)
{
    SignalPart part;
    part.message = trialMessage(static_cast<int>(seed));
    part.modulator.speed = speed;
    part.modulator.freqOffsetHz = offsetHz;
    TestSignalSettings s;
    s.nominalRate = 12000.0;
    s.snrDb = snrDb;
    s.noiseSeed = 0xE4A0000ull + seed;
    s.leadS = 22.0 * symbolSamplesAt12k(speed) / 12000.0;
    s.trailS = 12.0 * symbolSamplesAt12k(speed) / 12000.0;
    return test::decodeAtSpeed(speed, toPcm16(makeTestSignal({part}, s).samples), enhanced);
}

bool complete(const std::vector<ReceivedMessage>& got, std::uint64_t seed)
{
    const OutgoingMessage sent = trialMessage(static_cast<int>(seed));
    const Msg_header want = sealedHeader(sent);
    for (const ReceivedMessage& m : got)
        if (m.header.sender == want.sender && m.header.bodyCrc == want.bodyCrc && m.faultCount == 0 &&
            std::equal(sent.body.begin(), sent.body.end(), m.body.begin()))
            return true;
    return false;
}

struct Level {
    int speed;
    double weakDb;    // the enhanced decoding hears it (all benchmark trials did), the standard one none
    double strongDb;  // both modes hear it
};

// More than a dB below the standard decoding's 50 % points.
const Level kLevels[] = {{32, -8.5, 0.0}, {16, -12.0, -3.0}, {4, -17.0, -9.0}, {1, -21.5, -12.0}};

TEST(EnhancedDecoding, HearsEachSpeedBelowTheStandardDecoding)
{
    for (const Level& l : kLevels) {
        SCOPED_TRACE("speed " + std::to_string(l.speed));
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            EXPECT_TRUE(complete(decodeTrial(l.speed, l.weakDb, seed, true), seed)) << "seed " << seed;
        }
    }
}

// At 1.46 Bd near the enhanced decoding's 50 % point the symbol clock often
// slips a symbol or two within a block, so that the next block ends while
// the lock after the previous one still runs: the enhanced decoding takes
// it there. Without that, about one of these messages in three arrived.
TEST(EnhancedDecoding, TakesBlocksThatEndBeforeTheLockRunsOut)
{
    int heard = 0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
        heard += complete(decodeTrial(1, -24.5, seed, true), seed);
    EXPECT_GE(heard, 3);
}

// Mistuned as far as the standard decoding still hears it, up or down: the
// enhanced one searches the same range, beyond the tone band.
TEST(EnhancedDecoding, HearsMistunedTransmitters)
{
    struct Mistuned {
        int speed;
        double offsetHz;
        double snrDb;  // 2 dB above the enhanced decoding's 50 % point
    };
    const Mistuned cases[] = {{32, -200.0, -8.0}, {16, 150.0, -11.0}, {4, -120.0, -16.5}, {1, 90.0, -21.5}};
    for (const Mistuned& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.offsetHz) + " Hz");
        EXPECT_TRUE(complete(decodeTrial(c.speed, c.snrDb, 3, true, c.offsetHz), 3));
    }
}

TEST(EnhancedDecoding, BothModesHearAStrongSignalWithoutCorrections)
{
    for (const Level& l : kLevels)
        for (const bool enhanced : {false, true}) {
            SCOPED_TRACE("speed " + std::to_string(l.speed) + (enhanced ? " enhanced" : " standard"));
            const std::vector<ReceivedMessage> got = decodeTrial(l.speed, l.strongDb, 7, enhanced);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(complete(got, 7));
            EXPECT_EQ(got[0].correctedErrors, 0);
            EXPECT_EQ(got[0].symbolCount, 240);  // the header and three data blocks
        }
}

// Band noise: white noise, static crashes, and carriers drifting and fading
// through the tone bands, fed to all four decoders. Neither a header nor a
// message without one may come out of it.
TEST(EnhancedDecoding, NoiseGivesNoMessage)
{
    Settings settings;
    RecordingSink sink;
    auto decoders = test::stationDecoders(test::sinkLinks(settings, sink, true));
    BandConditions band;
    band.crashesPerMinute = 30.0;
    band.crashPeak = 15000.0;
    band.carriers = 2;
    band.carrierAmplitude = 800.0;
    band.lowHz = 1400.0;
    band.highHz = 2000.0;
    band.fadePeriodS = 30.0;
    BandNoise noise(band, 1500.0, 12000.0, 99);
    std::vector<double> block(12000);
    for (int second = 0; second < 60 * 10; ++second) {  // ten minutes
        std::fill(block.begin(), block.end(), 0.0);
        noise.add(block.data(), block.size());
        for (double x : block)
            for (auto& d : decoders)
                d->PutSample(static_cast<float>(std::clamp(x, -32767.0, 32767.0)));
    }
    for (const ReceivedMessage& m : sink.messages)
        ADD_FAILURE() << (m.header.type == 0 ? "a message without header" : "a header") << " from noise, speed "
                      << m.speed;
}

}  // namespace
}  // namespace veltrin
