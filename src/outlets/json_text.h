#pragma once
// The one JSON writer of the program (events, MQTT, veltrin-decode --json):
// nlohmann's, with two rules of ours on top. Strings from outside (file
// names) may hold any bytes: jsonSafeText keeps well-formed UTF-8 and marks
// every other byte, which jsonLine then writes as the \u escape of the code
// point of the same value. C1 control characters and DEL are written as \u
// escapes too, so no line carries a raw control character.
#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace veltrin {

using Json = nlohmann::ordered_json;

// Bytes made safe to hold in a Json string (see above). The private-use
// code points U+10FF80..U+10FFFF stand for the bytes 0x80..0xFF.
std::string jsonSafeText(std::string_view bytes);

// One line of JSON, without its line end.
std::string jsonLine(const Json& value);

// "YYYY-MM-DDThh:mm:ss.mmmZ".
std::string isoUtcMillis(std::chrono::system_clock::time_point t);
// "YYYY-MM-DDThh:mm:ssZ".
std::string isoUtcSeconds(long long secondsSince1970);

}  // namespace veltrin
