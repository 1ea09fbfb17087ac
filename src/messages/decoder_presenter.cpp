/*
 * Turns decoder events into receive-window text, raw-log line breaks and status-bar panel texts,
 * skipping whichever of the window or the panels was given as null. The three text functions give
 * a single blank for the idle or empty state, so the panel is overwritten with a blank.
 * Acknowledgements are shown first and then passed to the optional listener.
 */
#include "messages/decoder_presenter.h"

#include <cstdio>

#include "messages/rx_text_sink.h"
#include "platform/ui_ports.h"

namespace veltrin {

const char* ChannelText(ChannelState state)
{
    switch (state) {
    case ChannelState::Sygn: return "SYGN";
    case ChannelState::Head: return "HEAD";
    case ChannelState::Busy: return "BUSY";
    case ChannelState::Idle: break;
    }
    // Idle ends here, as does any value outside the enumeration: both give a blank.
    return " ";
}

const char* ReceptionText(Reception r)
{
    switch (r) {
    case Reception::Message: return "Message ...";
    case Reception::Gps: return "GPS ...";
    case Reception::Beacon: return "Beacon ...";
    case Reception::Ack: return "Ack ...";
    case Reception::Headless: return "Headless message ...";
    case Reception::None: break;
    }
    return " ";
}

const char* ResultText(ResultNote note)
{
    switch (note) {
    case ResultNote::PositiveAck: return "Got Positive ACK";
    case ResultNote::NegativeAck: return "Got Negative ACK";
    case ResultNote::InvalidAck: return "Got Invalid ACK";
    case ResultNote::Blank: break;
    }
    return " ";
}

void DecoderPresenter::text(const char* text)
{
    if (rx_)
        rx_->appendRxText(text);
}

void DecoderPresenter::rawLogNewLine()
{
    if (rx_)
        rx_->rawLogNewLine();
}

// A text header from sender 12 to recipient 0 writes "[12>0]{start}" after a fresh raw-log line; a
// position header writes "{gps}" when the flag bit is set, otherwise "{beacon}". Any other header
// type writes nothing.
void DecoderPresenter::messageStarted(int, const Msg_header& header)
{
    // A text starts on a new log line; a position ends its marker's line.
    if (header.type == kMsgTypeText) {
        rawLogNewLine();
        char who[32];
        // 32 bytes hold the brackets, the ">" and two ints of up to 11 characters each.
        std::snprintf(who, sizeof who, "[%d>%d]", header.sender, header.recipient);
        text(who);
        text("{start}");
    } else if (header.type == kMsgTypePosition) {
        text(header.flags & kMsgFlagGpsBit ? "{gps}" : "{beacon}");
        rawLogNewLine();
    }
}

// The ack marker and line break are written before the listener runs; without a window only the
// listener sees the acknowledgement.
void DecoderPresenter::acknowledged(int speed, const Msg_header& header)
{
    text("{ack}");
    rawLogNewLine();
    if (ackListener_)
        ackListener_(speed, header);
}

// Exactly kBlockBytes bytes are read from bytes, so it must point to at least that many.
void DecoderPresenter::blockReceived(int, const std::uint8_t* bytes, bool last)
{
    if (!rx_)
        return;
    // Control bytes would break the window's lines.
    for (int i = 0; i < kBlockBytes; ++i)
        rx_->putRxChar(bytes[i] < 0x20 ? '_' : bytes[i]);
    // "{end}" and the window's end of message follow only the last block's bytes.
    if (last) {
        text("{end}");
        rx_->messageEnded();
    }
}

// Only panels whose bit is set in changed are rewritten; a status with changed 0 writes nothing.
void DecoderPresenter::statusChanged(int, const DecoderStatus& status)
{
    if (!panels_)
        return;
    const unsigned changed = status.changed;
    char line[48];
    if (changed & kStatusTiming) {
        std::snprintf(line, sizeof line, "o: %d+%d", status.timingDrift, status.timingAvg);
        panels_->setPanelText(kPanelTiming, line);
    }
    if (changed & kStatusErrorRate) {
        std::snprintf(line, sizeof line, "E=%.1lf%%", status.blockErrors * 1.6666666666666667);
        panels_->setPanelText(kPanelErrorRate, line);
    }
    if (changed & kStatusChannel)
        panels_->setPanelText(kPanelChannel, ChannelText(status.channel));
    if (changed & kStatusReception)
        panels_->setPanelText(kPanelReception, ReceptionText(status.reception));
    if (changed & kStatusResult)
        panels_->setPanelText(kPanelResult, ResultText(status.result));
}

}  // namespace veltrin
