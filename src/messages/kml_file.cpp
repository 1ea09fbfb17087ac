/*
 * Builds the KML placemark text for a GPS record: position, fix time and, from quality 2, the
 * motion values are printed into a fixed template, and the message text is XML-escaped and then
 * converted from Windows-1251 to UTF-8.
 */
#include "messages/kml_file.h"

#include "platform/cp1251.h"

namespace veltrin {

namespace {
constexpr std::size_t kUtf8Limit = 4000;
}

// The limit is tested before each character, so the output can end a few bytes beyond 4000, by the
// last character's encoding.
std::string ansiToUtf8(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (out.size() > kUtf8Limit)
            break;
        appendUtf8(out, cp1251ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string escapeXmlText(std::string_view text)
{
    std::string out;
    // The input size is the least the output can take, since every byte yields at least one.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Tab, LF and CR pass through; any other byte below 0x20, NUL included, becomes a
            // blank. Bytes from 0x80 are left as they are.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out.push_back(' ');
            else
                out.push_back(c);
        }
    }
    return out;
}

std::string gpsKmlContent(const MessageRecord& record, bool useUtc)
{
    const Msg_header& header = record.header;
    // The record's position is dereferenced without a test, so only records that carry one may be
    // passed.
    const GpsReport& r = *record.position;
    const CalendarTime& f = r.fixTime;
    // An unknown altitude is written as 0 in the coordinates.
    const double altitude = r.altitudeKnown() ? r.altitude : 0.0;
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    s += "<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n";
    s += "<Document>\r\n";
    // The name is the sender in decimal, the message number in at least two digits and the fix
    // time in at least four upper-case hex digits.
    s += formatText("<Placemark><name>%u-%02d-%04X</name><Point><altitudeMode>clampToGround</altitudeMode>\r\n",
                    unsigned{header.sender}, int{header.msgNumber}, unsigned{r.payload.fixTime});
    s += formatText("<coordinates>%.10lf,%.10lf,%.10lf</coordinates></Point>\r\n", r.longitude, r.latitude,
                    altitude);
    s += formatText("<description>Call: %u<br/>Date: %02d.%02d.%04d<br/>Time: %02d:%02d:%02d %s<br/>\r\n",
                    unsigned{header.sender}, f.day, f.month, f.year, f.hour, f.minute, f.second,
                    useUtc ? "UTC" : "");
    // Speed, course, altitude and accuracy are written only from quality 2 on; below that they are
    // left out.
    if (r.quality >= 2) {
        if (r.altitudeKnown())
            s += formatText("Speed: %.1lf km/h<br/>Course: %.1lf<br/>Altitude: %d m <br/>Accuracy: %.1lf m<br/>\r\n",
                            r.speed, r.course, r.altitude, r.accuracy);
        else
            s += formatText("Speed: %.1lf km/h<br/>Course: %.1lf<br/>nAltitude: unknown <br/>Accuracy: %.1lf<br/>\r\n",
                            r.speed, r.course, r.accuracy);
    }
    // NULs become blanks and the text is escaped while still in Windows-1251; the entities are
    // ASCII and come through the conversion unchanged.
    s += ansiToUtf8("Text: " + escapeXmlText(replaceZeros(record.text, ' ')) + "<br/>");
    s += "\r\n";
    s += "</description></Placemark>\r\n";
    s += "</Document>\r\n";
    s += "</kml>\r\n";
    return s;
}

}  // namespace veltrin
