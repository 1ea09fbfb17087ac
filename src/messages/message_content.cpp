/*
 * Builds the text written into message files: a verdict line with sender, number, recipient, CRC
 * verdict, speed and error rate, then the message text with NULs replaced, then an optional tail
 * with a time mark and a comment. GPS files put a position block between the verdict and the text;
 * decodeGpsReport turns the body into the GpsReport that block prints, filling only what its
 * quality allows. formatText is the printf-to-string helper used throughout.
 */
#include "messages/message_content.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "config/interface_texts.h"
#include "config/settings.h"
#include "messages/message_record.h"

namespace veltrin {

namespace {

constexpr char kFileZeroReplacement = static_cast<char>(0x95);

// The verdict line shared by beacons and GPS files; text files have one more
// blank before the comma after OK.
std::string verdictLine(const MessageRecord& r, bool blankAfterOk)
{
    const Msg_header& h = r.header;
    const char* speedLabel = r.speedLabel;
    const double errorRate = r.errorRate;
    // Any non-zero fault count, negative included, gives the CRC ERROR form whatever blankAfterOk
    // is.
    if (r.faults != 0)
        return formatText("%u (%03u) > %u , CRC ERROR!!! %s, Error Rate=%.1lf%% : \r\n",
                          unsigned{h.sender}, unsigned{h.msgNumber}, unsigned{h.recipient},
                          speedLabel, errorRate);
    return formatText(blankAfterOk ? "%u (%03u) > %u , CRC OK , %s, Error Rate=%.1lf%% : \r\n"
                                   : "%u (%03u) > %u , CRC OK, %s, Error Rate=%.1lf%% : \r\n",
                      unsigned{h.sender}, unsigned{h.msgNumber}, unsigned{h.recipient},
                      speedLabel, errorRate);
}

std::string positionBlock(const GpsReport& r, bool useUtc, const InterfaceTexts& texts)
{
    // A fix time of 0 wins over the quality: the unknown-position text is printed even when a
    // quality is set.
    if (r.payload.fixTime == 0)
        return texts.GpsCoordUnknownMessage + " \r\n\r\nText: ";
    if (r.quality == 0)
        return texts.GpsErrorMessage + " \r\n\r\nText: ";
    const CalendarTime& f = r.fixTime;
    std::string s = formatText("Time: %02d.%02d.%04d  %02d:%02d:%02d %s \r\n", f.day, f.month, f.year,
                               f.hour, f.minute, f.second, useUtc ? "UTC" : "");
    s += formatText("Lat=%.10lf  Lon=%.10lf\r\n", r.latitude, r.longitude);
    if (r.quality < 2)
        s += "Speed=???  Course=???  Altitude=???  Accuracy=???\r\n\r\nText: ";
    else if (r.altitudeKnown())
        s += formatText("Speed=%.1lf km/h  Course=%.1lf  Altitude=%d m  Accuracy=%.1lf m\r\n\r\nText: ",
                        r.speed, r.course, r.altitude, r.accuracy);
    else
        s += formatText("Speed=%.1lf km/h  Course=%.1lf  Altitude: unknown   Accuracy=%.1lf m\r\n\r\nText: ",
                        r.speed, r.course, r.accuracy);
    return s;
}

}  // namespace

// A first vsnprintf measures, a second prints into a buffer one byte longer for the terminator,
// which is then trimmed. The argument list is copied because the first pass consumes it; a format
// error or an empty result (n <= 0) gives an empty string.
std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

// Both bounds are clamped to the body, so from -5 to 3 reads bytes 0 to 2, and reversed bounds
// give an empty string.
std::string bodyText(const MessageBody& body, int from, int to, char zeroReplacement)
{
    from = std::clamp(from, 0, static_cast<int>(body.size()));
    to = std::clamp(to, 0, static_cast<int>(body.size()));
    std::string s;
    for (int i = from; i < to; ++i)
        s.push_back(body[i] == 0 ? zeroReplacement : static_cast<char>(body[i]));
    return s;
}

std::string replaceZeros(std::string_view text, char replacement)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '\0', replacement);
    return out;
}

std::string messageFileText(std::string_view text)
{
    return replaceZeros(text, kFileZeroReplacement);
}

const char* crcStatus(int faults)
{
    return faults != 0 ? "ER" : "OK";
}

// With both options on, the comment follows the time mark under one "---" separator; with only the
// comment on, the separator is written for it; with neither, the tail is empty.
std::string messageFileTail(const CalendarTime& t, const Settings& settings)
{
    std::string s;
    if (settings.messageFileTimeMarks)
        s += formatText(settings.useUtc ? "\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d UTC \r\n"
                                        : "\r\n---\r\n%02d.%02d.%04d %02d:%02d:%02d \r\n",
                        t.day, t.month, t.year, t.hour, t.minute, t.second);
    if (settings.addComment) {
        if (!settings.messageFileTimeMarks)
            s += "\r\n---\r\n";
        s += settings.commentText;
        s += "\r\n";
    }
    return s;
}

std::string textMessageContent(const MessageRecord& r, const Settings& settings, const InterfaceTexts& texts)
{
    // Headless texts get the interface's header-error text in place of the verdict line.
    std::string s = r.kind == MessageKind::Headless ? texts.MessWithHdrErrMessage + " \r\n\r\n"
                                                    : verdictLine(r, true);
    s += messageFileText(r.text);
    s += "\r\n";
    s += messageFileTail(r.reception, settings);
    return s;
}

std::string beaconMessageContent(const MessageRecord& r, const Settings& settings)
{
    std::string s = verdictLine(r, false);
    s += messageFileText(r.text);
    s += "\r\n";
    s += messageFileTail(r.reception, settings);
    return s;
}

// The quality and both checks are always filled; the fix time and position only from quality 1,
// and the motion values only from quality 2, so the rest keeps the GpsReport defaults.
GpsReport decodeGpsReport(const MessageBody& body, bool useUtc)
{
    GpsReport r;
    r.payload = GpsPayload::fromBytes(body.data());
    r.quality = gpsPositionQuality(body.data());
    r.positionCheckOk = gpsPositionCheckOk(body.data());
    r.motionCheckOk = gpsMotionCheckOk(body.data());
    if (r.quality < 1)
        return r;
    r.fixTime = calendarTime(static_cast<std::time_t>(r.payload.fixTime), useUtc);
    r.latitude = r.payload.latitude * kGpsDegreesPerUnit;
    r.longitude = r.payload.longitude * kGpsDegreesPerUnit;
    if (r.quality < 2)
        return r;
    // Raw speed and accuracy are in tenths and course in hundredths: raw speed 523 gives 52.3
    // km/h, raw course 9000 gives 90.0.
    r.speed = r.payload.speed * 0.1;
    r.course = r.payload.course * 0.01;
    r.altitude = r.payload.altitude;
    r.accuracy = r.payload.accuracy * 0.1;
    return r;
}

std::string gpsMessageContent(const MessageRecord& r, const Settings& settings, const InterfaceTexts& texts)
{
    std::string s = verdictLine(r, false);
    s += "\r\n";
    // The record must carry a position; an empty line stands between the verdict line and the
    // position block.
    s += positionBlock(*r.position, settings.useUtc != 0, texts);
    s += messageFileText(r.text);
    s += "\r\n";
    s += messageFileTail(r.reception, settings);
    return s;
}

}  // namespace veltrin
