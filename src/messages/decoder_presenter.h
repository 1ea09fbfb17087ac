#pragma once
// The decoders as the station shows them: what a decoder reports (headers,
// blocks, its status) becomes the receive window's text with its markers
// ("[from>to]{start}", "{gps}", "{beacon}", "{ack}", the block bytes,
// "{end}"), the raw log's line ends and the status-bar panels 4, 5, 6, 8
// and 10. One presenter serves all four decoders.
#include <functional>

#include "modem/decoder_observer.h"

namespace veltrin {

class RxTextSink;
class StatusPanels;

// Status-bar panels written for the decoders.
constexpr int kPanelTiming = 4;
constexpr int kPanelErrorRate = 5;
constexpr int kPanelChannel = 6;
constexpr int kPanelReception = 8;
constexpr int kPanelResult = 10;

// The texts of the panels.
const char* ChannelText(ChannelState state);
const char* ReceptionText(Reception r);
const char* ResultText(ResultNote note);

class DecoderPresenter : public DecoderObserver {
public:
    // Either may be null: that side is not shown.
    DecoderPresenter(RxTextSink* rx, StatusPanels* panels) : rx_(rx), panels_(panels) {}
    // Also told of every acknowledgement (the station's events).
    using AckListener = std::function<void(int speed, const Msg_header& header)>;
    void setAckListener(AckListener listener) { ackListener_ = std::move(listener); }

    void messageStarted(int speed, const Msg_header& header) override;
    void acknowledged(int speed, const Msg_header& header) override;
    void blockReceived(int speed, const std::uint8_t* bytes, bool last) override;
    // Writes the changed panels in panel order.
    void statusChanged(int speed, const DecoderStatus& status) override;

private:
    void text(const char* text);
    void rawLogNewLine();

    RxTextSink* rx_;
    StatusPanels* panels_;
    AckListener ackListener_;
};

}  // namespace veltrin
