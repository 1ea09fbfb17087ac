// Blocks into messages: a header opens a message (or reports an
// acknowledgement), data blocks fill the body, and every irregularity is
// counted in faultCount for the dispatcher.
#include <cstring>

#include "modem/crc16.h"
#include "modem/decoder_observer.h"
#include "modem/message_assembly.h"

namespace veltrin {

namespace {
constexpr int kMaxBody = 252;
constexpr int kHopsPerBlock = 660;     // 60 symbols of 11 hops
constexpr int kTimeoutSlack = 88;      // 8 symbols
constexpr int kHeadlessTimeout = 13288;  // 20 blocks and 8 symbols
}  // namespace

MessageAssembly::MessageAssembly() { std::memset(body_, kBodyFiller, sizeof body_); }

void MessageAssembly::reset()
{
    msgState_ = 0;
    faultCount_ = 0;
    bodyCount_ = 0;
    lastBlockSymbol_ = 0;
    messageTimeout_ = 0;
    header_ = Msg_header{};
    std::memset(body_, kBodyFiller, sizeof body_);
}

void MessageAssembly::StartMessage(const std::uint8_t bytes[kBlockBytes], int errors, int symbolClock,
                                   DecoderStatus& status)
{
    if (msgState_ != 0 && bodyCount_ > 0) {
        ++faultCount_;
        HandOn(status);
    }
    symbolCount_ = kBlockSymbols;
    correctedErrors_ = errors;
    header_ = Msg_header::fromBytes(bytes);

    if (header_.type == kMsgTypeAck) {
        if (observer_)
            observer_->acknowledged(speed_, header_);
        status.showReception(Reception::Ack);
        status.showResult(ResultNote::Blank);
        HandleAck(status);
        faultCount_ = 0;
        msgState_ = 0;
        bodyCount_ = 0;
        return;
    }
    if (observer_)
        observer_->messageStarted(speed_, header_);
    if (header_.type == kMsgTypeText)
        status.showReception(Reception::Message);
    else if (header_.type == kMsgTypePosition)
        status.showReception(header_.flags & kMsgFlagGpsBit ? Reception::Gps : Reception::Beacon);
    status.showResult(ResultNote::Blank);
    faultCount_ = 0;
    repairableFaults_ = 0;
    repair_.start();
    msgState_ = 1;
    lastBlockSymbol_ = symbolClock;
    std::memset(body_, kBodyFiller, sizeof body_);
    bodyCount_ = 0;
    messageTimeout_ = ((header_.length + 11) / 12) * kHopsPerBlock + kTimeoutSlack;
}

void MessageAssembly::AppendBlock(const std::uint8_t block[kBlockBytes], bool last, bool weak, int errors,
                                  int symbolClock, DecoderStatus& status, const BlockAlternative* alternative)
{
    if (observer_)
        observer_->blockReceived(speed_, block, last);

    if (msgState_ == 0) {
        if (weak)
            return;  // a weak block never opens a message
        // Headless: the missing header is the first fault.
        symbolCount_ = kBlockSymbols;
        correctedErrors_ = errors;
        faultCount_ = 1;
        msgState_ = 2;
        bodyCount_ = 0;
        status.showReception(Reception::Headless);
        status.showResult(ResultNote::Blank);
        header_ = Msg_header{};
        header_.length = kMaxBody;
        lastBlockSymbol_ = symbolClock - kBlockSymbols;
        std::memset(body_, kBodyFiller, sizeof body_);
        messageTimeout_ = kHeadlessTimeout;
    } else {
        symbolCount_ += kBlockSymbols;
        correctedErrors_ += errors;
        if (weak) {
            ++faultCount_;
            repairableFaults_ += alternative != nullptr;
        }
    }

    if (bodyCount_ > kMaxBody - kBlockBytes) {
        FinishMessage(status);
        return;
    }

    // Blocks missed since the previous one keep their filler bytes.
    const int gap = symbolClock - lastBlockSymbol_;
    lastBlockSymbol_ = symbolClock;
    if (gap > 100) {
        int r = gap - kBlockSymbols;
        while (r > 40) {
            r -= kBlockSymbols;
            ++faultCount_;
            repairableFaults_ += msgState_ == 1 && repair_.knows(bodyCount_);
            bodyCount_ += kBlockBytes;
            if (bodyCount_ >= kMaxBody) {
                FinishMessage(status);
                return;
            }
        }
        if (bodyCount_ > kMaxBody - kBlockBytes) {
            FinishMessage(status);
            return;
        }
    }

    std::memcpy(body_ + bodyCount_, block, kBlockBytes);
    if (msgState_ == 1)
        repair_.noteBlock(bodyCount_, alternative);
    bodyCount_ += kBlockBytes;

    if ((bodyCount_ >= kMaxBody || bodyCount_ >= header_.length) && !last) {
        ++faultCount_;  // the sender did not mark the end where expected
        if (weak && alternative && alternative->lastPattern)
            ++repairableFaults_;  // it did, in the codewords that failed
        last = true;
    }
    if (last) {
        if (header_.length > bodyCount_)
            ++faultCount_;  // data missing
        else if (bodyCount_ - header_.length > 11)
            ++faultCount_;  // more than one block beyond the announced length
        HandOn(status);
        msgState_ = 0;
        messageTimeout_ = 0;
    }
}

void MessageAssembly::NoteLostBlock(const BlockAlternative& alternative)
{
    if (msgState_ == 1 && bodyCount_ <= kMaxBody - kBlockBytes)
        repair_.noteBlock(bodyCount_, &alternative);
}

void MessageAssembly::FinishMessage(DecoderStatus& status)
{
    ++faultCount_;
    // The last block was lost and the message ran out of time.
    if (msgState_ == 1 && bodyCount_ < header_.length && bodyCount_ + kBlockBytes >= header_.length &&
        repair_.knows(bodyCount_)) {
        ++repairableFaults_;
        bodyCount_ += kBlockBytes;
    }
    HandOn(status);
    msgState_ = 0;
    messageTimeout_ = 0;
}

void MessageAssembly::HandleAck(DecoderStatus& status)
{
    status.showResult(ackNote(header_.flags));
}

void MessageAssembly::HandOn(DecoderStatus& status)
{
    // A body whose only faults are weak or lost blocks (or that has none
    // and fails its CRC): the second readings of its blocks may give the
    // body the header announced.
    if (msgState_ == 1 && faultCount_ == repairableFaults_ && header_.length <= bodyCount_ &&
        (faultCount_ > 0 || crc16(body_, header_.length) != header_.bodyCrc) &&
        repair_.repair(body_, header_.length, header_.bodyCrc, faultCount_ == 0))
        faultCount_ = 0;
    // The dispatcher writes its own results into the panels: what this
    // symbol showed so far goes first.
    if (reporter_)
        reporter_->reportChanges(status);
    if (!sink_)
        return;
    ReceivedMessage message;
    message.header = header_;
    std::memcpy(message.body.data(), body_, kBodyBytes);
    message.correctedErrors = correctedErrors_;
    message.symbolCount = symbolCount_;
    message.faultCount = faultCount_;
    message.speed = speed_;
    sink_->dispatchReceivedMessage(message);
}

}  // namespace veltrin
