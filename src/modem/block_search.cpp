// Once per symbol: the search for a 60-symbol block ending at the tracked
// symbol, the block lock, the countdowns, the tuning-pattern detector and the
// status bits.
#include "modem/block_search.h"

#include <algorithm>
#include <cstring>

#include "modem/decoder_status.h"
#include "modem/message_assembly.h"
#include "modem/reed_solomon.h"
#include "modem/symbol_timing.h"

namespace veltrin {

namespace {

constexpr int kHopsPerSymbol = SymbolTiming::kHopsPerSymbol;

// How long, in hops, the channel stays busy after what was just taken: the
// blocks that may still follow, and 8 symbols' slack less the hop on which
// the hold starts. A block is 60 symbols of 11 hops.
constexpr int kBlockHops = kBlockSymbols * kHopsPerSymbol;
constexpr int kHoldSlack = 8 * kHopsPerSymbol - 1;
constexpr int kHeaderHold = 2 * kBlockHops + kHoldSlack;                 // a data block and the next
constexpr int kNextHold = kHeaderHold;                                   // the same after NextSync
constexpr int kLastHold = kBlockHops + kBlockHops / 2 + kHoldSlack;      // after LastSync
constexpr int kHeaderHoldAck = kBlockHops + kHoldSlack;                  // an acknowledgement stands alone
constexpr int kSygnHold = kBlockHops + 8 * kHopsPerSymbol;               // after a SYGN run: 68 symbols
static_assert(kHeaderHold == 1407 && kLastHold == 1077 && kHeaderHoldAck == 747 && kSygnHold == 748,
              "the holds the station has always used");
constexpr int kLockSymbols = 59;
constexpr int kEarlySymbols = 3;  // last symbols of a lock in which the enhanced decoding takes the due block
constexpr int kMaxDrift = 6;
constexpr std::uint8_t kFailedSync = 1;  // matches no pattern

int countMatches(const std::uint8_t sync[kBlockCodewords], const std::uint8_t pattern[kBlockCodewords])
{
    int n = 0;
    for (int q = 0; q < kBlockCodewords; ++q)
        n += sync[q] == pattern[q];
    return n;
}

// Decrease a countdown (in hops) by one symbol; true if it was running.
bool countDown(int& value)
{
    if (value <= 0)
        return false;
    value -= 11;
    if (value < 0)
        value = 0;
    return true;
}

}  // namespace

void BlockSearch::reset()
{
    lockCountdown_ = 0;
    lives_ = 0;
    activityHold_ = 0;
    sygnHold_ = 0;
    std::memset(reading_.symbols, 0, sizeof reading_.symbols);
}

int BlockSearch::BestOffset(int start, int n) const
{
    return timing_.BestQualityOffset<9>(start, -4, n);
}

BlockSearch::SymbolStep BlockSearch::SymbolStepAt(int at, int n) const
{
    const int b = n > 0 ? at - kHopsPerSymbol : at;
    const int best = timing_.BestQualityOffset<5>(b, -2, n);
    const double d = static_cast<double>(timing_.toneAt(at + best)) - timing_.toneAt(at + best - kHopsPerSymbol);
    return {best, d};
}

// The header test beyond the sync match: type, flags and CRC. Packs the block.
bool BlockSearch::PassesHeaderTest()
{
    // Header byte 0 (the type) must be 5, 6 or 12 ...
    const int typeLow = decoded_[0][kFirstDataPosition];
    if (decoded_[0][kFirstDataPosition + 1] != 0 ||
        !(typeLow == kMsgTypeText || typeLow == kMsgTypePosition || typeLow == kMsgTypeAck))
        return false;
    // ... and the flags byte 0xA0..0xBF.
    const int flagsHigh = decoded_[1][kFirstDataPosition + 1];
    if (flagsHigh != 10 && flagsHigh != 11)
        return false;
    PackBlock(decoded_, block_);
    return HeaderCrc(block_) == 0;
}

// The 60 symbols ending one symbol before the reference, with fine timing,
// de-interleaved into the four codewords.
void BlockSearch::ReadBlock(int ref, int& g, int& drift, int& avg)
{
    g = BestOffset(ref, -15);
    int h = ref + g;
    drift = 0;
    int offSum = 0;
    int offCount = 0;
    for (int k = 0; k < kBlockSymbols; ++k) {
        h -= kHopsPerSymbol;
        const SymbolStep step = SymbolStepAt(h, k < 40 ? -8 : 8);
        reading_.symbols[kBlockSymbols - 1 - k] = static_cast<std::uint8_t>(timing_.StepToNibble(step.difference));
        reading_.toneHop[kBlockSymbols - 1 - k] = SymbolTiming::wrap(h);
        if (step.offset >= 2 && drift < kMaxDrift) {
            h += 1;
            drift += 1;
        } else if (step.offset <= -2 && drift > -kMaxDrift) {
            h -= 1;
            drift -= 1;
        }
        if (k >= 56) {
            offCount += 1;
            offSum += step.offset;
        }
    }
    avg = (offCount / 2 + offSum) / offCount;
    for (int i = 0; i < kRsLength; ++i)
        for (int q = 0; q < kBlockCodewords; ++q)
            reading_.received[q][i] = reading_.symbols[4 * i + q];
    reading_.inMessage = assembly_.msgState() != 0;
}

void BlockSearch::TrackBlock(int ref)
{
    // 1. Countdowns.
    int& messageTimeout = assembly_.messageTimeout();
    auto allIdle = [this, &messageTimeout] { return sygnHold_ == 0 && activityHold_ == 0 && messageTimeout == 0; };
    if (countDown(sygnHold_) && allIdle())
        status_.showChannel(ChannelState::Idle);
    if (countDown(activityHold_) && allIdle())
        status_.showChannel(ChannelState::Idle);
    if (countDown(messageTimeout)) {
        if (allIdle())
            status_.showChannel(ChannelState::Idle);
        if (messageTimeout == 0 && assembly_.msgState() != 0)
            assembly_.FinishMessage(status_);
    }

    // 2. Lock.
    bool inLock = false;
    if (lockCountdown_ > 0) {
        --lockCountdown_;
        inLock = true;
    }

    // 3, 4. The block as read.
    int g, drift, avg;
    ReadBlock(ref, g, drift, avg);
    decoding_->prepare(reading_);

    int errors[kBlockCodewords];

    // 5. In lock only a header can take over; in the enhanced decoding, near
    // the lock's end, also the data block due next, when the symbol clock
    // slipped and it came a symbol or two early.
    if (inLock) {
        const bool nearEnd = lockCountdown_ < kEarlySymbols && assembly_.msgState() != 0;
        if (nearEnd && decoding_->soft() && TakeEarlyBlock(g, drift, avg))
            return;
        for (int q = 0; q < kBlockCodewords; ++q) {
            errors[q] = decoding_->decodeCodeword(q, decoded_[q]);
            if (errors[q] >= kRsFailed || SyncNibble(decoded_[q]) != HeaderSync[q])
                return;
        }
        if (PassesHeaderTest())
            AcceptHeader(g, drift, avg, errors[0] + errors[1] + errors[2] + errors[3]);
        return;
    }

    // 6. Full search.
    std::uint8_t sync[kBlockCodewords];
    for (int q = 0; q < kBlockCodewords; ++q) {
        errors[q] = decoding_->decodeCodeword(q, decoded_[q]);
        sync[q] = errors[q] >= kRsFailed ? kFailedSync : SyncNibble(decoded_[q]);
    }
    const int jH = countMatches(sync, HeaderSync);
    const int jN = countMatches(sync, NextSync);
    const int jL = countMatches(sync, LastSync);
    const int errorSum = errors[0] + errors[1] + errors[2] + errors[3];

    if (jH == kBlockCodewords && PassesHeaderTest()) {
        AcceptHeader(g, drift, avg, errorSum);
        return;
    }
    // A data block opens a message without its header only when every
    // codeword lies within the hard decoding's reach of the symbols as read:
    // the soft decoding finds some codeword near almost any noise, and
    // nothing else (no header CRC) would catch it. Always true for the hard
    // decoding itself.
    if ((jN == kBlockCodewords || jL == kBlockCodewords) && assembly_.msgState() == 0 &&
        std::any_of(errors, errors + kBlockCodewords, [](int e) { return e > kRsMaxErrors; }))
        return;
    if (jN == kBlockCodewords) {
        AcceptData(g, drift, avg, kNextHold, false, errorSum, ReadAlternative(false, errors));
        return;
    }
    if (jL == kBlockCodewords) {
        AcceptData(g, drift, avg, kLastHold, true, errorSum, ReadAlternative(true, errors));
        return;
    }
    if (lives_ < 1)
        return;

    // Weak block: the due block matches in fewer than four nibbles.
    status_.showErrorRate(errorSum);
    if (jN >= 3 || jL >= 3) {
        lives_ = 3;
        lockCountdown_ = kLockSymbols;
        activityHold_ = g + avg + drift + kLastHold;
        status_.showTiming(drift, avg);
        status_.showChannel(ChannelState::Busy);
    } else {
        lives_ = 0;
    }
    if (jN <= 1 && jL <= 1) {
        // The block due after the last one is lost: its second reading may
        // still give the body its CRC.
        if (assembly_.msgState() == 1) {
            const int all[kBlockCodewords] = {kRsFailed, kRsFailed, kRsFailed, kRsFailed};
            const bool last = assembly_.bodyCount() + kBlockBytes >= assembly_.header().length;
            if (const BlockAlternative* alternative = ReadAlternative(last, all))
                assembly_.NoteLostBlock(*alternative);
        }
        return;
    }
    for (int q = 0; q < kBlockCodewords; ++q) {
        bool misfit;
        if (jN > jL)
            misfit = sync[q] != NextSync[q];
        else if (jL > jN)
            misfit = sync[q] != LastSync[q];
        else
            misfit = sync[q] != NextSync[q] && sync[q] != LastSync[q];
        if (misfit)
            errors[q] = kRsFailed;
    }
    const BlockAlternative* alternative = nullptr;
    if (jN != jL)
        alternative = ReadAlternative(jL > jN, errors);
    PackBlock(decoded_, block_);
    assembly_.AppendBlock(block_, false, true, errors[0] + errors[1] + errors[2] + errors[3],
                          timing_.symbolClock(), status_, alternative);
}

const BlockAlternative* BlockSearch::ReadAlternative(bool last, const int errors[kBlockCodewords])
{
    const std::uint8_t* pattern = last ? LastSync : NextSync;
    if (assembly_.msgState() != 1)
        return nullptr;  // no header, no body CRC
    std::uint8_t words[kBlockCodewords][kRsLength];
    alternative_.failed = 0;
    for (int q = 0; q < kBlockCodewords; ++q) {
        if (!decoding_->bestWithSync(q, pattern[q], words[q], alternative_.logLikelihood[q]))
            return nullptr;
        if (errors[q] >= kRsFailed)
            alternative_.failed |= 1u << q;
    }
    PackBlock(words, alternative_.bytes);
    alternative_.lastPattern = last;
    return &alternative_;
}

bool BlockSearch::TakeEarlyBlock(int g, int drift, int avg)
{
    int errors[kBlockCodewords];
    std::uint8_t sync[kBlockCodewords];
    for (int q = 0; q < kBlockCodewords; ++q) {
        errors[q] = decoding_->decodeCodeword(q, decoded_[q]);
        sync[q] = errors[q] >= kRsFailed ? kFailedSync : SyncNibble(decoded_[q]);
    }
    const bool next = countMatches(sync, NextSync) == kBlockCodewords;
    if (!next && countMatches(sync, LastSync) != kBlockCodewords)
        return false;
    AcceptData(g, drift, avg, next ? kNextHold : kLastHold, !next, errors[0] + errors[1] + errors[2] + errors[3],
               ReadAlternative(!next, errors));
    return true;
}

void BlockSearch::AcceptHeader(int timingBase, int drift, int avg, int errorSum)
{
    lockCountdown_ = kLockSymbols;
    const bool ack = decoded_[0][kFirstDataPosition] == kMsgTypeAck;
    activityHold_ = timingBase + avg + drift + (ack ? kHeaderHoldAck : kHeaderHold);
    status_.showTiming(drift, avg);
    status_.showErrorRate(errorSum);
    status_.showChannel(ChannelState::Head);
    lives_ = 4;
    assembly_.StartMessage(block_, errorSum, timing_.symbolClock(), status_);
}

void BlockSearch::AcceptData(int timingBase, int drift, int avg, int hold, bool last, int errorSum,
                             const BlockAlternative* alternative)
{
    lockCountdown_ = kLockSymbols;
    activityHold_ = timingBase + avg + drift + hold;
    status_.showTiming(drift, avg);
    status_.showErrorRate(errorSum);
    status_.showChannel(ChannelState::Busy);
    lives_ = 4;
    PackBlock(decoded_, block_);
    assembly_.AppendBlock(block_, last, false, errorSum, timing_.symbolClock(), status_, alternative);
}

void BlockSearch::DetectSygn()
{
    if (activityHold_ > 0 || assembly_.messageTimeout() > 0)
        return;
    const int h = timing_.histPos();
    const int newer[3] = {h - 22, h - 11, h};
    for (int newest : newer) {
        const double d = static_cast<double>(timing_.toneAt(newest)) - timing_.toneAt(newest - kHopsPerSymbol);
        if (timing_.StepToNibble(d) != 6)
            return;
    }
    sygnHold_ = kSygnHold;
    status_.showChannel(ChannelState::Sygn);
}

void BlockSearch::reportLamps() const
{
    const bool inMessage = assembly_.msgState() != 0;
    const Msg_header& header = assembly_.header();
    const bool position = inMessage && header.type == kMsgTypePosition;
    status_.message = inMessage;
    status_.headless = inMessage && header.type == 0;
    status_.gps = position && (header.flags & kMsgFlagGpsBit) != 0;
    status_.beacon = position && (header.flags & kMsgFlagGpsBit) == 0;
    status_.activity = activityHold_ > 0;
    status_.timeout = assembly_.messageTimeout() > 0;
    status_.sygn = sygnHold_ > 0;
}

}  // namespace veltrin
