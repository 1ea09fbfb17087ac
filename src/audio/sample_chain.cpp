/*
 * Takes audio buffers from the FIFO, reduces each to one channel, decimates it and feeds it
 * through a resampler to 12000 Hz, which fans each sample out to up to four decoders; raw buffers
 * also go to the capture file, and every sample passes a level meter. processAudioBlocks handles
 * live buffers, while feedDecimatedBlock also takes samples flagged as coming from a file.
 * setupReceiveChain must run first so that the resampler's output reaches fanOutSample. AppState
 * flags decide whether a call decodes, captures or does nothing.
 */
#include "audio/sample_chain.h"

#include <cstdlib>

#include "modem/ifsk16_decoder.h"
#include "platform/ui_ports.h"

namespace veltrin {

SampleChain::SampleChain(const ReceiveChainOptions& options, AppState& state, TBufBufFifo& fifo,
                         Decimator2Ex& first, Decimator2& second, TUniResample& resampler,
                         std::array<TIfsk16Decoder*, 4> decoders)
    : options_(options),
      state_(state),
      fifo_(fifo),
      first_(first),
      second_(second),
      resampler_(resampler),
      decoders_(decoders)
{
}

void SampleChain::selectChannel(std::int16_t* buffer, int captureChannel)
{
    if (captureChannel != 1 && captureChannel != 2)
        return;  // mono capture: the buffer already holds 8192 samples
    // Interleaved stereo: channel 1 takes the even samples, channel 2 the odd ones. Compacting in
    // place works because slot k reads from 2k or 2k+1, never from a slot already overwritten.
    const int offset = captureChannel == 1 ? 0 : 1;
    for (int k = 0; k < kFramesPerBuffer; ++k)
        buffer[k] = buffer[2 * k + offset];
}

void SampleChain::processAudioBlocks()
{
    // busy_ stops a re-entrant call, and nothing is read while the capture device is closed, being
    // reopened or the program is shutting down.
    if (busy_ || state_.captureReopening || !state_.captureDeviceOpen || state_.shuttingDown)
        return;
    busy_ = true;
    int handled = 0;
    while (fifo_.bufferCount() > 0) {
        if (fifo_.Get(work_) != 0)
            break;
        ++handled;
        selectChannel(work_, options_.captureChannel);
        // While a file is decoding, live buffers are still drained and captured but not decoded.
        if (!state_.decodingFromFile) {
            decimateBlock(first_, second_, work_, kDecimatedPerBuffer, decimated_);
            feedDecimatedBlock(decimated_, false);
        }
        if (state_.captureFileOpen && captureWriter_) {
            // A nonzero return is a write failure: the box is shown and the file is closed through
            // the closer.
            if (captureWriter_(work_, kFramesPerBuffer) != 0) {
                if (boxes_)
                    boxes_->showMessage("Wave capture file write error!", "File Error");
                if (captureCloser_)
                    captureCloser_();
            }
        }
        // With a short queue each call takes one buffer, relying on the message each queued buffer
        // posts; only with kMaxBuffersPerMessage or more waiting does it continue, and then for at
        // most that many per call.
        if (fifo_.bufferCount() < kMaxBuffersPerMessage)
            break;
        if (handled >= kMaxBuffersPerMessage)
            break;
    }
    busy_ = false;
}

void SampleChain::feedDecimatedBlock(const std::int16_t* samples, bool fromFile)
{
    state_.blockFromFile = fromFile;
    // Recordings arrive at 12000 Hz, live blocks at the decimated rate.
    audioSeconds_ += kDecimatedPerBuffer / (fromFile ? 12000.0 : options_.decimatedRate);
    for (int i = 0; i < kDecimatedPerBuffer; ++i) {
        updateLevelMeter(samples[i]);
        resampler_.PutSample(static_cast<double>(samples[i]));
    }
    if (lampUpdater_)
        lampUpdater_();
}

void SampleChain::setupReceiveChain(double centreHz)
{
    state_.displayHoldTicks = 0;
    resampler_.Setup(options_.decimatedRate, 12000.0, [this](double x) { fanOutSample(x); });
    for (int i = 0; i < 4; ++i) {
        if (!decoders_[i])
            continue;
        // Speeds up to 4 are tuned to the given centre frequency; faster ones always use 1710.9375
        // Hz.
        if (kDecoderSpeeds[i] <= 4)
            decoders_[i]->Setup(kDecoderSpeeds[i], 2, centreHz);
        else
            decoders_[i]->Setup(kDecoderSpeeds[i], 1, 1710.9375);
    }
    state_.fullRedraw = true;
}

void SampleChain::fanOutSample(double x)
{
    const float f = static_cast<float>(x);
    // The speed-1 decoder always runs: its spectrum feeds the display.
    if (decoders_[0])
        decoders_[0]->PutSample(f);
    // The other three decoders get samples only when enabled in the options.
    if (decoders_[1] && options_.EnableX4Rx)
        decoders_[1]->PutSample(f);
    if (decoders_[2] && options_.EnableX16Rx)
        decoders_[2]->PutSample(f);
    if (decoders_[3] && options_.EnableX32Rx)
        decoders_[3]->PutSample(f);
}

LevelReading levelReading(int peak)
{
    int bits = 0;
    // bits is the bit length of the peak, capped at 15: a peak of 1000 gives 10 bits, level 5, so
    // light 5 and dark 0.
    for (int v = peak; v > 0 && bits < 15; v >>= 1)
        ++bits;
    static constexpr int kLevelOfBits[16] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    LevelReading r;
    r.bits = bits;
    const int level = kLevelOfBits[bits];
    r.red = level == 10;
    // Levels 9 and 10 show the same segments, 8 light and 9 dark; only red tells them apart, as a
    // peak of 32767 (15 bits) gives.
    if (level >= 9) {
        r.light = 8;
        r.dark = 9;
    } else {
        r.light = level;
        r.dark = 0;
    }
    r.text = std::to_string(bits) + "      ";
    return r;
}

void SampleChain::updateLevelMeter(std::int16_t sample)
{
    int a = std::abs(static_cast<int>(sample));
    // abs(-32768) is 32768, one above the int16 range, so it is clamped.
    if (a > 32767)
        a = 32767;
    if (a > peak_)
        peak_ = a;
    // One reading is shown per 16000 samples, after which the peak starts again from zero.
    if (++peakCount_ < 16000)
        return;
    if (peak_ > 0)
        ++audibleReadings_;
    LevelReading r = levelReading(peak_);
    if (meter_)
        meter_->showLevel(r.light, r.dark, r.text, r.red);
    peak_ = 0;
    peakCount_ = 0;
}

}  // namespace veltrin
