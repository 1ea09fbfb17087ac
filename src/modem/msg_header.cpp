/*
 * Converts a message header between its 12-byte little-endian air layout and host-order fields,
 * and sorts a header into a message kind by its type and GPS flag bit.
 */
#include "modem/msg_header.h"

#include "platform/little_endian.h"

namespace veltrin {

namespace {
// Type 0 is what a default-constructed header carries, as when a message's header was lost.
constexpr std::uint8_t kTypeHeadless = 0;
}  // namespace

MessageKind messageKind(const Msg_header& h)
{
    switch (h.type) {
    case kTypeHeadless: return MessageKind::Headless;
    case kMsgTypeText: return MessageKind::Text;
    // Flags 0xA4 give Gps; flags 0xA0 give Beacon.
    case kMsgTypePosition: return (h.flags & kMsgFlagGpsBit) ? MessageKind::Gps : MessageKind::Beacon;
    default: return MessageKind::Other;
    }
}

Msg_header Msg_header::fromBytes(const std::uint8_t* b)
{
    Msg_header h;
    h.type = b[0];
    h.flags = b[1];
    h.recipient = le16(b + 2);
    h.sender = le16(b + 4);
    h.msgNumber = b[6];
    h.length = b[7];
    h.bodyCrc = le16(b + 8);
    h.headerCrc = le16(b + 10);
    return h;
}

void Msg_header::toBytes(std::uint8_t* b) const
{
    b[0] = type;
    b[1] = flags;
    putLe16(b + 2, recipient);
    putLe16(b + 4, sender);
    b[6] = msgNumber;
    b[7] = length;
    putLe16(b + 8, bodyCrc);
    putLe16(b + 10, headerCrc);
}

}  // namespace veltrin
