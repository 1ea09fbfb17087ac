/*
 * Turns the veltrin-gen command line into a GenRequest with one SignalPart per message group.
 * readCommandLine yields tokens that index kOptions, and each row's scope decides whether its
 * apply function writes the file and signal settings of the request or the MessageSpec of the
 * current group. A --message opens a new group only after the current one has been touched. After
 * the last token the output path and channel choice are checked, and buildPart turns each spec
 * into a message with body, type and flags. The small parsers share one rule: the whole value must
 * be consumed and lie inside inclusive bounds, or the option is refused.
 */
#include "gen_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "modem/gps_payload.h"
#include "platform/clock.h"
#include "platform/command_options.h"
#include "platform/cp1251.h"

namespace veltrin::gen {

namespace {

// Chosen by --type or --ack; buildPart derives the header type and default flags from it.
enum class Kind { Text, Gps, Beacon, Ack };

// Everything one --message group can say; turned into a SignalPart at the end.
struct MessageSpec {
    // Set by any Message-scope option; a --message opens a new group only after this is set, and a
    // trailing untouched group is dropped.
    bool touched = false;
    Kind kind = Kind::Text;
    int sender = 1;
    int recipient = 0;
    int number = 1;
    std::string text;
    // When true, --text is converted from UTF-8 to Windows-1251 in buildPart; when false, its
    // bytes go out unchanged.
    bool textIsUtf8 = true;
    // Kept apart from bodyHex so that a --body-hex with no digits still replaces the body, with an
    // empty one.
    bool haveBodyHex = false;
    std::vector<std::uint8_t> bodyHex;
    int flags = -1;  // -1: by kind
    // Without --gps-time the fix time is read from the clock when the part is built.
    bool haveTime = false;
    long long fixTime = 0;
    double lat = 0.0, lon = 0.0;
    double gpsSpeedKmh = 0.0, gpsCourse = 0.0, gpsAccuracyM = 0.0;
    // -9999 is the value the usage text calls unknown altitude; it fits the int16 field it is cast
    // into.
    int gpsAltitude = -9999;
    // 2 keeps both GPS checks as sealed; buildPart spoils the motion check below 2 and the
    // position check below 1.
    int gpsQuality = 2;
    ModulatorSettings modulator;
    TransmissionFaults faults;
    // Blocks from --block, handed to the part as they are, in the order given.
    std::vector<OutgoingBlock> rawBlocks;
};

// Accepts only a complete finite number in [lo, hi]; out is written only on success, so a default
// survives a refused value. With bounds 0..3600, "1.5" gives 1.5, while "1.5s", "nan" or "1e999"
// are refused.
bool parseDouble(const std::string& text, double lo, double hi, double& out)
{
    // strtod on an empty string returns 0 with end at the terminator, which would otherwise pass
    // as a valid zero.
    if (text.empty())
        return false;
    // strtod sets errno only on error, so a value left by earlier calls must be cleared first.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Same contract as parseDouble, for integers; the bounds are inclusive, so 0..255 admits both 0
// and 255.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Decimal, or hexadecimal after "0x"; a leading zero is not octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // With base 16 strtoll also skips the 0x itself, so "0x1F" gives 31; "010" is read in base 10
    // as 10, and a lone "0x" fails because base-10 parsing stops at the x.
    const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    // errno catches overflow beyond long long; the bounds check handles everything inside it.
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "A" or "A:B": B keeps its default when left out.
bool parsePair(const std::string& text, double loA, double hiA, double loB, double hiB, double& a, double& b)
{
    // For "20:6" A is 20 and B is 6; for "20" only A is parsed. When B fails, A may already be
    // written, but the whole pair is refused.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return parseDouble(text, loA, hiA, a);
    return parseDouble(text.substr(0, colon), loA, hiA, a) && parseDouble(text.substr(colon + 1), loB, hiB, b);
}

// Spaces and colons are separators, so "de:ad be" gives the bytes DE AD BE; an odd number of
// digits refuses the value.
bool parseHex(const std::string& text, std::vector<std::uint8_t>& out)
{
    // Bytes are appended below, so the vector is emptied first; a repeated --body-hex therefore
    // replaces rather than extends.
    out.clear();
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':')
            digits += c;
    if (digits.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        long long v = 0;
        // Each digit pair is parsed as "0x" plus the pair within 0..255, so a pair such as "G1"
        // refuses the whole value.
        if (!parseInt("0x" + digits.substr(i, 2), 0, 255, v))
            return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// "HEX" of 12 bytes, optionally followed by "/header", "/next", "/last" or
// "/a,b,c,d" (four sync nibbles); without a pattern the block is a next block.
bool parseBlock(const std::string& text, OutgoingBlock& block)
{
    // Without a slash, substr(0, npos) takes the whole text and the sync pattern defaults to next.
    const std::size_t slash = text.find('/');
    std::vector<std::uint8_t> bytes;
    // The block must be exactly kBlockBytes long; the usage text gives this as 24 hex digits.
    if (!parseHex(text.substr(0, slash), bytes) || bytes.size() != kBlockBytes)
        return false;
    std::copy(bytes.begin(), bytes.end(), block.bytes);
    const std::string sync = slash == std::string::npos ? "next" : text.substr(slash + 1);
    // A named pattern copies kBlockCodewords sync values from the shared table and needs no
    // further checks.
    const std::uint8_t* named = sync == "header" ? HeaderSync : sync == "next" ? NextSync : sync == "last" ? LastSync : nullptr;
    if (named) {
        std::copy(named, named + kBlockCodewords, block.sync);
        return true;
    }
    // Otherwise exactly four decimal values are required: %n records how far sscanf read, so
    // "1,2,3,4x" is refused for its trailing x.
    int n[4];
    int used = 0;
    if (std::sscanf(sync.c_str(), "%d,%d,%d,%d%n", &n[0], &n[1], &n[2], &n[3], &used) != 4 ||
        used != static_cast<int>(sync.size()))
        return false;
    for (int q = 0; q < kBlockCodewords; ++q) {
        // Each sync value is a nibble, 0..15.
        if (n[q] < 0 || n[q] > 15)
            return false;
        block.sync[q] = static_cast<std::uint8_t>(n[q]);
    }
    return true;
}

// Seconds since 1970 UTC, or "YYYY-MM-DD[T ]HH:MM:SS[Z]" in UTC.
bool parseTime(const std::string& text, long long& out)
{
    // A plain integer is taken as seconds first; the upper bound keeps it inside the 32-bit fix
    // time.
    if (parseInt(text, 0, 0xFFFFFFFFll, out))
        return true;
    std::time_t t = 0;
    // Anything else must be a date and time that parseDateTime accepts.
    if (!parseDateTime(text, true, t))
        return false;
    out = static_cast<long long>(t);
    // The parsed time must also fit the unsigned 32-bit field that buildPart casts it into.
    return out >= 0 && out <= 0xFFFFFFFFll;
}

// Builds in a fixed order: body from the text, type and flags from the kind, the GPS payload in
// front, then the --flags override, then a --body-hex body replacing all of it, and last the size
// check. Errors name the group counted from 1.
std::string buildPart(const MessageSpec& spec, int index, SignalPart& part)
{
    // Index 0 gives the prefix "message 1: ".
    const std::string where = "message " + std::to_string(index + 1) + ": ";
    OutgoingMessage& m = part.message;
    // The option parsers have already bounded these to 0..65535 and 0..255, so the narrowing casts
    // keep the values.
    m.sender = static_cast<std::uint16_t>(spec.sender);
    m.recipient = static_cast<std::uint16_t>(spec.recipient);
    m.msgNumber = static_cast<std::uint8_t>(spec.number);
    // The converted text is the starting body of every kind; a GPS message later puts its payload
    // in front of it.
    const std::string text = spec.textIsUtf8 ? utf8ToCp1251(spec.text) : spec.text;
    std::vector<std::uint8_t> body(text.begin(), text.end());
    switch (spec.kind) {
    case Kind::Text:
        m.type = kMsgTypeText;
        m.flags = kMsgFlagsPlain;
        break;
    case Kind::Beacon:
        m.type = kMsgTypePosition;
        m.flags = kMsgFlagsPlain;
        break;
    case Kind::Ack:
        m.type = kMsgTypeAck;
        m.flags = kMsgFlagsPositiveAck;
        // The check sees only --text; a body from --body-hex is applied later and is not refused
        // here.
        if (!body.empty())
            return where + "an acknowledgement carries no text";
        break;
    case Kind::Gps: {
        m.type = kMsgTypePosition;
        m.flags = kMsgFlagsGps;
        GpsPayload g;
        // Without --gps-time the fix time is the clock reading at build time, cast to 32 bits.
        g.fixTime = static_cast<std::uint32_t>(spec.haveTime ? spec.fixTime : static_cast<long long>(clockNow()));
        g.latitude = static_cast<std::int32_t>(std::llround(spec.lat / kGpsDegreesPerUnit));
        g.longitude = static_cast<std::int32_t>(std::llround(spec.lon / kGpsDegreesPerUnit));
        // Speed is carried in tenths of km/h and course in hundredths of a degree: 12.3 km/h
        // becomes 123, and 359.99 degrees becomes 35999; the option bounds of 6553.5 and 360 keep
        // both inside 16 bits.
        g.speed = static_cast<std::uint16_t>(std::lround(spec.gpsSpeedKmh * 10.0));
        g.course = static_cast<std::uint16_t>(std::lround(spec.gpsCourse * 100.0));
        g.altitude = static_cast<std::int16_t>(spec.gpsAltitude);
        // Accuracy is in tenths of a metre, so the largest accepted value, 6553.5 m, becomes
        // 65535, the uint16 maximum.
        g.accuracy = static_cast<std::uint16_t>(std::lround(spec.gpsAccuracyM * 10.0));
        // The checks are sealed over the finished fields first and only then spoiled; in the other
        // order sealing would undo the damage.
        g.sealChecks();
        // XOR with 0xFFFF changes every bit, so the stored check cannot match: quality 1 spoils
        // the motion check, and quality 0 spoils the position check as well.
        if (spec.gpsQuality < 2)
            g.motionCheck ^= 0xFFFF;
        if (spec.gpsQuality < 1)
            g.positionCheck ^= 0xFFFF;
        std::vector<std::uint8_t> payload(kGpsPayloadBytes);
        g.toBytes(payload.data());
        // The payload goes before the text, so the text follows the position as its comment.
        body.insert(body.begin(), payload.begin(), payload.end());
        break;
    }
    }
    // --flags and --ack both set spec.flags, and this replaces the kind's own flags; --ack
    // negative therefore ends up with its own flags rather than the positive default set above.
    if (spec.flags >= 0)
        m.flags = static_cast<std::uint8_t>(spec.flags);
    // A --body-hex body replaces everything built above, including a GPS payload.
    if (spec.haveBodyHex)
        body = spec.bodyHex;
    // Checked after every replacement, so the limit holds for whatever body is finally sent.
    if (body.size() > static_cast<std::size_t>(kMaxMessageBody))
        return where + "body of " + std::to_string(body.size()) + " bytes, at most " +
               std::to_string(kMaxMessageBody) + " fit into one message";
    m.body = std::move(body);
    // Keying, faults and raw blocks are copied as given; buildPart does not check them against
    // each other or against the body.
    part.modulator = spec.modulator;
    part.faults = spec.faults;
    part.rawBlocks = spec.rawBlocks;
    return {};
}

// What each option does to the file (request) or to the message of its
// --message group (spec); returns what is wrong with the value, or empty.
using ApplyOption = std::string (*)(const std::string& value, GenRequest& request, MessageSpec& spec);

enum class Scope {
    File,         // the file and the signal
    Message,      // the current --message group
    NextMessage,  // --message: the next group starts
};

// One row per option; readCommandLine reports each match as an index into the same array, so
// token.option refers to the row order here.
struct GenOption {
    CommandOption option;
    Scope scope;
    ApplyOption apply;
};

// Every apply function returns an empty string on success and the complaint otherwise; this turns
// a parser's bool into that form.
std::string unless(bool ok, const char* what)
{
    return ok ? std::string() : what;
}

// Bounded by INT64_MAX, so negative seeds are refused and the value fits the unsigned 64-bit seed.
std::string seed(const std::string& value, std::uint64_t& out)
{
    long long n = 0;
    if (!parseInt(value, 0, INT64_MAX, n))
        return "must be a non-negative integer";
    out = static_cast<std::uint64_t>(n);
    return {};
}

std::string seconds(const std::string& value, double& out)
{
    return unless(parseDouble(value, 0, 3600, out), "must be seconds between 0 and 3600");
}

// The range 0..65535 lets the cast to uint16 in buildPart keep the value.
std::string station(const std::string& value, int& out)
{
    long long n = 0;
    if (!parseInt(value, 0, 65535, n))
        return "must be a station number 0..65535";
    out = static_cast<int>(n);
    return {};
}

std::string symbols(const std::string& value, int& out)
{
    long long n = 0;
    if (!parseInt(value, 0, 1000, n))
        return "must be a number of symbols 0..1000";
    out = static_cast<int>(n);
    return {};
}

std::string centre(const std::string& value, GenRequest&, MessageSpec& spec)
{
    return unless(parseDouble(value, 100, 5000, spec.modulator.centreHz), "must be Hz between 100 and 5000");
}

// Range first, then only the three rates; hex is accepted too, so "0x5DC0" means 24000.
std::string rate(const std::string& value, GenRequest& request, MessageSpec&)
{
    long long n = 0;
    if (!parseInt(value, 0, 48000, n) || (n != 12000 && n != 24000 && n != 48000))
        return "must be 12000, 24000 or 48000";
    request.signal.nominalRate = static_cast<double>(n);
    return {};
}

// parseInt bounds the value to 8..16, and anything in between, such as 12, is then refused.
std::string bits(const std::string& value, GenRequest& request, MessageSpec&)
{
    long long n = 0;
    if (!parseInt(value, 8, 16, n) || (n != 8 && n != 16))
        return "must be 8 or 16";
    request.bits = static_cast<int>(n);
    return {};
}

std::string channels(const std::string& value, GenRequest& request, MessageSpec&)
{
    long long n = 0;
    if (!parseInt(value, 1, 2, n))
        return "must be 1 or 2";
    request.channels = static_cast<int>(n);
    return {};
}

// Only these exact words are accepted; left or right with --channels 1 is refused after all tokens
// have been read.
std::string signalChannel(const std::string& value, GenRequest& request, MessageSpec&)
{
    if (value == "both")
        request.signalChannel = SignalChannel::Both;
    else if (value == "left")
        request.signalChannel = SignalChannel::Left;
    else if (value == "right")
        request.signalChannel = SignalChannel::Right;
    else
        return "must be both, left or right";
    return {};
}

// COUNT is parsed as a double inside the pair and must be whole: "3:1500" gives three carriers of
// amplitude 1500, while "2.5" is refused. Without :AMPLITUDE the amplitude already in the band
// stays.
std::string carriers(const std::string& value, GenRequest& request, MessageSpec&)
{
    BandConditions& band = request.signal.band;
    double count = 0;
    if (!parsePair(value, 0, 16, 1, 32767, count, band.carrierAmplitude) || count != std::floor(count))
        return "must be COUNT[:AMPLITUDE], 0 to 16 carriers of amplitude 1 to 32767";
    band.carriers = static_cast<int>(count);
    return {};
}

// Sets only the kind; a later --ack sets it to Ack again.
std::string type(const std::string& value, GenRequest&, MessageSpec& spec)
{
    if (value == "text")
        spec.kind = Kind::Text;
    else if (value == "gps")
        spec.kind = Kind::Gps;
    else if (value == "beacon")
        spec.kind = Kind::Beacon;
    else if (value == "ack")
        spec.kind = Kind::Ack;
    else
        return "must be text, gps, beacon or ack";
    return {};
}

std::string number(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 0, 255, n))
        return "must be 0..255";
    spec.number = static_cast<int>(n);
    return {};
}

std::string encoding(const std::string& value, GenRequest&, MessageSpec& spec)
{
    if (value != "utf8" && value != "cp1251")
        return "must be utf8 or cp1251";
    spec.textIsUtf8 = value == "utf8";
    return {};
}

std::string bodyHex(const std::string& value, GenRequest&, MessageSpec& spec)
{
    if (!parseHex(value, spec.bodyHex))
        return "must be pairs of hexadecimal digits";
    spec.haveBodyHex = true;
    return {};
}

std::string block(const std::string& value, GenRequest&, MessageSpec& spec)
{
    OutgoingBlock b;
    if (!parseBlock(value, b))
        return "must be 24 hexadecimal digits, optionally /header, /next, /last or /a,b,c,d";
    spec.rawBlocks.push_back(b);
    return {};
}

std::string flags(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 0, 255, n))
        return "must be 0..255 (0x.. accepted)";
    spec.flags = static_cast<int>(n);
    return {};
}

