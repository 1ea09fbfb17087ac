/*
 * Rebuilds message objects from the files of one day's folder. readStoredMessages reads every
 * regular file of up to kLargestFile bytes in the text and beacon subfolders. storedMessageJson
 * takes the time, kind, status and numbers from the file name and the body from fileText, and the
 * results are sorted by file name. Names that do not match the pattern yield null and are skipped.
 */
#include "web/stored_messages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser/map_page.h"
#include "messages/data_folders.h"
#include "platform/clock.h"
#include "platform/cp1251.h"

namespace veltrin {

namespace {

constexpr std::uintmax_t kLargestFile = 64 * 1024;  // message files are a few hundred bytes

// The message part of a file: after the verdict line, before the "---"
// that starts the time mark or comment.
std::string fileText(const std::string& content, bool gps)
{
    // The first CRLF ends the verdict line; a file without one yields an empty text.
    std::size_t start = content.find("\r\n");
    start = start == std::string::npos ? content.size() : start + 2;
    // The body ends at the first line that holds just "---", or else at the end of the file.
    std::size_t end = content.find("\r\n---\r\n", start);
    if (end == std::string::npos)
        end = content.size();
    std::string text;
    std::istringstream lines(content.substr(start, end - start));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A GPS file's position block is lines of NAME=VALUE; the map shows them.
        if (line.empty() || (gps && line.find('=') != std::string::npos))
            continue;
        // Blank lines are dropped and the rest are joined with a plain \n, so CRLF files come out
        // with plain line ends.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

Json storedMessageJson(const std::string& name, const std::string& content, bool utc)
{
    // "YYMMDD-hhmmss-KKK-ST-SSSS-RRRR-NN-0[-...].TXT"
    int yy, mo, dd, hh, mi, ss;
    char kind[4] = {}, status[3] = {};
    unsigned sender = 0, recipient = 0, number = 0;
    // The sender, recipient and number fields are hexadecimal: a sender field of 00FF reads as
    // 255.
    if (std::sscanf(name.c_str(), "%2d%2d%2d-%2d%2d%2d-%3[A-Z]-%2[A-Z]-%4X-%4X-%2X-0", &yy, &mo, &dd, &hh, &mi,
                    &ss, kind, status, &sender, &recipient, &number) != 11)
        return nullptr;
    const std::string k = kind;
    if (k != "REC" && k != "BEA" && k != "GPS")
        return nullptr;
    char stamp[32];
    // Two-digit years are taken as 20yy; the stamp is read as UTC or as local time according to
    // utc, then written back as ISO UTC.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + yy, mo, dd, hh, mi, ss);
    std::time_t when = 0;
    if (!parseDateTime(stamp, utc, when))
        return nullptr;
    const bool gps = k == "GPS";
    Json j = Json::object();
    j["event"] = "message";
    j["time"] = isoUtcSeconds(when);
    // Status BD marks a text file as headless; for GPS and beacon files the kind ignores the
    // status.
    j["kind"] = gps ? "gps" : k == "BEA" ? "beacon" : std::string(status) == "BD" ? "headless" : "text";
    j["speed"] = nullptr;  // the file names do not say
    j["sender"] = sender;
    j["recipient"] = recipient;
    j["msgNumber"] = number;
    // Only status OK counts as a good CRC.
    j["crcOk"] = std::string(status) == "OK";
    j["text"] = jsonSafeText(cp1251ToUtf8(fileText(content, gps)));
    double latitude = 0, longitude = 0;
    if (gps && readCoordinates(content, false, latitude, longitude))
        j["position"] = Json{{"latitude", latitude}, {"longitude", longitude}};
    j["files"] = Json::array({jsonSafeText(name)});
    j["stored"] = true;
    return j;
}

std::vector<Json> readStoredMessages(const std::string& dayFolder, bool utc)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, Json>> found;
    for (const char* sub : {kTextFolder, kBeaconFolder}) {
        std::error_code ec;
        // An error ends that folder's listing quietly, so a missing subfolder contributes nothing.
        for (fs::directory_iterator it(fs::path(dayFolder) / sub, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            // A file whose type or size cannot be read is skipped like any file that is too large.
            if (!it->is_regular_file(sizeError) || it->file_size(sizeError) > kLargestFile)
                continue;
            const std::string name = it->path().filename().string();
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            Json j = storedMessageJson(name, bytes.str(), utc);
            if (!j.is_null())
                found.emplace_back(name, std::move(j));
        }
    }
    // The names start with the reception time.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Json> out;
    for (auto& [name, j] : found)
        out.push_back(std::move(j));
    return out;
}

}  // namespace veltrin
