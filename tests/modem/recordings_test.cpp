// The recordings of an independent transmitter must decode to exactly the
// listed messages, and nothing else may come out of any of the four decoders.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "config/settings.h"
#include "audio/recording_decoder.h"
#include "decoder_test_util.h"
#include "modem/crc16.h"
#include "modem/decoder_shared.h"
#include "modem/ifsk16_decoder.h"

namespace veltrin {
namespace {

using test::readWav16;
using test::RecordingSink;

// Each row holds one decoded message as the table lists it: header fields, the first `length` body
// bytes as lowercase hex, the counts, and the speed of the decoder that must report it. The field
// order is the order of the aggregate initialisers in kCases.
struct ExpectedMessage {
    int type, flags, sender, recipient, msgNumber, length;
    const char* bodyHex;
    int faultCount, symbolCount;
    int correctedErrors;  // -1 where noise makes it vary
    int speed;
};

struct RecordingCase {
    const char* wav;
    ExpectedMessage expected;
};

// Writes two hex digits per byte, high nibble first, so bytes 0x43 0x51 give "4351". An n of zero
// gives an empty string. The digits are lowercase, as the bodyHex strings in kCases are.
std::string hexOf(const std::uint8_t* p, int n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// Mirrors tests/data/recordings.json.
const RecordingCase kCases[] = {
    {"known_text_s1.wav", {5, 160, 777, 4242, 9, 7, "435120312e3436", 0, 120, 0, 1}},
    {"known_text_s16.wav",
     {5, 160, 31000, 2, 42, 41,
      "5468726565206461746120626c6f636b732061742032332e34342042642c20616c6c20636c65616e2e", 0, 300, 0, 16}},
    {"known_gps_s32.wav",
     {6, 164, 20202, 7, 43, 32, "4e521066295c8fea713d0ad36a010e6a1c0230009f15bd9553616e746961676f", 0, 240,
      0, 32}},
    {"known_beacon_s32_noisy.wav", {6, 160, 30303, 0, 44, 13, "426561636f6e2c202d33206442", 0, 180, -1, 32}},
};

// Each case of kCases runs through both TEST_P bodies below, once per decoding mode.
class Recordings : public ::testing::TestWithParam<RecordingCase> {};

// Both decoding modes must give exactly the listed message.
void expectKnownMessage(const RecordingCase& c, bool enhanced)
{
    SCOPED_TRACE(enhanced ? "enhanced" : "standard");
    // readWav16 fills in the file's rate. The samples go to the decoders unresampled, so anything
    // other than 12000 Hz would give a meaningless decode.
    int rate = 0;
    const std::vector<float> samples = readWav16(std::string(VELTRIN_TEST_DATA) + "/" + c.wav, &rate);
    ASSERT_FALSE(samples.empty());
    ASSERT_EQ(rate, 12000);

    Settings settings;
    RecordingSink sink;
    // All four station decoders report into the one sink. A message from a decoder of the wrong
    // speed therefore also lands there and fails the single-message check.
    auto decoders = test::stationDecoders(test::sinkLinks(settings, sink, enhanced));
    // Every sample goes to every decoder before the next sample, so all decoders see the same
    // stream in step.
    for (float x : samples)
        for (auto& d : decoders)
            d->PutSample(x);

    // The summary of everything heard is only printed when the count check below fails, to show
    // which decoder produced what.
    std::ostringstream got;
    for (const ReceivedMessage& m : sink.messages)
        got << "[speed " << m.speed << " type " << int(m.header.type) << " len " << int(m.header.length)
            << " faults " << m.faultCount << " symbols " << m.symbolCount << " corrected " << m.correctedErrors
            << "] ";
    // ASSERT rather than EXPECT, so that messages[0] is never read when the sink is empty.
    ASSERT_EQ(sink.messages.size(), 1u) << got.str();
    const ReceivedMessage& m = sink.messages[0];
    const ExpectedMessage& e = c.expected;
    EXPECT_EQ(m.speed, e.speed);
    EXPECT_EQ(m.header.type, e.type);
    EXPECT_EQ(m.header.flags, e.flags);
    EXPECT_EQ(m.header.sender, e.sender);
    EXPECT_EQ(m.header.recipient, e.recipient);
    EXPECT_EQ(m.header.msgNumber, e.msgNumber);
    EXPECT_EQ(m.header.length, e.length);
    // Only the first `length` bytes are compared, so any bytes after the declared length play no
    // part.
    EXPECT_EQ(hexOf(m.body.data(), m.header.length), e.bodyHex);
    EXPECT_EQ(m.faultCount, e.faultCount);
    EXPECT_EQ(m.symbolCount, e.symbolCount);
    // A value of -1 skips the check; kCases uses it for the noisy recording.
    if (e.correctedErrors >= 0) {
        EXPECT_EQ(m.correctedErrors, e.correctedErrors);
    }
    // The CRC is recomputed over the received bytes, independently of the table, and must match
    // the header's bodyCrc.
    EXPECT_EQ(crc16(m.body.data(), m.header.length), m.header.bodyCrc) << "body CRC";
}

TEST_P(Recordings, DecodeExactlyTheKnownMessage) { expectKnownMessage(GetParam(), false); }

TEST_P(Recordings, EnhancedModeGivesTheSameMessage) { expectKnownMessage(GetParam(), true); }

// Test names are the file name up to its first dot, so "known_text_s1.wav" becomes
// "known_text_s1".
INSTANTIATE_TEST_SUITE_P(KnownTransmissions, Recordings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RecordingCase>& info) {
                             std::string name = info.param.wav;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// The same recordings, plus the 48 kHz one, through the station's own sample
// chain (decimation and resampling to 12000 Hz) as the file decoder runs it.
TEST(RecordingsThroughSampleChain, EveryRecordingGivesItsOneMessage)
{
    struct Case {
        const char* wav;
        int speed, msgNumber, length, symbolCount;
    };
    // The 48 kHz file appears only here, because this path goes through the station's rate
    // conversion, whereas expectKnownMessage requires 12000 Hz.
    const Case cases[] = {{"known_text_s1.wav", 1, 9, 7, 120},
                          {"known_text_s4_48k.wav", 4, 41, 21, 180},
                          {"known_text_s16.wav", 16, 42, 41, 300},
                          {"known_gps_s32.wav", 32, 43, 32, 240},
                          {"known_beacon_s32_noisy.wav", 32, 44, 13, 180}};
    // Each file is decoded twice, standard then enhanced, each time into a fresh sink so the
    // counts do not add up.
    for (const Case& c : cases)
        for (const bool enhanced : {false, true}) {
            SCOPED_TRACE(enhanced ? "enhanced" : "standard");
            RecordingSink sink;
            // The ASSERT leaves the whole test, so a file that fails here hides the cases after
            // it.
            ASSERT_TRUE(test::decodeRecording(std::string(VELTRIN_TEST_DATA) + "/" + c.wav, enhanced, sink)) << c.wav;
            ASSERT_EQ(sink.messages.size(), 1u) << c.wav;
            const ReceivedMessage& m = sink.messages[0];
            EXPECT_EQ(m.speed, c.speed) << c.wav;
            EXPECT_EQ(m.header.msgNumber, c.msgNumber) << c.wav;
            EXPECT_EQ(m.header.length, c.length) << c.wav;
            EXPECT_EQ(m.faultCount, 0) << c.wav;
            EXPECT_EQ(m.symbolCount, c.symbolCount) << c.wav;
            EXPECT_EQ(crc16(m.body.data(), m.header.length), m.header.bodyCrc) << c.wav;
        }
}

}  // namespace
}  // namespace veltrin