// Sets the kind as well as the flags, so --ack needs no --type; a later --type changes the kind
// but leaves these flags, which buildPart still applies.
std::string ack(const std::string& value, GenRequest&, MessageSpec& spec)
{
    spec.kind = Kind::Ack;
    if (value == "positive")
        spec.flags = kMsgFlagsPositiveAck;
    else if (value == "negative")
        spec.flags = kMsgFlagsNegativeAck;
    else if (value == "invalid")
        spec.flags = 0xA7;
    else
        return "must be positive, negative or invalid";
    return {};
}

// On success the fix time counts as given, so the clock is not read for this group.
std::string gpsTime(const std::string& value, GenRequest&, MessageSpec& spec)
{
    if (!parseTime(value, spec.fixTime))
        return "must be seconds since 1970 or YYYY-MM-DDTHH:MM:SSZ (UTC)";
    spec.haveTime = true;
    return {};
}

// The bounds are those of the int16 altitude field.
std::string gpsAltitude(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, -32768, 32767, n))
        return "must be metres -32768..32767";
    spec.gpsAltitude = static_cast<int>(n);
    return {};
}

// Only the three levels that buildPart tells apart.
std::string gpsQuality(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 0, 2, n))
        return "must be 0, 1 or 2";
    spec.gpsQuality = static_cast<int>(n);
    return {};
}

