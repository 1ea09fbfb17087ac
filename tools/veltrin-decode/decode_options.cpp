/*
 * Turns veltrin-decode's command line into a DecodeOptions and supplies the program's usage text.
 * parseDecodeOptions walks the tokens that readCommandLine yields, collects the file arguments,
 * sets flags and checks each option's value. It returns the first problem as a message, or an
 * empty string on success. Numbers go through parseNumber and the --disable list through
 * parseDisabled, which checks it against kDecoderSpeeds. The --start-time text is parsed only
 * after every token has been read, because it depends on --utc, which may come later on the line.
 */
#include "decode_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "modem/ifsk16_decoder.h"
#include "platform/clock.h"
#include "platform/command_options.h"

namespace veltrin::decode {

namespace {

// Accepts only text that is wholly one finite number: "48000" passes, "48000Hz" stops short of the
// end, "inf" and "nan" fail isfinite, and "1e999" sets ERANGE; empty text is refused first because
// strtod would read "" as 0 with end already on the terminator.
bool parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only on failure, so a value left from an earlier call must be cleared.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// "1,16" -> enabled speeds cleared for 1 and 16.
bool parseDisabled(const std::string& list, std::array<bool, 4>& enabled)
{
    // Looping while at <= size makes a trailing comma yield an empty last item, so "1," fails, as
    // do "1,,4" and "", since no speed matches empty text; items before an unknown one are already
    // cleared when false comes back.
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = list.find(',', at);
        const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            // Matching is on each speed's decimal text, so "01" or " 4" is unknown.
            if (item == std::to_string(kDecoderSpeeds[i])) {
                enabled[static_cast<std::size_t>(i)] = false;
                known = true;
            }
        }
        if (!known)
            return false;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

}  // namespace

std::string parseDecodeOptions(int argc, const char* const argv[], DecodeOptions& options)
{
    // token.option is cast to this enum, so its order must follow kOptions entry by entry; Centre
    // and Center are the two spellings of one setting.
    enum Option { Help, Version, Json, Lsb, Utc, Enhanced, SamplingFreq, Centre, Center, Disable, Store, StartTime };
    static const std::vector<CommandOption> kOptions = {
        {"help", 'h'},          {"version"},           {"json"},           {"lsb"},
        {"utc"},                {"enhanced"},          {"sampling-freq", 0, true},
        {"centre", 0, true},    {"center", 0, true},   {"disable", 0, true},
        {"store", 0, true},     {"start-time", 0, true},
    };
    std::string startTimeText;
    for (const CommandToken& token : readCommandLine(argc, argv, kOptions)) {
        // This is overwritten for every token, so on an early return it describes the token that
        // stopped parsing.
        options.grammarError = token.isGrammarError();
        switch (token.kind) {
        case CommandToken::Kind::Argument:
            options.files.push_back(token.written);
            // File names skip the option switch below.
            continue;
        case CommandToken::Kind::Unknown:
            return "unknown option " + token.written;
        case CommandToken::Kind::MissingValue:
            return token.written + " needs a value";
        case CommandToken::Kind::UnexpectedValue:
            return token.written + " takes no value";
        case CommandToken::Kind::Option:
            break;
        }
        const std::string& value = token.value;
        double x = 0.0;
        switch (static_cast<Option>(token.option)) {
        case Help:
            options.help = true;
            break;
        case Version:
            options.version = true;
            break;
        case Json:
            options.json = true;
            break;
        case Lsb:
            options.recording.inverse = true;
            break;
        case Utc:
            options.utc = true;
            break;
        case Enhanced:
            options.recording.enhanced = true;
            break;
        case SamplingFreq:
            // plausibleSamplingRate decides the range; the message states it as 40000 to 400000
            // Hz.
            if (!parseNumber(value, x) || !plausibleSamplingRate(x))
                return "--sampling-freq needs a rate from 40000 to 400000 Hz";
            options.recording.samplingFreq = x;
            break;
        case Centre:
        case Center:
            // The interval is open: exactly 0 or 6000 is refused.
            if (!parseNumber(value, x) || x <= 0.0 || x >= 6000.0)
                return "--centre needs a frequency between 0 and 6000 Hz";
            options.recording.centreHz = x;
            break;
        case Disable:
            if (!parseDisabled(value, options.recording.enabled))
                return "--disable takes a comma list of the speeds 1, 4, 16 and 32";
            break;
        case Store:
            // A present but empty value, such as "--store=", is refused here.
            if (value.empty())
                return "--store needs a folder";
            options.storeDir = value;
            break;
        case StartTime:
            // Only the text is kept here, since the time's zone depends on --utc, which may come
            // later.
            startTimeText = value;
            options.hasStartTime = true;
            break;
        }
    }
    // --start-time is accepted here even without --store.
    if (options.hasStartTime && !parseDateTime(startTimeText, options.utc, options.startTime))
        return "--start-time needs \"YYYY-MM-DD hh:mm:ss\"";
    // With --help or --version no file is needed.
    if (!options.help && !options.version && options.files.empty())
        return "no file to decode";
    return {};
}

// The raw string literal has static storage, so the pointer stays valid for the whole program.
const char* usageText()
{
    return R"(Usage: veltrin-decode [options] FILE.wav...

Decodes WAV recordings of a receiver's audio with the station's four IFSK16
decoders (1.46, 5.86, 23.44 and 46.88 Bd), as fast as the machine allows,
and prints one line per finished message. Files of 8- or 16-bit PCM at
12000, 24000 or 48000 Hz are read; of several channels the first one.
Every file starts with freshly set-up decoders.

A line gives the header's verdict, then the message text (bytes other than
printable ASCII as \xNN); for a GPS message its position as the message
file shows it, "GPS YYYY-MM-DD hh:mm:ssZ LAT LON SPEED km/h COURSE deg"
with the altitude in metres when known (fix time in UTC), or "position
damaged" or "motion damaged" when a check fails, then its text.

Options:
  --sampling-freq HZ   calibrated rate of the sound card that made the
                       recording (default 48000.0)
  --centre HZ          centre frequency of the 1.46 and 5.86 Bd decoders
                       (default 1700); the faster ones listen at 1710.9375
  --lsb                tones step downwards (inverse manipulation)
  --enhanced           the enhanced decoding: hears signals a few dB weaker
  --disable SPEEDS     comma list of speeds not to decode: 1,4,16,32
  --json               one JSON object per message instead of text
  --store DIR          also store the messages as the station does, in
                       DIR/VeltrinData (with the raw log); time marks and
                       comment follow DIR/VELTRIN.INI when present
  --start-time "YYYY-MM-DD hh:mm:ss"
                       with --store: the time the recording began; the
                       clock runs with the audio (default: the system clock)
  --utc                with --store: times in UTC (also for --start-time)
  -h, --help           this text
  --version            the program's name and version

JSON keys: file, speed, type, flags, recipient, sender, msgNumber, length,
bodyCrc, body (hex of the first length bytes), correctedErrors, symbolCount,
faultCount, crcOk (no fault and the body CRC matches), and by message type:
  text                 text messages (type 5), beacons (type 6), messages
                       whose header was lost (type 0) and GPS messages (the
                       comment after the position): the text as the
                       message file holds it, from Windows-1251 to UTF-8; a
                       0 byte and a byte never received both read U+2022
  position             GPS messages (type 6, flag 0x04): an object of
    time               fix time in UTC, "YYYY-MM-DDThh:mm:ssZ"
    latitude, longitude
                       degrees, north and east positive
    speed              km/h
    course             degrees
    altitude           metres, null when the sender did not know it
    accuracy           metres
    positionCrcOk      the CRC of fix time, latitude and longitude matches
    motionCrcOk        the CRC of speed, course, altitude and accuracy
                       matches
                       time, latitude and longitude are there only when the
                       position CRC matches and the fix time is not 0; the
                       four motion keys only when the motion CRC matches too

Exit status: 0 when every file was read, 2 when a file was refused, 64 for
a bad command line, 73 when the --store folder cannot be used.
)";
}

}  // namespace veltrin::decode
