#pragma once
// Message assembly: accepted blocks into messages. A header opens a message
// (or reports an acknowledgement), data blocks fill its body, and every
// irregularity is counted in faultCount for the dispatcher.
#include <cstdint>

#include "modem/block_codec.h"
#include "modem/body_crc_repair.h"
#include "modem/decoder_status.h"
#include "modem/msg_header.h"

namespace veltrin {

class DecoderObserver;
class MessageSink;
class DecoderStatusReporter;

class MessageAssembly {
public:
    MessageAssembly();

    void setTargets(DecoderObserver* observer, MessageSink* sink, const DecoderStatusReporter* reporter, int speed)
    {
        observer_ = observer;
        sink_ = sink;
        reporter_ = reporter;
        speed_ = speed;
    }
    void reset();

    // symbolClock: the decoder's symbol clock when the block was taken.
    void StartMessage(const std::uint8_t bytes[kBlockBytes], int errors, int symbolClock, DecoderStatus& status);
    // alternative: the block's second reading for the body CRC repair, when
    // the block decoding gives one.
    void AppendBlock(const std::uint8_t bytes[kBlockBytes], bool last, bool weak, int errors, int symbolClock,
                     DecoderStatus& status, const BlockAlternative* alternative = nullptr);
    void FinishMessage(DecoderStatus& status);
    // The data block due next was not taken; its second reading, for the
    // body CRC repair (a message with header only).
    void NoteLostBlock(const BlockAlternative& alternative);

    int msgState() const { return msgState_; }
    const Msg_header& header() const { return header_; }
    int bodyCount() const { return bodyCount_; }
    int faultCount() const { return faultCount_; }
    int lastBlockSymbol() const { return lastBlockSymbol_; }
    // In hops; set here, counted down by the block search.
    int& messageTimeout() { return messageTimeout_; }
    int messageTimeout() const { return messageTimeout_; }
    const BodyCrcRepair& repair() const { return repair_; }

private:
    void HandleAck(DecoderStatus& status);
    void HandOn(DecoderStatus& status);
    DecoderObserver* observer_ = nullptr;
    MessageSink* sink_ = nullptr;
    const DecoderStatusReporter* reporter_ = nullptr;
    int speed_ = 0;

    int msgState_ = 0;
    Msg_header header_{};
    std::uint8_t body_[kBodyBytes] = {};
    int bodyCount_ = 0;
    int faultCount_ = 0;
    int correctedErrors_ = 0;
    int symbolCount_ = 0;
    int lastBlockSymbol_ = 0;
    int messageTimeout_ = 0;
    // Faults the body CRC repair takes back when it succeeds: weak blocks,
    // and a weak LastSync block's missing end mark.
    int repairableFaults_ = 0;
    BodyCrcRepair repair_;
};

}  // namespace veltrin
