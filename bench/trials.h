#pragma once
// Seeded trial transmissions for the benchmarks that count what arrives:
// a 25-character text message (header and three data blocks) made at 12000 Hz with
// white noise, fed straight to one decoder per decoding mode, as the
// resampler would hand it over, and the verdict on what each mode made of it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "modem/crc16.h"
#include "modem/ifsk16_decoder.h"
#include "modem/ifsk16_modulator.h"
#include "modem/test_signal.h"
#include "modem/transmission.h"

namespace veltrin::bench {

// What each trial's transmission turned into.
struct Outcome : MessageSink {
    int complete = 0;  // header and body as sent, no fault
    int faulty = 0;    // the sent header, but faults counted or the body differs
    int headless = 0;  // blocks without their header
    int foreign = 0;   // a header that was never sent: a miscorrection
    OutgoingMessage sent;
    void dispatchReceivedMessage(ReceivedMessage m) override
    {
        const Msg_header want = sealedHeader(sent);
        if (m.header.type == 0) {
            ++headless;
            return;
        }
        const bool sameHeader = m.header.type == want.type && m.header.sender == want.sender &&
                                m.header.recipient == want.recipient && m.header.msgNumber == want.msgNumber &&
                                m.header.length == want.length && m.header.bodyCrc == want.bodyCrc;
        if (!sameHeader) {
            ++foreign;
            return;
        }
        const bool sameBody = crc16(m.body.data(), m.header.length) == want.bodyCrc &&
                              std::equal(sent.body.begin(), sent.body.end(), m.body.begin());
        ++(sameBody && m.faultCount == 0 ? complete : faulty);
    }
    void clear() { complete = faulty = headless = foreign = 0; }
};

inline int trialsPerPoint()
{
    const char* env = std::getenv("VELTRIN_SENS_TRIALS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 20;
}

// How the transmitter and the sound card are off.
struct Impairment {
    double snrDb = 0.0;
    double freqOffsetHz = 0.0;  // transmitter above its nominal tones
    double clockPpm = 0.0;      // the recording's real rate above its nominal 12000 Hz
};

// The standard decoder (mode 0) and the enhanced one (mode 1), each with its
// own outcome, fed the same trials.
class TrialDecoders {
public:
    static constexpr int kModes = 2;

    TrialDecoders()
    {
        settings_[1].enhancedDecoder = 1;
        for (int m = 0; m < kModes; ++m) {
            decoder_[m] = std::make_unique<TIfsk16Decoder>();
            DecoderLinks links;
            links.sink = &outcome[m];
            links.options = &settings_[m];
            decoder_[m]->setLinks(links);
        }
    }

    // One transmission; `seed` picks the message and the noise. Modes whose
    // bit in `modes` is clear are not run.
    void run(int speed, const Impairment& how, std::uint64_t seed, unsigned modes = 3)
    {
        SignalPart part;
        part.message.sender = static_cast<std::uint16_t>(1000 + seed % 1000);
        part.message.recipient = 77;
        part.message.msgNumber = static_cast<std::uint8_t>(seed / 1000);
        const std::string text = "Sensitivity trial " + std::to_string(1000 + seed % 1000) + "...";  // 25 bytes
        part.message.body.assign(text.begin(), text.end());
        part.modulator.speed = speed;
        part.modulator.freqOffsetHz = how.freqOffsetHz;
        TestSignalSettings s;
        s.nominalRate = 12000.0;
        s.realRate = 12000.0 * (1.0 + how.clockPpm * 1e-6);
        s.snrDb = how.snrDb;
        s.noiseSeed = 0x5EED0000ull + static_cast<std::uint64_t>(speed) * 100000 + seed;
        s.leadS = 2.0 * symbolSamplesAt12k(speed) / 12000.0 * 11.0;  // noise history first
        s.trailS = 12.0 * symbolSamplesAt12k(speed) / 12000.0;
        const std::vector<std::int16_t> pcm = toPcm16(makeTestSignal({part}, s).samples);
        for (int m = 0; m < kModes; ++m) {
            if (!((modes >> m) & 1u))
                continue;
            outcome[m].sent = part.message;
            decoder_[m]->Setup(speed, speed <= 4 ? 2 : 1, defaultCentreHz(speed));
            for (std::int16_t x : pcm)
                decoder_[m]->PutSample(static_cast<float>(x));
        }
    }

    Outcome outcome[kModes];
    const TIfsk16Decoder& decoder(int mode) const { return *decoder_[mode]; }

private:
    Settings settings_[kModes];
    std::unique_ptr<TIfsk16Decoder> decoder_[kModes];
};

}  // namespace veltrin::bench