// Range first, then isValidSpeed narrows it to the supported speeds.
std::string speed(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 1, 32, n) || !isValidSpeed(static_cast<int>(n)))
        return "must be 1, 4, 16 or 32";
    spec.modulator.speed = static_cast<int>(n);
    return {};
}

// Counted from 1 on the command line and stored from 0: --drop-block 1 stores 0. Repeats add more
// blocks.
std::string dropBlock(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 1, 21, n))
        return "must be a data block number 1..21";
    spec.faults.droppedBlocks.push_back(static_cast<int>(n - 1));
    return {};
}

// Symbols are counted from the first block symbol; repeats add more.
std::string corruptSymbol(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 0, 100000, n))
        return "must be a symbol number from 0";
    spec.faults.corruptedSymbols.push_back(static_cast<int>(n));
    return {};
}

// "3:1:4" hits block 3, codeword 1 with 4 symbols. %n must equal the full length, so trailing text
// is refused, and each field is range-checked before the hit is stored.
std::string corruptCodeword(const std::string& value, GenRequest&, MessageSpec& spec)
{
    CodewordHit hit;
    int used = 0;
    if (std::sscanf(value.c_str(), "%d:%d:%d%n", &hit.block, &hit.codeword, &hit.count, &used) != 3 ||
        used != static_cast<int>(value.size()) || hit.block < 0 || hit.block > kMaxMessageBody / 12 ||
        hit.codeword < 0 || hit.codeword > 3 || hit.count < 1 || hit.count > 15)
        return "must be BLOCK:CODEWORD:COUNT, a block 0..21 (0 = the first sent), a codeword 0..3 "
               "and 1..15 symbols";
    spec.faults.hitCodewords.push_back(hit);
    return {};
}

