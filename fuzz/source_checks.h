#pragma once
// The station's side of a live audio source under fuzzing: a real FIFO, a
// poster, and the check that the buffers hold exactly the samples the input
// should give, in order, in the layout the capture channel asks for.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/audio_source.h"
#include "audio/buf_buf_fifo.h"
#include "fuzz_util.h"
#include "platform/little_endian.h"
#include "platform/window_messages.h"

namespace veltrin::fuzz {

struct NullPoster : WindowMessagePoster {
    void postWindowMessage(unsigned, WParam) override {}
};

// Polls until done() holds; a source that never gets there is a hang, which
// is reported as a finding rather than left to the fuzzer's timeout.
template <typename Done>
void waitOrTrap(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        VELTRIN_FUZZ_CHECK(std::chrono::steady_clock::now() < limit);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

inline std::vector<std::int16_t> littleEndianSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(le16(bytes.data() + 2 * i));
    return out;
}

// Takes every buffer out of the FIFO and checks it against `expected`
// (zeros after its end); returns the number of buffers.
inline std::size_t checkQueuedAudio(TBufBufFifo& fifo, const std::vector<std::int16_t>& expected,
                                    int captureChannel)
{
    constexpr std::size_t kFrames = 8192;
    static std::vector<std::int16_t> buffer(TBufBufFifo::kBufferBytes / 2);
    const bool stereo = captureChannel == 1 || captureChannel == 2;
    std::size_t buffers = 0;
    while (fifo.Get(buffer.data()) == 0) {
        for (std::size_t k = 0; k < kFrames; ++k) {
            const std::size_t at = buffers * kFrames + k;
            const std::int16_t want = at < expected.size() ? expected[at] : 0;
            VELTRIN_FUZZ_CHECK((stereo ? buffer[2 * k] : buffer[k]) == want);
            VELTRIN_FUZZ_CHECK((stereo ? buffer[2 * k + 1] : buffer[kFrames + k]) == (stereo ? want : 0));
        }
        ++buffers;
    }
    return buffers;
}

}  // namespace veltrin::fuzz
