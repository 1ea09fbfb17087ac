// veltrin-decode end to end: the recordings of an independent transmitter,
// a generated recording of several messages, refusals, usage errors and
// storing messages as the station does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include "json_reader.h"
#include "modem/gps_payload.h"
#include "platform/cp1251.h"
#include "wav_files.h"

namespace veltrin {
namespace {

using test::Json;
using test::TempDir;

// Directory of the built tools, from the VELTRIN_BIN_DIR define; runTool puts each tool name after
// it.
const std::string kBin = VELTRIN_BIN_DIR;
// Directory of the test data, from the VELTRIN_TEST_DATA define: recordings.json and the WAV files
// that cases name relative to it.
const std::string kData = VELTRIN_TEST_DATA;

// Result of one tool run: exit code, stdout and stderr kept apart. The status stays -1 when popen
// fails or the child does not exit normally, so it can't be mistaken for the codes 0, 2 and 64 the
// tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
    // Splits stdout at each newline and parses every line as one JSON object, as --json prints
    // them. Json::parse throws on any line that is not JSON, an empty one included, and that fails
    // the test.
    std::vector<Json> json() const
    {
        std::vector<Json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(Json::parse(line));
        return lines;
    }
};

// Reads a whole file as bytes. Binary mode keeps CR LF pairs, which the stored message files are
// checked for. A file that can't be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

ToolRun runTool(const std::string& tool, const std::string& args, const TempDir& dir)
{
    ToolRun r;
    const std::string errFile = dir.file("stderr.txt");
    const std::string cmd = "'" + kBin + "/" + tool + "' " + args + " 2>'" + errFile + "'";
    // All of stdout is read before pclose, because pclose waits for the child, and a child blocked
    // on a full pipe would never exit.
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    // A child killed by a signal gives -1 rather than an exit code.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // stderr is read only after pclose, when the child has finished writing the file.
    r.err = readText(errFile);
    return r;
}

// Checks a decoder line against an expected message. The file field must equal the path exactly as
// it was passed. A listed key is compared only when the expectation has it with a non-null value,
// so recordings.json can leave a count such as correctedErrors as null to skip it. If the decoder
// leaves out a key that is compared, got[key] throws.
void expectMessage(const Json& got, const Json& want, const std::string& file)
{
    EXPECT_EQ(got["file"].text, file);
    for (const char* key : {"speed", "type", "flags", "recipient", "sender", "msgNumber", "length", "faultCount",
                            "symbolCount", "correctedErrors"}) {
        if (want.has(key) && want[key].kind != Json::Null) {
            // asInt truncates the double to long, which is exact for these integer fields.
            EXPECT_EQ(got[key].asInt(), want[key].asInt()) << key;
        }
    }
    // The body is compared as JSON text, which for these messages is the hex of the body bytes.
    // The expectation must therefore carry a body key, or operator[] throws.
    EXPECT_EQ(got["body"].text, want["body"].text);
    // The decoder prints crcOk, while expectations name the same verdict bodyCrcOk.
    EXPECT_EQ(got["crcOk"].boolean, want["bodyCrcOk"].boolean);
}

// The keys --json adds by message type; an empty text or position means the
// key must be absent.
struct Motion {
    double speed;
    double course;
    std::optional<int> altitude;  // none: null
    double accuracy;
};
// Expected position object. time nullptr requires time, latitude and longitude to be absent. An
// empty motion requires speed, course, altitude and accuracy to be absent. The two flags must
// match positionCrcOk and motionCrcOk, and both keys must be JSON booleans.
struct Position {
    const char* time;  // nullptr: no time, latitude and longitude
    double latitude;
    double longitude;
    std::optional<Motion> motion;
    bool positionCrcOk;
    bool motionCrcOk;
};
// Expected content of one decoded message, as expectContent checks it against one --json line.
struct Content {
    std::optional<std::string> text;
    std::optional<Position> position;
};

// ASSERTs on the presence of text and position return from this function at the first mismatch, so
// nothing after them reads a missing key. The value checks below are guarded by p.has as well, so
// a missing key gives one failure instead of a throw. The motion values use EXPECT_DOUBLE_EQ,
// which leaves no tolerance: the decoder must print 36.2 exactly, not something within one payload
// unit.
void expectContent(const Json& got, const Content& want)
{
    ASSERT_EQ(got.has("text"), want.text.has_value());
    if (want.text) {
        EXPECT_EQ(got["text"].text, *want.text);
    }
    ASSERT_EQ(got.has("position"), want.position.has_value());
    if (!want.position)
        return;
    const Json& p = got["position"];
    const Position& w = *want.position;
    EXPECT_EQ(p["positionCrcOk"].kind, Json::Bool);
    EXPECT_EQ(p["positionCrcOk"].boolean, w.positionCrcOk);
    EXPECT_EQ(p["motionCrcOk"].kind, Json::Bool);
    EXPECT_EQ(p["motionCrcOk"].boolean, w.motionCrcOk);
    // The time and both coordinates come and go together, all three tied to whether a time is
    // expected.
    for (const char* key : {"time", "latitude", "longitude"})
        EXPECT_EQ(p.has(key), w.time != nullptr) << key;
    if (w.time && p.has("time")) {
        EXPECT_EQ(p["time"].text, w.time);
        // The sender rounds to the nearest unit of the payload.
        const double tolerance = kGpsDegreesPerUnit / 2 + 1e-10;
        EXPECT_NEAR(p["latitude"].number, w.latitude, tolerance);
        EXPECT_NEAR(p["longitude"].number, w.longitude, tolerance);
    }
    for (const char* key : {"speed", "course", "altitude", "accuracy"})
        EXPECT_EQ(p.has(key), w.motion.has_value()) << key;
    if (w.motion && p.has("speed")) {
        EXPECT_DOUBLE_EQ(p["speed"].number, w.motion->speed);
        EXPECT_DOUBLE_EQ(p["course"].number, w.motion->course);
        EXPECT_DOUBLE_EQ(p["accuracy"].number, w.motion->accuracy);
        // An unknown altitude must be JSON null, not an absent key: whenever motion is present,
        // the altitude key is too.
        EXPECT_EQ(p["altitude"].kind, w.motion->altitude ? Json::Number : Json::Null);
        if (w.motion->altitude) {
            EXPECT_EQ(p["altitude"].asInt(), *w.motion->altitude);
        }
    }
}

// The text and position of each recording's messages: their body bytes, and
// the fix time of the stored file name, in recordings.json.
const std::map<std::string, std::vector<Content>> kRecordedContent = {
    {"known_text_s1", {{"CQ 1.46", {}}}},
    {"known_text_s4_48k", {{"Known test at 5.86 Bd", {}}}},
    {"known_text_s16", {{"Three data blocks at 23.44 Bd, all clean.", {}}}},
    {"known_gps_s32", {{"Santiago", Position{"2024-04-05T19:34:38Z", -33.5, -70.25, Motion{36.2, 271.5, 540, 4.8}, true, true}}}},
    {"known_beacon_s32_noisy", {{"Beacon, -3 dB", {}}}},
};

// Decodes each recording listed in recordings.json with that case's receiver options (sampling
// frequency, centre, and --lsb when inverse is set). It then checks the number of messages, each
// message's fields, and the content from kRecordedContent under the case's name. A case added to
// recordings.json without an entry there fails the ASSERT below.
TEST(DecodeTool, RecordingsGiveExactlyTheirMessages)
{
    TempDir dir;
    const Json cases = Json::parse(readText(kData + "/recordings.json"))["cases"];
    // Stops an empty cases list from passing without checking anything.
    ASSERT_FALSE(cases.items.empty());
    for (const Json& c : cases.items) {
        SCOPED_TRACE(c["name"].text);
        const Json& rx = c["receiver"];
        std::ostringstream args;
        args << "--json --sampling-freq " << rx["samplingFreq"].number << " --centre " << rx["centreHz"].number
             << (rx["inverse"].boolean ? " --lsb" : "") << " '" << kData << "/" << c["wav"].text << "'";
        const ToolRun r = runTool("veltrin-decode", args.str(), dir);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto got = r.json();
        const auto& want = c["expected"]["messages"].items;
        // ASSERT before indexing got, so a short output can't be read past its end.
        ASSERT_EQ(got.size(), want.size()) << r.out;
        for (std::size_t i = 0; i < want.size(); ++i)
            expectMessage(got[i], want[i], kData + "/" + c["wav"].text);
        const auto content = kRecordedContent.find(c["name"].text);
        ASSERT_NE(content, kRecordedContent.end()) << "no text or position given for this recording";
        // The content list must have one entry per decoded message, in the same order.
        ASSERT_EQ(content->second.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            expectContent(got[i], content->second[i]);
    }
}

// One recording of one message per case, from the case's veltrin-gen options.
template <class Cases>
ToolRun generateCases(const Cases& cases, const std::string& wav, const TempDir& dir)
{
    // The first case's options follow the output name, and every later case is put after
    // --message, which starts another message in the same recording. The decoded lines come back
    // in this order, which lets the callers pair got[i] with cases[i].
    std::string args = "--quiet -o '" + wav + "'";
    for (std::size_t i = 0; i < cases.size(); ++i)
        args += (i == 0 ? " " : " --message ") + cases[i].genArgs;
    return runTool("veltrin-gen", args, dir);
}

// Concatenates s times times; zero or a negative count gives an empty string.
std::string repeated(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

TEST(DecodeTool, JsonGivesTheTextAsStoredAndThePositionOfGeneratedMessages)
{
    const std::string bullet = "\xE2\x80\xA2";  // U+2022, how the file shows bytes 0x00 and 0x95
    struct Case {
        const char* what;
        std::string genArgs;
        Content want;
    };
    // In the control-byte case, each body byte becomes one character of the expected text, in
    // order: 0x00 and 0x95 turn into the bullet, 0x98 into the two UTF-8 bytes of U+0098, 0xFF and
    // 0xC0 into two Cyrillic letters, and the rest stay as they are. In the lost-header case, the
    // 248 bullets are the 8 zero bytes plus 240 bytes never received, 252 characters with Lost.
    // For the epoch-seconds time, 86399 is the last second of the epoch's first day.
    const std::vector<Case> cases = {
        {"Cyrillic text", "--text 'Привет, мир! Ёё №5'", {"Привет, мир! Ёё №5", {}}},
        {"control bytes, quote, backslash, 0x98, 0x00 and filler", "--body-hex 0001090d0a225c7f9895ffc041",
         {bullet + "\x01\t\r\n\"\\\x7F\xC2\x98" + bullet + "яАA", {}}},
        {"Cyrillic beacon", "--type beacon --from 30303 --text 'Маяк \"7\"'", {"Маяк \"7\"", {}}},
        {"fix with motion and its comment",
         "--type gps --lat 55.7558 --lon 37.6173 --gps-time 2024-02-29T23:59:59Z --gps-speed 12.3"
         " --gps-course 45.67 --gps-alt 156 --gps-accuracy 3.5 --text Moscow",
         {"Moscow", Position{"2024-02-29T23:59:59Z", 55.7558, 37.6173, Motion{12.3, 45.67, 156, 3.5}, true, true}}},
        {"south-west, altitude unknown, extreme motion values",
         "--type gps --lat -33.4489 --lon -179.9999999 --gps-time 1712345400 --gps-speed 6553.5"
         " --gps-course 359.99 --gps-accuracy 0.1",
         {"", Position{"2024-04-05T19:30:00Z", -33.4489, -179.9999999, Motion{6553.5, 359.99, std::nullopt, 0.1},
                       true, true}}},
        {"motion check wrong", "--type gps --lat 1e-7 --lon -1e-7 --gps-time 86399 --gps-quality 1",
         {"", Position{"1970-01-01T23:59:59Z", 1e-7, -1e-7, std::nullopt, true, false}}},
        {"position check wrong", "--type gps --lat 10 --lon 10 --gps-time 1712345400 --gps-quality 0",
         {"", Position{nullptr, 0, 0, std::nullopt, false, false}}},
        {"fix time 0: no position", "--type gps --lat 10 --lon 10 --gps-time 0",
         {"", Position{nullptr, 0, 0, std::nullopt, true, true}}},
        // 4 letters and 8 zero bytes fill the one block sent; the rest of the
        // 252 bytes was never received.
        {"header lost", "--no-header --text Lost", {"Lost" + repeated(bullet, 248), {}}},
    };
    TempDir dir;
    const std::string wav = dir.file("content.wav");
    // All cases go into one recording, so a single decoder run covers them in order.
    const ToolRun gen = generateCases(cases, wav, dir);
    ASSERT_EQ(gen.status, 0) << gen.err;

    const std::string store = dir.file("station");
    // --store writes the station's files under store/VeltrinData as the JSON lines are printed.
    const ToolRun r = runTool("veltrin-decode", "--json --store '" + store + "' '" + wav + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // The explicit length 4 is needed because the literal starts with a NUL, which would otherwise
    // end it at length zero. NUL, 0x01, tab and CR must appear only as escapes inside JSON
    // strings. LF is left out of the set because it separates the lines.
    EXPECT_EQ(r.out.find_first_of(std::string("\0\x01\t\r", 4)), std::string::npos) << "control bytes escaped";
    const auto got = r.json();
    ASSERT_EQ(got.size(), cases.size()) << r.out;

    // The text is the one the stored message file holds, between its verdict
    // line and its end.
    std::vector<std::string> stored;
    // Gathers every stored text file: all files under MESSAGES.TXT and MESSAGES.BEA, and only the
    // .TXT files under MESSAGES.GPS. The trailing slash in each pattern skips the folder entry
    // itself. Contents are converted from cp1251 so they compare with the UTF-8 expectations.
    for (const auto& e : std::filesystem::recursive_directory_iterator(store + "/VeltrinData")) {
        const std::string path = e.path().string();
        if (path.find("/MESSAGES.TXT/") != std::string::npos || path.find("/MESSAGES.BEA/") != std::string::npos ||
            (path.find("/MESSAGES.GPS/") != std::string::npos && e.path().extension() == ".TXT"))
            stored.push_back(cp1251ToUtf8(readText(path)));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        expectContent(got[i], cases[i].want);
        if (!cases[i].want.text)
            continue;
        // A GPS file shows its text after the position.
        const std::string inFile =
            (cases[i].want.position ? "Text: " : "\r\n") + *cases[i].want.text + "\r\n";
        // Any stored file may match, so this proves the text was stored somewhere, not which file
        // holds which case.
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                                [&](const std::string& f) { return f.find(inFile) != std::string::npos; }))
            << "no message file holds it";
    }
}

// Checks the plain, non-JSON line of each generated message from the header's verdict onwards. For
// GPS messages, the coordinates have six decimals and a hemisphere letter. Speed is in km/h with
// one decimal, course is in degrees, and altitude appears only when it was given. A damaged motion
// check replaces the motion, and a damaged position check also drops time and coordinates. The
// non-ASCII bytes and the backslash in the plain text, and the zero byte in the hex case, appear
// as \x escapes.
TEST(DecodeTool, PlainLineShowsThePositionAndCommentOfAGpsMessage)
{
    struct Case {
        const char* what;
        std::string genArgs;
        std::string want;  // the line after the header's verdict
    };
    // No speed or course is given, so the first case's line shows 0.0 km/h and 0.0 deg.
    const std::string fix = "--type gps --lat 52.52 --lon 13.405 --gps-time 2024-04-05T19:30:00Z --text Mobile";
    const std::vector<Case> cases = {
        {"both checks right", fix, "GPS 2024-04-05 19:30:00Z 52.520000N 13.405000E 0.0 km/h 0.0 deg: Mobile"},
        {"south-west with altitude, no comment",
         "--type gps --lat -33.5 --lon -70.25 --gps-time 1712345678 --gps-speed 36.2 --gps-course 271.5 --gps-alt 540",
         "GPS 2024-04-05 19:34:38Z 33.500000S 70.250000W 36.2 km/h 271.5 deg 540 m"},
        {"motion check wrong", fix + " --gps-quality 1",
         "GPS 2024-04-05 19:30:00Z 52.520000N 13.405000E motion damaged: Mobile"},
        {"position check wrong", fix + " --gps-quality 0", "GPS position damaged: Mobile"},
        {"fix time 0", "--type gps --gps-time 0 --text 'No fix'", "GPS no position: No fix"},
        {"comment as the text of a message", "--type gps --gps-time 0 --text 'Дом \\'",
         "GPS no position: \\xC4\\xEE\\xEC \\x5C"},
        {"beacon as before", "--type beacon --text 'QRV 7'", "QRV 7"},
        {"text as before", "--body-hex 41003138", "A\\x0018"},
    };
    TempDir dir;
    const std::string wav = dir.file("gps.wav");
    const ToolRun gen = generateCases(cases, wav, dir);
    ASSERT_EQ(gen.status, 0) << gen.err;

    // Without --json the decoder prints one plain line per message.
    const ToolRun r = runTool("veltrin-decode", "'" + wav + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), cases.size()) << r.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Only the part after the verdict is compared, so the header fields before it don't
        // matter. find returns the first occurrence, which is the header's even if the text
        // contains the same marker.
        const std::string verdictEnd = " faults): ";
        const std::size_t at = lines[i].find(verdictEnd);
        ASSERT_NE(at, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(at + verdictEnd.size()), cases[i].want);
    }
}

