#pragma once
// Everything the station makes of one finished message, built once by the
// dispatcher and handed to every outlet (message files, KML, the events), so
// that none of them decodes the body again.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "messages/gateway_port.h"
#include "messages/message_content.h"
#include "modem/msg_header.h"
#include "platform/clock.h"

namespace veltrin {

struct MessageRecord {
    ReceivedMessage received;  // as the decoder handed it over
    Msg_header header;         // as stored: a headless message's identity fields are 0
    MessageKind kind = MessageKind::Other;
    const char* speedLabel = "1.5Bd";
    // Symbols that never arrived count as corrected errors (text, GPS and
    // beacons); errorRate is the percentage of these.
    int correctedErrors = 0;
    int symbolCount = 0;
    double errorRate = 100.0;
    int faults = 0;       // the decoder's fault count after the body check
    bool crcOk = false;   // the decoder counted no fault and the body CRC matches
    bool enhanced = false;  // decoded by the enhanced decoding
    // The text bytes (Windows-1251, 0 bytes kept): the whole body, or for
    // GPS messages what follows the position. In UTF-8 as the message file
    // shows it: a 0 byte and a byte never received both read U+2022.
    std::string text;
    std::string textUtf8;
    std::optional<GpsReport> position;  // GPS messages
    std::time_t receptionTime = 0;
    CalendarTime reception;  // UTC or local by the setting
    std::vector<std::string> files;  // written, relative to the working directory
};

// The record of a message received now (the station's clock); the fix and
// reception times in UTC or local time by useUtc.
MessageRecord buildMessageRecord(const ReceivedMessage& message, bool useUtc, bool enhanced);

// Where the dispatcher hands every finished record, after storage.
class MessageRecordListener {
public:
    virtual ~MessageRecordListener() = default;
    virtual void messageRecorded(const MessageRecord& record) = 0;
};

}  // namespace veltrin
