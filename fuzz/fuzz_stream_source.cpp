// The standard-input audio source on arbitrary byte streams, written to a
// pipe in pieces of any size, so that samples are split between reads. Every
// whole sample comes out in order, then zeros to the end of the buffer and
// the silence; an empty stream is reported, and the source always ends.
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "audio/stream_audio_source.h"
#include "source_checks.h"

using namespace veltrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();

    AudioSourceOptions options;
    options.captureChannel = data[0] % 3;
    options.silenceSeconds = (data[0] >> 2) % 3 * 0.1;  // none, or up to two buffers
    TBufBufFifo fifo;
    fuzz::NullPoster poster;
    StreamAudioSource source(options, fds[0]);
    VELTRIN_FUZZ_CHECK(source.open().empty());
    source.start(fifo, poster);

    // The stream: all bytes after the first, in pieces whose sizes come from
    // the bytes themselves, a few bytes or a few kilobytes. The source reads
    // while this writes, so a full pipe only waits.
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    for (std::size_t at = 0; at < length;) {
        const std::size_t want = stream[at] & 0x80 ? 1 + 64 * std::size_t{stream[at]} : 1 + stream[at] % 7;
        const std::size_t piece = std::min(want, length - at);
        if (::write(fds[1], stream + at, piece) != static_cast<ssize_t>(piece))
            std::abort();
        at += piece;
        if (stream[at - 1] & 1)
            std::this_thread::yield();
    }
    ::close(fds[1]);
    fuzz::waitOrTrap([&] { return source.ended(); });
    source.stop();
    ::close(fds[0]);

    const std::vector<std::int16_t> samples =
        fuzz::littleEndianSamples(std::vector<std::uint8_t>(stream, stream + length));
    const std::size_t buffers = fuzz::checkQueuedAudio(fifo, samples, options.captureChannel);
    const AudioSourceStats stats = source.stats();
    if (length < 1) {
        VELTRIN_FUZZ_CHECK(source.failure() == "no audio on standard input");
        VELTRIN_FUZZ_CHECK(buffers == 0);
        return 0;
    }
    VELTRIN_FUZZ_CHECK(source.failure().empty());
    const std::size_t audioBuffers = (samples.size() + 8191) / 8192;
    const std::size_t silenceBuffers = options.silenceSeconds > 0 ? (options.silenceSeconds > 0.15 ? 2 : 1) : 0;
    VELTRIN_FUZZ_CHECK(buffers == audioBuffers + silenceBuffers);
    VELTRIN_FUZZ_CHECK(stats.framesQueued == samples.size() + silenceBuffers * 8192);
    return 0;
}