// Checks that a file name containing both valid UTF-8 and a byte that is not UTF-8 still yields a
// single parsable JSON line.
TEST(DecodeTool, JsonLinesStayValidForAnyFileName)
{
    // A name with UTF-8 (kept) and a byte that is no UTF-8 at all (escaped).
    TempDir dir;
    const std::string name = dir.file("caf\xC3\xA9-\xFF.wav");
    std::filesystem::copy_file(kData + "/known_gps_s32.wav", name);
    const ToolRun r = runTool("veltrin-decode", "--json '" + name + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("caf\xC3\xA9-\\u00ff.wav\""), std::string::npos) << r.out;
    // Json::parse rejects text that is not UTF-8, so a raw 0xFF left in the output would throw
    // here.
    ASSERT_EQ(r.json().size(), 1u);
}

TEST(DecodeTool, GeneratedRecordingOfSeveralSpeedsDecodesToExactlyItsMessages)
{
    TempDir dir;
    const std::string wav = dir.file("several.wav");
    // Four messages at 24000 samples per second: speed 4, speed 16, a speed-32 beacon and speed 1,
    // in that order.
    const ToolRun gen = runTool("veltrin-gen",
                            "--quiet -o '" + wav +
                                "' --rate 24000 --speed 4 --from 777 --to 4242 --number 7 --text 'Five point nine'"
                                " --message --speed 16 --from 31000 --to 2 --number 42 --text 'Twenty three'"
                                " --message --speed 32 --type beacon --from 30303 --number 44 --text Beacon"
                                " --message --speed 1 --from 5 --to 6 --number 1 --text Slow",
                            dir);
    ASSERT_EQ(gen.status, 0) << gen.err;
    const ToolRun r = runTool("veltrin-decode", "--json '" + wav + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto got = r.json();
    // Expected lines in generation order. length is the body's byte count, for example Slow is 4
    // bytes, 536c6f77 in hex. The beacon, given no --to, carries recipient 0.
    const char* want[] = {
        R"({"speed":4,"type":5,"flags":160,"recipient":4242,"sender":777,"msgNumber":7,"length":15,
            "body":"4669766520706f696e74206e696e65","faultCount":0,"bodyCrcOk":true})",
        R"({"speed":16,"type":5,"flags":160,"recipient":2,"sender":31000,"msgNumber":42,"length":12,
            "body":"5477656e7479207468726565","faultCount":0,"bodyCrcOk":true})",
        R"({"speed":32,"type":6,"flags":160,"recipient":0,"sender":30303,"msgNumber":44,"length":6,
            "body":"426561636f6e","faultCount":0,"bodyCrcOk":true})",
        R"({"speed":1,"type":5,"flags":160,"recipient":6,"sender":5,"msgNumber":1,"length":4,
            "body":"536c6f77","faultCount":0,"bodyCrcOk":true})",
    };
    ASSERT_EQ(got.size(), std::size(want)) << r.out;
    for (std::size_t i = 0; i < got.size(); ++i)
        expectMessage(got[i], Json::parse(want[i]), wav);

    // With the 16 Bd decoder off its message is not heard; nothing else changes.
    const ToolRun without16 = runTool("veltrin-decode", "--json --disable 16 '" + wav + "'", dir);
    EXPECT_EQ(without16.status, 0);
    const auto rest = without16.json();
    ASSERT_EQ(rest.size(), 3u) << without16.out;
    // The remaining lines keep their order in the recording: 4, 32, 1.
    EXPECT_EQ(rest[0]["speed"].asInt(), 4);
    EXPECT_EQ(rest[1]["speed"].asInt(), 32);
    EXPECT_EQ(rest[2]["speed"].asInt(), 1);
}

