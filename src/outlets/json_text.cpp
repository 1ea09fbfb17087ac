#include "outlets/json_text.h"

#include <cstdio>
#include <ctime>

namespace veltrin {

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Lead bytes 80..C1 and F5..FF can never start a valid sequence; for example, C3 A9 gives 2.
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    const unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return 0;
    return n;
}

void appendEscape(std::string& out, unsigned code)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", code);
    out += buf;
}

}  // namespace

std::string jsonSafeText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // ASCII passes through unchanged, control characters included; the JSON dump escapes those
        // below 0x20.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (const std::size_t n = utf8SequenceAt(bytes, i); n > 0) {
            out.append(bytes, i, n);
            i += n - 1;
        } else {
            // U+10FF00 + c: F4 8F (BC | c >> 6) (80 | c & 3F).
            out.push_back(static_cast<char>(0xF4));
            out.push_back(static_cast<char>(0x8F));
            out.push_back(static_cast<char>(0xBC | (c >> 6)));
            // Examples: byte 80 becomes F4 8F BE 80, and byte FF becomes F4 8F BF BF.
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string jsonLine(const Json& value)
{
    // Invalid UTF-8 can only come from a string that skipped jsonSafeText; it
    // becomes U+FFFD rather than an exception.
    const std::string raw = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(raw.size() + 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        const unsigned char d = i + 1 < raw.size() ? static_cast<unsigned char>(raw[i + 1]) : 0;
        // DEL is legal in JSON, but it is escaped to keep the line printable.
        if (c == 0x7F) {
            appendEscape(out, c);
        } else if (c == 0xC2 && d >= 0x80 && d <= 0x9F) {
            appendEscape(out, d);
            ++i;
        } else if (c == 0xF4 && d == 0x8F && i + 3 < raw.size() &&
                   (static_cast<unsigned char>(raw[i + 2]) & 0xFE) == 0xBE) {
            const unsigned char e = static_cast<unsigned char>(raw[i + 2]);
            const unsigned char f = static_cast<unsigned char>(raw[i + 3]);
            appendEscape(out, static_cast<unsigned>(((e & 0x03) << 6) | (f & 0x3F)));
            i += 3;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string isoUtcMillis(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    long long seconds = ms / 1000;
    long long millis = ms % 1000;
    // Floors the division for times before 1970: -1 ms gives second -1 and millisecond 999.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::string s = isoUtcSeconds(seconds);
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%03lldZ", millis);
    // Drops the trailing Z before appending ".mmmZ".
    s.pop_back();
    return s + buf;
}

std::string isoUtcSeconds(long long secondsSince1970)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace veltrin
