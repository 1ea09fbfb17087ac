#pragma once
// What a decoder tells the station while it receives, besides the finished
// messages (MessageSink): headers, blocks and its status. The station's
// presenter turns these into the receive window's text, the raw log's line
// ends and the status-bar panels; the decoder knows none of them.
#include <cstdint>

#include "modem/block_codec.h"
#include "modem/decoder_status.h"
#include "modem/msg_header.h"

namespace veltrin {

class DecoderObserver {
public:
    virtual ~DecoderObserver() = default;

    // A header opened a message (any type but an acknowledgement).
    virtual void messageStarted(int /*speed*/, const Msg_header& /*header*/) {}
    // An acknowledgement header.
    virtual void acknowledged(int /*speed*/, const Msg_header& /*header*/) {}
    // A data block as taken (kBlockBytes bytes); last: it carried the end of
    // its message.
    virtual void blockReceived(int /*speed*/, const std::uint8_t* /*bytes*/, bool /*last*/) {}
    // Some of the status changed (status.changed tells which parts).
    virtual void statusChanged(int /*speed*/, const DecoderStatus& /*status*/) {}
};

}  // namespace veltrin
