/*
 * Builds the JSON objects for a decoded message. messageJson lays out the header fields, the body
 * as lowercase hex and the decoder's counts, and adds text for every kind but Other and a position
 * object when the record has one. messageEventJson starts from that object and appends the kind,
 * the rounded error rate, the file names passed through jsonSafeText and the decoding mode.
 * positionJson adds fields in steps by the report's quality and always writes both check verdicts.
 */
#include "outlets/message_json.h"

#include <cmath>

namespace veltrin {

namespace {

std::string hexBody(const MessageRecord& r)
{
    // Two lowercase hex digits per byte, high nibble first, so 0xA5 gives "a5"; the header's
    // length decides how many body bytes are written.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < r.received.header.length; ++i) {
        const std::uint8_t b = r.received.body[static_cast<std::size_t>(i)];
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// The figures as the message file shows them, not their binary neighbours.
double rounded(double value, double perUnit)
{
    // Rounds to the nearest step of 1/perUnit: rounded(12.345, 10) is round(123.45)/10 = 12.3.
    return std::round(value * perUnit) / perUnit;
}

}  // namespace

const char* messageKindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Text: return "text";
    case MessageKind::Gps: return "gps";
    case MessageKind::Beacon: return "beacon";
    case MessageKind::Headless: return "headless";
    // Any kind not listed above, Other included, is named "other".
    default: return "other";
    }
}

Json positionJson(const GpsReport& r)
{
    Json j = Json::object();
    if (r.quality >= 1) {
        j["time"] = isoUtcSeconds(r.payload.fixTime);
        j["latitude"] = r.latitude;
        j["longitude"] = r.longitude;
    }
    if (r.quality >= 2) {
        j["speed"] = rounded(r.speed, 10);
        j["course"] = rounded(r.course, 100);
        // A null rather than a number when altitudeKnown() is false.
        j["altitude"] = r.altitudeKnown() ? Json(r.altitude) : Json(nullptr);
        j["accuracy"] = rounded(r.accuracy, 10);
    }
    j["positionCrcOk"] = r.positionCheckOk;
    j["motionCrcOk"] = r.motionCheckOk;
    return j;
}

Json messageJson(const MessageRecord& r)
{
    const ReceivedMessage& m = r.received;
    const Msg_header& h = m.header;
    Json j = Json::object();
    j["speed"] = m.speed;
    j["type"] = h.type;
    j["flags"] = h.flags;
    j["recipient"] = h.recipient;
    j["sender"] = h.sender;
    j["msgNumber"] = h.msgNumber;
    j["length"] = h.length;
    j["bodyCrc"] = h.bodyCrc;
    j["body"] = hexBody(r);
    j["correctedErrors"] = m.correctedErrors;
    j["symbolCount"] = m.symbolCount;
    j["faultCount"] = m.faultCount;
    j["crcOk"] = r.crcOk;
    if (r.kind != MessageKind::Other)
        j["text"] = r.textUtf8;
    if (r.position)
        j["position"] = positionJson(*r.position);
    return j;
}

Json messageEventJson(const MessageRecord& r)
{
    Json j = messageJson(r);
    j["kind"] = messageKindName(r.kind);
    j["errorRate"] = rounded(r.errorRate, 10);
    Json files = Json::array();
    for (const std::string& f : r.files)
        files.push_back(jsonSafeText(f));
    j["files"] = std::move(files);
    j["decoding"] = r.enhanced ? "enhanced" : "standard";
    return j;
}

}  // namespace veltrin
