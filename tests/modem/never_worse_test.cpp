// The enhanced decoding never loses what the standard decoding corrects:
// transmissions the standard decoding gives exactly (a few symbols sent
// wrong, as strong static crashes leave them, or band noise with crashes
// well above its threshold) come out of the enhanced decoding as the same
// messages, at every speed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "decoder_test_util.h"
#include "modem/crc16.h"
#include "modem/test_signal.h"
#include "modem/transmission.h"

namespace veltrin {
namespace {

constexpr int kSpeeds[] = {1, 4, 16, 32};

// A header and three data blocks (blocks 0..3; block 3 carries LastSync).
OutgoingMessage caseMessage(int number)
{
    OutgoingMessage m;
    m.sender = static_cast<std::uint16_t>(4100 + number);
    m.recipient = 9;
    m.msgNumber = static_cast<std::uint8_t>(number);
    const std::string text = "Crash test " + std::to_string(100 + number) + ", three data blocks.";
    m.body.assign(text.begin(), text.end());
    return m;
}

std::string describe(const std::vector<ReceivedMessage>& got)
{
    std::ostringstream s;
    for (const ReceivedMessage& m : got)
        s << "[number " << int(m.header.msgNumber) << " type " << int(m.header.type) << " faults " << m.faultCount
          << " symbols " << m.symbolCount << " corrected " << m.correctedErrors << "] ";
    return s.str();
}

// The standard decoding gave every sent message exactly, and the enhanced
// one the same messages with the same counts.
void expectSameExactMessages(const std::vector<SignalPart>& parts, const std::vector<ReceivedMessage>& standard,
                             const std::vector<ReceivedMessage>& enhanced)
{
    ASSERT_EQ(standard.size(), parts.size()) << "standard: " << describe(standard);
    ASSERT_EQ(enhanced.size(), parts.size()) << "standard: " << describe(standard) << "\nenhanced: "
                                             << describe(enhanced);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Msg_header want = sealedHeader(parts[i].message);
        const std::vector<std::uint8_t>& body = parts[i].message.body;
        const ReceivedMessage& s = standard[i];
        const ReceivedMessage& e = enhanced[i];
        SCOPED_TRACE("message " + std::to_string(want.msgNumber));
        EXPECT_EQ(s.header.headerCrc, want.headerCrc);
        EXPECT_EQ(s.faultCount, 0);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), s.body.begin()));
        EXPECT_EQ(crc16(s.body.data(), s.header.length), s.header.bodyCrc);

        std::uint8_t sh[kMsgHeaderBytes], eh[kMsgHeaderBytes];
        s.header.toBytes(sh);
        e.header.toBytes(eh);
        EXPECT_TRUE(std::equal(sh, sh + kMsgHeaderBytes, eh)) << "header";
        EXPECT_EQ(e.body, s.body);
        EXPECT_EQ(e.faultCount, s.faultCount);
        EXPECT_EQ(e.symbolCount, s.symbolCount);
        EXPECT_EQ(e.correctedErrors, s.correctedErrors);
    }
}

TestSignalSettings signalAt(int speed)
{
    TestSignalSettings s;
    s.nominalRate = 12000.0;
    s.leadS = 22.0 * symbolSamplesAt12k(speed) / 12000.0;
    s.gapS = 6.0 * symbolSamplesAt12k(speed) / 12000.0;
    s.trailS = 12.0 * symbolSamplesAt12k(speed) / 12000.0;
    return s;
}

void runBothModes(int speed, const std::vector<SignalPart>& parts, const TestSignalSettings& settings)
{
    const TestSignal signal = makeTestSignal(parts, settings);
    ASSERT_TRUE(signal.error.empty()) << signal.error;
    const std::vector<std::int16_t> pcm = toPcm16(signal.samples);
    expectSameExactMessages(parts, test::decodeAtSpeed(speed, pcm, false), test::decodeAtSpeed(speed, pcm, true));
}

// One to four symbols of chosen codewords sent wrong at full strength: in
// the header, in data blocks and in the last block, and blocks with every
// codeword hit.
TEST(NeverWorse, StrongWrongSymbolsInChosenCodewords)
{
    using Hits = std::vector<CodewordHit>;
    const Hits cases[] = {
        {{0, 0, 1}},                                     // header
        {{0, 1, 2}, {0, 3, 1}},
        {{0, 2, 3}},
        {{0, 3, 4}},
        {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}, {0, 3, 4}},  // every header codeword
        {{1, 0, 4}, {1, 2, 3}},                          // data (NextSync)
        {{2, 0, 4}, {2, 1, 4}, {2, 2, 4}, {2, 3, 4}},  // every codeword of a data block
        {{3, 1, 2}, {3, 2, 4}},                          // last block (LastSync)
        {{3, 0, 4}, {3, 1, 3}, {3, 2, 4}, {3, 3, 4}, {1, 3, 4}},
    };
    for (const int speed : kSpeeds) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        std::vector<SignalPart> parts;
        int number = 0;
        for (const Hits& hits : cases) {
            SignalPart part;
            part.message = caseMessage(++number);
            part.modulator.speed = speed;
            part.faults.hitCodewords = hits;
            part.faults.seed = static_cast<std::uint64_t>(speed * 100 + number);
            parts.push_back(part);
        }
        runBothModes(speed, parts, signalAt(speed));
    }
}

// White noise and strong static crashes (a few in every block, up to the
// 16-bit limit), where the standard decoding still gives every message but
// has symbols to correct in most blocks.
TEST(NeverWorse, BandNoiseWithStaticCrashes)
{
    struct Level {
        int speed;
        double snrDb;
    };
    const Level levels[] = {{1, -17.5}, {4, -14.5}, {16, -8.5}, {32, -5.5}};
    for (const Level& l : levels) {
        SCOPED_TRACE("speed " + std::to_string(l.speed));
        std::vector<SignalPart> parts;
        for (int number = 1; number <= 6; ++number) {
            SignalPart part;
            part.message = caseMessage(number);
            part.modulator.speed = l.speed;
            parts.push_back(part);
        }
        TestSignalSettings s = signalAt(l.speed);
        s.snrDb = l.snrDb;
        s.noiseSeed = 0xC4A5000ull + static_cast<std::uint64_t>(l.speed);
        s.band.crashesPerMinute = 20.0 * l.speed;
        s.band.crashPeak = 30000.0;
        runBothModes(l.speed, parts, s);
    }
}

}  // namespace
}  // namespace veltrin
