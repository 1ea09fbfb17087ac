/*
 * Stands up the station's receive path with no window and makes itself every endpoint of its
 * decoders, so tests can read back what was decoded. The constructor copies ReceiverOptions into
 * Settings, builds a ReceiveChain over those settings and the AppState, and installs the first
 * decimator. It then hands the decoders links back to this object, and only after that sets up the
 * sample chain at the centre frequency. play() pushes audio one FIFO buffer at a time and runs the
 * chain after each push; messages(), rxText() and panel() show what the overridden callbacks
 * collected.
 */
#pragma once
// A receiving station without a window: capture FIFO -> sample chain
// (channel selection, decimators, resampler) -> the four decoders -> a
// recording message sink. Audio is played into it buffer by buffer, the way
// the capture thread hands it over.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/app_state.h"
#include "config/settings.h"
#include "audio/receive_chain.h"
#include "messages/decoder_presenter.h"
#include "messages/rx_text_sink.h"
#include "modem/ifsk16_decoder.h"
#include "modem/msg_header.h"
#include "platform/ui_ports.h"
#include "platform/window_messages.h"

namespace veltrin::test {

// Defaults describe a mono 48 kHz capture with the carrier centred at 1700 Hz.
struct ReceiverOptions {
    double samplingFreq = 48000.0;
    double centreHz = 1700.0;
    bool inverse = false;
    int captureChannel = 0;  // 0 mono, 1 left, 2 right
};

class ReceivingStation : public MessageSink, public StatusPanels, public RxTextSink, public WindowMessagePoster {
public:
    explicit ReceivingStation(const ReceiverOptions& options = {})
    {
        settings_.SamplingFreq = options.samplingFreq;
        // The decimated rate is a quarter of the device rate: 48000 Hz gives 12000 Hz, and a
        // calibrated 48012 Hz gives 12003 Hz.
        settings_.decimatedRate = options.samplingFreq * 0.25;
        settings_.inverseManipulation = options.inverse ? 1 : 0;
        settings_.captureChannel = options.captureChannel;
        receive_ = std::make_unique<ReceiveChain>(settings_, state_);
        receive_->setupFirstDecimator();
        DecoderLinks links;
        links.observer = &presenter_;
        links.sink = this;
        links.poster = this;
        receive_->setDecoderLinks(links);
        // Marks the capture device as open in the shared state even though there is no device;
        // audio comes only from play().
        state_.captureDeviceOpen = true;
        receive_->sampleChain().setupReceiveChain(options.centreHz);
    }

    // Interleaved 16-bit frames at the device rate; the last buffer is
    // filled up with silence.
    void play(const std::vector<std::int16_t>& samples, int channels = 1)
    {
        // Samples per buffer count every channel, so a stereo capture takes twice as many samples
        // per FIFO buffer as mono.
        const std::size_t perBuffer = static_cast<std::size_t>(SampleChain::kFramesPerBuffer * channels);
        std::vector<std::int16_t> buffer(TBufBufFifo::kBufferBytes / 2);
        for (std::size_t at = 0; at < samples.size(); at += perBuffer) {
            // Cleared on every pass, so samples from the previous chunk never linger past the end
            // of a short one.
            std::fill(buffer.begin(), buffer.end(), 0);
            // On the last pass n is the remainder: for example, 1000 samples at 512 per buffer
            // give 512, then 488.
            const std::size_t n = std::min(perBuffer, samples.size() - at);
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
            receive_->fifo().Put(buffer.data());
            // Each buffer is processed right after it is put, so the chain never sees two buffers
            // queued at once.
            receive_->sampleChain().processAudioBlocks();
        }
    }

    const std::vector<ReceivedMessage>& messages() const { return messages_; }
    const std::string& rxText() const { return rxText_; }
    const std::string& panel(int index) { return panels_[static_cast<std::size_t>(index)]; }
    TIfsk16Decoder& decoder(int index) { return receive_->decoder(index); }
    SampleChain& chain() { return receive_->sampleChain(); }
    AppState& state() { return state_; }

    void dispatchReceivedMessage(ReceivedMessage message) override { messages_.push_back(message); }
    void setPanelText(int index, const std::string& text) override
    {
        // Indices outside the twelve panels are ignored.
        if (index >= 0 && index < static_cast<int>(panels_.size()))
            panels_[static_cast<std::size_t>(index)] = text;
    }
    void putRxChar(unsigned char c) override
    {
        // Zero characters are dropped from the received text.
        if (c)
            rxText_.push_back(static_cast<char>(c));
    }
    void rawLogNewLine() override { rxText_.push_back('\n'); }
    // Window messages have nowhere to go here and are discarded.
    void postWindowMessage(unsigned, WParam) override {}

private:
    Settings settings_;
    AppState state_;
    DecoderPresenter presenter_{this, this};
    std::unique_ptr<ReceiveChain> receive_;
    std::vector<ReceivedMessage> messages_;
    std::array<std::string, 12> panels_;
    std::string rxText_;
};

}  // namespace veltrin::test