// Applies to every codeword of the group, while --corrupt-codeword targets a single one.
std::string corruptPerCodeword(const std::string& value, GenRequest&, MessageSpec& spec)
{
    long long n = 0;
    if (!parseInt(value, 0, 15, n))
        return "must be 0..15";
    spec.faults.corruptPerCodeword = static_cast<int>(n);
    return {};
}

// Value options; flags take "" and ignore it.
const GenOption kOptions[] = {
    {{"help", 'h'}, Scope::File, [](const std::string&, GenRequest& r, MessageSpec&) { r.help = true; return std::string(); }},
    {{"version"}, Scope::File, [](const std::string&, GenRequest& r, MessageSpec&) { r.version = true; return std::string(); }},
    {{"quiet"}, Scope::File, [](const std::string&, GenRequest& r, MessageSpec&) { r.quiet = true; return std::string(); }},
    {{"message"}, Scope::NextMessage, nullptr},
    // File and signal.
    {{"output", 'o', true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) { r.outputPath = v; return std::string(); }},
    {{"rate", 0, true}, Scope::File, rate},
    {{"real-rate", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) {
         // The rate the samples stand for, kept separate from the nominal rate that --rate writes
         // into the file.
         return unless(parseDouble(v, 8000, 192000, r.signal.realRate), "must be a rate in Hz between 8000 and 192000");
     }},
    {{"bits", 0, true}, Scope::File, bits},
    {{"channels", 0, true}, Scope::File, channels},
    {{"signal-channel", 0, true}, Scope::File, signalChannel},
    {{"snr", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) {
         return unless(parseDouble(v, -60, 100, r.signal.snrDb), "must be a number of dB between -60 and 100");
     }},
    {{"amplitude", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) {
         return unless(parseDouble(v, 1, 32767, r.signal.amplitude), "must be between 1 and 32767");
     }},
    {{"noise-seed", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) { return seed(v, r.signal.noiseSeed); }},
    {{"fading", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) {
         BandConditions& band = r.signal.band;
         // "30:12" gives a period of 30 s and a depth of 12 dB; "30" keeps the depth already in
         // the band.
         return unless(parsePair(v, 0.1, 3600, 0.1, 60, band.fadePeriodS, band.fadeDepthDb),
                       "must be SECONDS[:DB], a period of 0.1 to 3600 s and a depth of 0.1 to 60 dB");
     }},
    {{"crashes", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) {
         BandConditions& band = r.signal.band;
         // "10:15000" gives ten crashes a minute peaking at 15000; a rate of 0 is allowed.
         return unless(parsePair(v, 0, 6000, 1, 32767, band.crashesPerMinute, band.crashPeak),
                       "must be PER_MINUTE[:PEAK], up to 6000 a minute and a peak of 1 to 32767");
     }},
    {{"carriers", 0, true}, Scope::File, carriers},
    {{"lead", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) { return seconds(v, r.signal.leadS); }},
    {{"gap", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) { return seconds(v, r.signal.gapS); }},
    {{"trail", 0, true}, Scope::File,
     [](const std::string& v, GenRequest& r, MessageSpec&) { return seconds(v, r.signal.trailS); }},
    // Message.
    {{"type", 0, true}, Scope::Message, type},
    {{"from", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return station(v, s.sender); }},
    {{"to", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return station(v, s.recipient); }},
    {{"number", 0, true}, Scope::Message, number},
    {{"text", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { s.text = v; return std::string(); }},
    {{"encoding", 0, true}, Scope::Message, encoding},
    {{"body-hex", 0, true}, Scope::Message, bodyHex},
    {{"block", 0, true}, Scope::Message, block},
    {{"flags", 0, true}, Scope::Message, flags},
    {{"ack", 0, true}, Scope::Message, ack},
    {{"lat", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         return unless(parseDouble(v, -90, 90, s.lat), "must be degrees -90..90, north positive");
     }},
    {{"lon", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         return unless(parseDouble(v, -180, 180, s.lon), "must be degrees -180..180, east positive");
     }},
    {{"gps-time", 0, true}, Scope::Message, gpsTime},
    {{"gps-speed", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         // 6553.5 km/h is the highest speed whose tenths still fit the 16-bit field.
         return unless(parseDouble(v, 0, 6553.5, s.gpsSpeedKmh), "must be km/h 0..6553.5");
     }},
    {{"gps-course", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         return unless(parseDouble(v, 0, 360, s.gpsCourse), "must be degrees 0..360");
     }},
    {{"gps-alt", 0, true}, Scope::Message, gpsAltitude},
    {{"gps-accuracy", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         return unless(parseDouble(v, 0, 6553.5, s.gpsAccuracyM), "must be metres 0..6553.5");
     }},
    {{"gps-quality", 0, true}, Scope::Message, gpsQuality},
    // Keying.
    {{"speed", 0, true}, Scope::Message, speed},
    {{"centre", 0, true}, Scope::Message, centre},
    {{"center", 0, true}, Scope::Message, centre},
    {{"offset", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) {
         // Stored per group, so each transmission can be mistuned differently.
         return unless(parseDouble(v, -1000, 1000, s.modulator.freqOffsetHz), "must be Hz between -1000 and 1000");
     }},
    {{"lsb"}, Scope::Message,
     [](const std::string&, GenRequest&, MessageSpec& s) { s.modulator.lsb = true; return std::string(); }},
    {{"tuning", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return symbols(v, s.modulator.tuningSymbols); }},
    {{"plain", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return symbols(v, s.modulator.plainSymbols); }},
    {{"tail", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return symbols(v, s.modulator.tailSymbols); }},
    // Faults.
    {{"no-header"}, Scope::Message,
     [](const std::string&, GenRequest&, MessageSpec& s) { s.faults.noHeader = true; return std::string(); }},
    {{"drop-block", 0, true}, Scope::Message, dropBlock},
    {{"corrupt-symbol", 0, true}, Scope::Message, corruptSymbol},
    {{"corrupt-codeword", 0, true}, Scope::Message, corruptCodeword},
    {{"corrupt-per-codeword", 0, true}, Scope::Message, corruptPerCodeword},
    {{"bad-header-crc"}, Scope::Message,
     [](const std::string&, GenRequest&, MessageSpec& s) { s.faults.wrongHeaderCrc = true; return std::string(); }},
    {{"bad-body-crc"}, Scope::Message,
     [](const std::string&, GenRequest&, MessageSpec& s) { s.faults.wrongBodyCrc = true; return std::string(); }},
    {{"fault-seed", 0, true}, Scope::Message,
     [](const std::string& v, GenRequest&, MessageSpec& s) { return seed(v, s.faults.seed); }},
};

}  // namespace

