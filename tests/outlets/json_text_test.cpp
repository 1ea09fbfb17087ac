// The shared JSON writer: whatever bytes a message or a file name holds, each
// line is one valid JSON object that gives the text back.
#include <gtest/gtest.h>

#include <chrono>

#include "messages/message_record.h"
#include "modem/crc16.h"
#include "outlets/json_text.h"
#include "outlets/message_json.h"

namespace veltrin {
namespace {

// Each case checks the escaped form inside the line, that the line holds no raw newline, and what
// a JSON parser reads back.
TEST(JsonText, EveryStringStaysOneValidLine)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string inLine;   // what the line must hold
        std::string readBack; // what a reader gets back
    } cases[] = {
        {"UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"invalid byte escaped", "a\xFF", "a\\u00ff", "a\xC3\xBF"},
        {"lone continuation", "\x80", "\\u0080", "\xC2\x80"},
        {"surrogate half is not UTF-8", "\xED\xA0\x80", "\\u00ed\\u00a0\\u0080", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"C1 control escaped", "\xC2\x98", "\\u0098", "\xC2\x98"},
        {"C0 controls, quote, backslash, DEL", std::string("\x00\x01\n\"\\\x7F", 6),
         "\\u0000\\u0001\\n\\\"\\\\\\u007f", std::string("\x00\x01\n\"\\\x7F", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is wrapped as the value of key "s" so the parsed object can be read back.
        const std::string line = jsonLine(Json{{"s", jsonSafeText(c.bytes)}});
        EXPECT_NE(line.find(c.inLine), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const nlohmann::json back = nlohmann::json::parse(line);
        EXPECT_EQ(back["s"].get<std::string>(), c.readBack);
    }
}

TEST(JsonText, TimesAreUtcWithMilliseconds)
{
    using namespace std::chrono;
    const system_clock::time_point t{milliseconds(1709287200123LL)};
    EXPECT_EQ(isoUtcMillis(t), "2024-03-01T10:00:00.123Z");
    // One millisecond before the epoch gives the previous second with .999, so the split into
    // seconds and milliseconds floors rather than truncating towards zero.
    EXPECT_EQ(isoUtcMillis(system_clock::time_point{milliseconds(-1)}), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(isoUtcSeconds(0), "1970-01-01T00:00:00Z");
}

TEST(MessageJson, EventCarriesKindRateFilesAndDecoding)
{
    ReceivedMessage m;
    const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
    for (std::size_t i = 0; i < text.size(); ++i)
        m.body[i] = static_cast<std::uint8_t>(text[i]);
    m.header.type = 5;
    m.header.length = static_cast<std::uint8_t>(text.size());
    // The CRC covers exactly header.length bytes, which is why crcOk must come out true.
    m.header.bodyCrc = crc16(m.body.data(), text.size());
    m.header.sender = 101;
    m.speed = 16;
    m.symbolCount = 60;  // one block short: 60 symbols never arrived
    MessageRecord r = buildMessageRecord(m, true, true);
    // A file name with an invalid byte checks that file names pass through the same escaping as
    // the text.
    r.files = {"VeltrinData/260301/MESSAGES.TXT/x\xFF.TXT"};
    const nlohmann::json j = nlohmann::json::parse(jsonLine(messageEventJson(r)));
    EXPECT_EQ(j["kind"], "text");
    EXPECT_EQ(j["text"], "Привет");
    EXPECT_EQ(j["crcOk"], true);
    EXPECT_EQ(j["symbolCount"], 60);  // as the decoder counted
    EXPECT_DOUBLE_EQ(j["errorRate"].get<double>(), 50.0);
    EXPECT_EQ(j["decoding"], "enhanced");
    EXPECT_EQ(j["files"][0], "VeltrinData/260301/MESSAGES.TXT/x\xC3\xBF.TXT");
    // The event must leave out the position key for this message.
    EXPECT_FALSE(j.contains("position"));
}

}  // namespace
}  // namespace veltrin
