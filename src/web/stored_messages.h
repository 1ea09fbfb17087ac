#pragma once
// Today's stored messages read back, so that a restart does not empty the
// page: the text and beacon files of the day's folder (GPS messages through
// their copies among the beacons), as message objects shaped like the
// "message" event's (kind, sender, recipient, msgNumber, crcOk, text,
// position, time) with "stored": true. Oldest first.
#include <string>
#include <vector>

#include "outlets/json_text.h"

namespace veltrin {

// dayFolder: "VeltrinData/YYMMDD"; utc: the file names' times are UTC
// (else local time). Files that do not read are left out.
std::vector<Json> readStoredMessages(const std::string& dayFolder, bool utc);

// One file's name and bytes (Windows-1251) as a message object; null when
// the name is no message file's.
Json storedMessageJson(const std::string& name, const std::string& content, bool utc);

}  // namespace veltrin
