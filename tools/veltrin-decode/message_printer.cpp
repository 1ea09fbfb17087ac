#include "message_printer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "messages/dispatcher.h"
#include "messages/message_content.h"
#include "messages/message_record.h"
#include "outlets/message_json.h"

namespace veltrin::decode {

namespace {

// Body bytes [from, length): printable ASCII as it is, everything else
// (Windows-1251 letters, control bytes) as \xNN, so that a terminal shows
// the line unharmed.
std::string visibleBody(const ReceivedMessage& m, int from)
{
    std::string out;
    for (int i = from; i < m.header.length; ++i) {
        const std::uint8_t b = m.body[static_cast<std::size_t>(i)];
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out;
}

// What the message file shows of a position, on one line: the fix time in
// UTC, degrees with their hemisphere, the motion when its check holds too.
std::string positionText(const MessageBody& body)
{
    const GpsReport r = decodeGpsReport(body, true);
    if (!r.positionCheckOk)
        return "GPS position damaged";
    if (r.quality < 1)
        return "GPS no position";  // fix time 0: the sender had no fix
    const CalendarTime& f = r.fixTime;
    std::string out = formatText("GPS %04d-%02d-%02d %02d:%02d:%02dZ %.6f%c %.6f%c", f.year, f.month, f.day, f.hour,
                                 f.minute, f.second, std::fabs(r.latitude), r.latitude < 0 ? 'S' : 'N',
                                 std::fabs(r.longitude), r.longitude < 0 ? 'W' : 'E');
    if (r.quality < 2)
        return out + " motion damaged";
    out += formatText(" %.1f km/h %.1f deg", r.speed, r.course);
    if (r.altitudeKnown())
        out += formatText(" %d m", r.altitude);
    return out;
}

}  // namespace

// The verdict the dispatcher reaches: a message with faults is never checked.
bool bodyCrcOk(const ReceivedMessage& m)
{
    return m.faultCount == 0 && verifyBodyCrc(m.header, m.body, 0) == 0;
}

std::string messageJson(const std::string& file, const ReceivedMessage& m)
{
    Json line = Json::object();
    line["file"] = jsonSafeText(file);
    const Json fields = veltrin::messageJson(buildMessageRecord(m, true, false));
    for (const auto& [key, value] : fields.items())
        line[key] = value;
    return jsonLine(line);
}

std::string messageText(const std::string& file, const ReceivedMessage& m)
{
    const Msg_header& h = m.header;
    char head[200];
    std::snprintf(head, sizeof head,
                  "%s type %u flags %02X from %u to %u #%u len %u %s (%d/%d corrected, %d faults): ",
                  speedLabel(m.speed), h.type, h.flags, h.sender, h.recipient, h.msgNumber,
                  h.length, bodyCrcOk(m) ? "CRC OK" : "CRC ERROR", m.correctedErrors, m.symbolCount,
                  m.faultCount);
    if (messageKind(h) != MessageKind::Gps)
        return file + ": " + head + visibleBody(m, 0);
    const std::string comment = visibleBody(m, kGpsPayloadBytes);
    return file + ": " + head + positionText(m.body) + (comment.empty() ? "" : ": " + comment);
}

void MessagePrinter::dispatchReceivedMessage(ReceivedMessage message)
{
    if (beforePrint_)
        beforePrint_();
    const std::string line = json_ ? messageJson(file_, message) : messageText(file_, message);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    ++printed_;
    if (next_)
        next_->dispatchReceivedMessage(message);
}

}  // namespace veltrin::decode