// Two files that can't be decoded are given before one good file. Each refused one must be
// reported on stderr, the good one still decoded, and the exit code 2.
TEST(DecodeTool, RefusedFilesAreReportedAndTheOthersStillDecoded)
{
    TempDir dir;
    // A 2000-sample 16-bit mono WAV at 44100 Hz, a rate the decoder refuses.
    ASSERT_TRUE(test::soxWav16(dir, test::testSamples(2000), 44100, 1, dir.file("44k.wav")));
    const std::string good = kData + "/known_gps_s32.wav";
    const ToolRun r = runTool("veltrin-decode",
                          "'" + dir.file("44k.wav") + "' '" + dir.file("none.wav") + "' '" + good + "'", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("44k.wav: Unsupported sample rate!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("none.wav: File Open Error!"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('%'), std::string::npos) << "no progress line when stderr is not a terminal";
    // The plain line shows the speed in Bd, the type, the flags in hex, sender, recipient, message
    // number, body length and the CRC verdict.
    EXPECT_NE(r.out.find("known_gps_s32.wav: 47Bd type 6 flags A4 from 20202 to 7 #43 len 32 CRC OK"),
              std::string::npos)
        << r.out;
}

// Each bad command line must give exit code 64, nothing on stdout, and a message prefixed with the
// tool name on stderr. The bad lines are: no arguments, an unknown option, an unaccepted speed, an
// empty item in the list, an out-of-range or non-numeric rate, a zero centre, a missing option
// value, a day that doesn't exist in that month, and a value given to a flag.
TEST(DecodeTool, BadCommandLinesExitWith64)
{
    TempDir dir;
    const std::string file = "'" + kData + "/known_gps_s32.wav'";
    const std::vector<std::string> bad = {"", "--bogus " + file, "--disable 5 " + file,
                                          "--disable 1,,4 " + file, "--sampling-freq 1000 " + file,
                                          "--sampling-freq abc " + file, "--centre 0 " + file, "--centre",
                                          "--start-time '2024-02-30 10:00:00' " + file, "--json=1 " + file};
    for (const std::string& args : bad) {
        SCOPED_TRACE(args);
        const ToolRun r = runTool("veltrin-decode", args, dir);
        EXPECT_EQ(r.status, 64);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("veltrin-decode: "), std::string::npos);
    }
    // --help is not a usage error: exit 0, with the usage text on stdout.
    const ToolRun help = runTool("veltrin-decode", "--help", dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: veltrin-decode"), std::string::npos);
}

// Stores two files' messages on a clock set by --utc and --start-time, with VELTRIN.INI in the
// store directory read for the comment and the time marks.
TEST(DecodeTool, StoreWritesTheStationsFilesOnTheRecordingsClock)
{
    TempDir dir;
    const std::string store = dir.file("station");
    std::filesystem::create_directories(store);
    {
        std::ofstream ini(store + "/VELTRIN.INI", std::ios::binary);
        // The ini lines end in CRLF, like the station's own files.
        ini << "[General]\r\naddComment=1\r\ncommentText=Heard offline\r\nrawLogTimeMarks=1\r\n";
    }
    // A relative file name still means the file beside the caller.
    const std::string relative =
        std::filesystem::relative(kData + "/known_text_s16.wav", std::filesystem::current_path()).string();
    const ToolRun r = runTool("veltrin-decode",
                          "--store '" + store + "' --utc --start-time '2024-04-05 23:59:30' '" + kData +
                              "/known_text_s4_48k.wav' '" + relative + "'",
                          dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // One plain line per decoded message, one from each file.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);

    // The first message ends about 34 s into the first file, past midnight;
    // the second file continues the clock.
    std::vector<std::string> names;
    // Collects the regular files only, as paths relative to VeltrinData, so the names compare
    // without the temporary directory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(store + "/VeltrinData"))
        if (e.is_regular_file())
            names.push_back(std::filesystem::relative(e.path(), store + "/VeltrinData").string());
    // Sorting makes the order fixed: 240405 before 240406, and within 240406 MESSAGES.TXT before
    // log240406.txt, because uppercase M sorts before lowercase l.
    std::sort(names.begin(), names.end());
    // Four files: the log of the start day, two message files dated the next day, and the next
    // day's log.
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "240405/log240405.txt");
    // The seconds are matched as a range because the exact end time depends on decoding. A start
    // of 23:59:30 plus about 34 s gives 000004, inside 00–09.
    EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(240406/MESSAGES\.TXT/240406-0000(0[0-9])-REC-OK-0309-1092-29-0\.TXT)")))
        << names[1];
    // The second file's message comes after the whole first file has been added to the clock, so
    // it lands 10 to 59 seconds after midnight.
    EXPECT_TRUE(std::regex_match(names[2], std::regex(R"(240406/MESSAGES\.TXT/240406-0000[1-5][0-9]-REC-OK-7918-0002-2A-0\.TXT)")))
        << names[2];
    EXPECT_EQ(names[3], "240406/log240406.txt");

    std::string first;
    // The first message's file is the one whose name ends with the fields matched at names[1].
    for (const auto& e : std::filesystem::directory_iterator(store + "/VeltrinData/240406/MESSAGES.TXT"))
        if (e.path().string().find("-29-0.TXT") != std::string::npos)
            first = readText(e.path().string());
    EXPECT_NE(first.find("Known test at 5.86 Bd"), std::string::npos) << first;
    EXPECT_NE(first.find("Heard offline"), std::string::npos) << "comment from VELTRIN.INI";
    // The log of the start day holds the first message, although its message file is filed under
    // the next day.
    const std::string log = readText(store + "/VeltrinData/240405/log240405.txt");
    EXPECT_NE(log.find("Known test at 5.86 Bd"), std::string::npos) << log;
    // Time marks of the form <hh:mm:ss>, just after midnight on the recording's clock.
    EXPECT_TRUE(std::regex_search(log, std::regex("<00:00:0[0-9]>"))) << "time marks from VELTRIN.INI: " << log;
}

}  // namespace
}  // namespace veltrin
