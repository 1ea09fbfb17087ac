#pragma once
// A message record as JSON: the object veltrin-decode --json prints (after
// its "file") and the "message" event, which adds kind, error rate, files
// and decoding.
#include "messages/message_record.h"
#include "outlets/json_text.h"

namespace veltrin {

// speed, type, flags, recipient, sender, msgNumber, length, bodyCrc, body
// (hex), correctedErrors, symbolCount and faultCount as the decoder counted
// them, crcOk, then text (text, beacon, headless and GPS messages) and
// position (GPS messages).
Json messageJson(const MessageRecord& record);

// The position of a GPS message: fix time in UTC, coordinates when the
// position check holds and the fix time is not 0, motion when its check
// holds too; both check verdicts always.
Json positionJson(const GpsReport& report);

// messageJson plus kind ("text", "gps", "beacon", "headless"), errorRate
// (never-received symbols counted), files and decoding ("standard",
// "enhanced").
Json messageEventJson(const MessageRecord& record);

const char* messageKindName(MessageKind kind);

}  // namespace veltrin