std::string parseCommandLine(int argc, const char* const argv[], GenRequest& request)
{
    // The first group exists from the start, so options before any --message describe the first
    // message.
    std::vector<MessageSpec> specs(1);
    for (const CommandToken& token : readCommandLine(argc, argv, kOptions)) {
        // Overwritten for every token, so after an early return it describes the token that
        // stopped parsing.
        request.grammarError = token.isGrammarError();
        const std::string opt = "option " + token.written + ": ";
        switch (token.kind) {
        // Every grammar problem ends parsing at once; later tokens are not examined.
        case CommandToken::Kind::Argument:
            return "unexpected argument " + token.written;
        case CommandToken::Kind::Unknown:
            return "unknown option " + token.written;
        case CommandToken::Kind::MissingValue:
            return opt + "needs a value";
        case CommandToken::Kind::UnexpectedValue:
            return opt + "takes no value";
        case CommandToken::Kind::Option:
            break;
        }
        const GenOption& entry = kOptions[token.option];
        // A new group opens only when the current one was touched, so a leading --message, or
        // several in a row, never make empty groups.
        if (entry.scope == Scope::NextMessage) {
            if (specs.back().touched)
                specs.emplace_back();
            continue;
        }
        MessageSpec& spec = specs.back();
        // File-scope options also receive the current spec but do not mark it touched, so they
        // alone never keep a group alive.
        if (entry.scope == Scope::Message)
            spec.touched = true;
        if (std::string what = entry.apply(token.value, request, spec); !what.empty())
            return opt + what;
        // Help and version stop parsing early, without requiring an output file or checking the
        // remaining tokens.
        if (request.help || request.version)
            return {};
    }
    // Checked only after all tokens, so -o may appear anywhere, even after the last --message.
    if (request.outputPath.empty())
        return "no output file (-o FILE)";
    if (request.channels == 1 && request.signalChannel != SignalChannel::Both)
        return "--signal-channel needs --channels 2";
    // A trailing --message with nothing after it leaves an untouched group, which is dropped here;
    // a lone untouched first group is kept and becomes a default text message with an empty body.
    if (specs.back().touched == false && specs.size() > 1)
        specs.pop_back();
    // Cleared so the request holds only the parts built by this parse.
    request.parts.clear();
    for (std::size_t k = 0; k < specs.size(); ++k) {
        SignalPart part;
        // The first group that fails stops the build and its error is returned; parts already
        // pushed stay in the request.
        if (std::string error = buildPart(specs[k], static_cast<int>(k), part); !error.empty())
            return error;
        request.parts.push_back(std::move(part));
    }
    return {};
}

