/*
 * Builds the record of one finished message for all outlets. It copies the decoder's data, counts
 * symbols that never arrived as corrected errors, checks the body CRC and zeroes a headless
 * message's identity. It then cuts out the text (after the position bytes for GPS messages) and
 * stamps the reception time from the station clock. Other-kind messages get no text.
 */
#include "messages/message_record.h"

#include <algorithm>
#include <climits>

#include "messages/dispatcher.h"
#include "platform/cp1251.h"

namespace veltrin {

namespace {

// Saturates rather than wrapping when a sum passes the int range.
int clampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

MessageRecord buildMessageRecord(const ReceivedMessage& m, bool useUtc, bool enhanced)
{
    MessageRecord r;
    r.received = m;
    r.header = m.header;
    r.kind = messageKind(m.header);
    r.speedLabel = speedLabel(m.speed);
    r.enhanced = enhanced;
    r.correctedErrors = m.correctedErrors;
    r.symbolCount = m.symbolCount;
    if (r.kind == MessageKind::Text || r.kind == MessageKind::Gps || r.kind == MessageKind::Beacon) {
        const int expected = expectedSymbolCount(m.header.length);
        // Example: expected 120 symbols, 100 received, 3 corrected gives 23 corrected errors out
        // of 120.
        if (r.symbolCount < expected) {
            r.correctedErrors = clampToInt(static_cast<long long>(r.correctedErrors) + expected - r.symbolCount);
            r.symbolCount = expected;
        }
    }
    r.errorRate = errorRate(r.correctedErrors, r.symbolCount);
    // A negative count says no more than "no faults": the body is checked.
    r.faults = verifyBodyCrc(m.header, m.body, std::max(m.faultCount, 0));
    // A negative decoder count checks the body like 0 but still leaves crcOk false, because the
    // decoder's count must be exactly 0.
    r.crcOk = m.faultCount == 0 && r.faults == 0;
    if (r.kind == MessageKind::Headless) {
        r.header.sender = 0;
        r.header.recipient = 0;
        r.header.msgNumber = 0;
    }
    if (r.kind == MessageKind::Gps) {
        r.position = decodeGpsReport(m.body, useUtc);
        // Text starts after the kGpsPayloadBytes position bytes and ends at the header length;
        // bodyText yields empty when the length does not exceed that.
        r.text = bodyText(m.body, kGpsPayloadBytes, m.header.length, '\0');
    } else if (r.kind != MessageKind::Other) {
        r.text = bodyText(m.body, 0, m.header.length, '\0');
    }
    r.textUtf8 = cp1251ToUtf8(messageFileText(r.text));
    r.receptionTime = clockNow();
    r.reception = calendarTime(r.receptionTime, useUtc);
    return r;
}

}  // namespace veltrin
