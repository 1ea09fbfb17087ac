#pragma once
// The gateway operations a received message is handed to: the beacon marks
// strip, the Traccar client and the APRS packet builders. Each takes the
// message's record, built once by the dispatcher, so no gateway decodes the
// body again. They only record or queue work; the dispatcher ignores their
// result codes. The defaults do nothing, so storage works before (or
// without) the gateways.
#include <array>
#include <cstdint>

#include "modem/msg_header.h"

namespace veltrin {

using MessageBody = std::array<std::uint8_t, kBodyBytes>;
struct MessageRecord;

class GatewayPort {
public:
    virtual ~GatewayPort() = default;

    // Marks the current ten-minute period (the record's faults: 0 = clean).
    virtual int markBeacon(const MessageRecord&) { return 0; }
    virtual int reportToTraccar(const MessageRecord&) { return 0; }
    virtual int gatePositionReport(const MessageRecord&) { return 0; }
    virtual int gateStatusReport(const MessageRecord&) { return 0; }
    virtual int gateCustomPacket(const MessageRecord&) { return 0; }
};

}  // namespace veltrin