const char* usageText()
{
    // A raw string literal with static storage, so the returned pointer stays valid for the whole
    // run.
    return R"(Usage: veltrin-gen -o FILE.wav [file options] [message options]
                   [--message [message options]]...

Writes a WAV file with one or more IFSK16 transmissions, as a Corvane
station sends them, for testing a receiving station. Options before the
first --message describe the first message; each --message starts the
next one with default settings. Transmissions follow each other with a gap.

File and signal:
  -o, --output FILE      WAV file to write (required)
  --rate HZ              sample rate written into the file: 12000, 24000 or
                         48000 (default 48000)
  --real-rate HZ         rate the samples really represent, as from a sound
                         card whose clock is off (e.g. 48012); default --rate
  --bits 8|16            sample size (default 16)
  --channels 1|2         mono or stereo (default 1)
  --signal-channel both|left|right
                         stereo: which channel carries the signal; the other
                         stays silent (default both)
  --snr DB               add white Gaussian noise: SNR = tone power (A^2/2)
                         over the noise power in a 2500 Hz bandwidth
                         (default: no noise)
  --amplitude A          tone peak in 16-bit units (default 8000; with --snr
                         lowered so that the noise sigma stays at most 4000)
  --noise-seed N         noise seed (default 1)
  --fading S[:DB]        the transmissions (and carriers) fade as on the air:
                         two slow swings of periods S and 1.6 S, down to DB
                         below full strength (default 20)
  --crashes N[:PEAK]     static crashes, N a minute at random, bursts of 3 to
                         60 ms up to PEAK in 16-bit units (default 20000)
  --carriers N[:A]       N carriers of amplitude A (default 2000) that come
                         and go (on two minutes, off one, on average) at
                         random frequencies in 300-3000 Hz and drift
  --lead S, --gap S, --trail S
                         seconds of silence (noise only with --snr) before,
                         between and after the transmissions
                         (defaults 0.37, 1.0, 0.5)
  --quiet                print nothing on success
  -h, --help             this text
  --version              the program's name and version

Message (each --message group):
  --type text|gps|beacon|ack
                         text: type 5; gps: type 6 with a position (flags
                         0xA4); beacon: type 6 (flags 0xA0); ack: type 12,
                         header only (default text)
  --from N, --to N       sender and recipient station numbers 0..65535
                         (defaults 1 and 0)
  --number N             message number 0..255 (default 1)
  --text STRING          message text (after the position for gps)
  --encoding utf8|cp1251 how --text is given: utf8 is converted to
                         Windows-1251 (Cyrillic), cp1251 bytes are sent as
                         they are (default utf8)
  --body-hex HEX         the whole body as hexadecimal bytes instead
  --block HEX[/SYNC]     send this 12-byte block (24 hex digits) as it is,
                         with the sync pattern header, next, last or four
                         nibbles a,b,c,d (default next); repeatable. A group
                         with blocks sends only these, without a header of
                         its own and without the faults below
  --flags N              header flags byte instead of the type's own
  --ack positive|negative|invalid
                         an acknowledgement with flags 0xA5, 0xAA or 0xA7
  --lat DEG, --lon DEG   position, north and east positive (default 0, 0)
  --gps-time T           fix time: seconds since 1970 or YYYY-MM-DDTHH:MM:SSZ
                         (default: now)
  --gps-speed KMH, --gps-course DEG, --gps-alt M, --gps-accuracy M
                         motion fields (defaults 0, 0, -9999 = unknown, 0)
  --gps-quality 0|1|2    2: both checks right; 1: motion check wrong;
                         0: position check wrong too (default 2)

Keying (each --message group):
  --speed 1|4|16|32      1.46, 5.86, 23.44 or 46.88 Bd (default 32)
  --centre HZ            centre of the 18 tones (default 1700 for speeds 1
                         and 4, 1710.9375 for 16 and 32, where receivers
                         listen)
  --offset HZ            mistuning added to every tone (default 0)
  --lsb                  tones step downwards (a receiver on LSB)
  --tuning N             tuning-pattern symbols before the data (default 8)
  --plain N              plain symbols after the tuning pattern (default 2)
  --tail N               symbols after the last block (default 5)

Faults (each --message group):
  --no-header            send the data blocks only
  --drop-block K         data block K (1 = first) is sent as random symbols;
                         repeatable
  --corrupt-symbol I     change symbol I, counted from the first block
                         symbol (0 = first header symbol); repeatable
  --corrupt-codeword B:Q:N
                         send N symbols (1..15, at positions the fault seed
                         picks) of codeword Q (0..3) of block B (0 = the first
                         block sent, the header unless --no-header) as other
                         values at full strength, as a strong static crash
                         or a carrier leaves them; up to 4 per codeword are
                         corrected; repeatable
  --corrupt-per-codeword N
                         change N symbols of every codeword (up to 4 are
                         corrected)
  --bad-header-crc       damage the header CRC (the header is refused)
  --bad-body-crc         announce a wrong body CRC
  --fault-seed N         seed of dropped blocks and corrupted symbols

Exit status: 0 written, 64 bad usage, 73 the file could not be written.
)";
}

}  // namespace veltrin::gen
