// veltrin-gen: writes WAV files of IFSK16 transmissions for testing stations.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/wave_write.h"
#include "config/version.h"
#include "gen_options.h"
#include "modem/test_signal.h"
#include "platform/command_options.h"

namespace {

// Exit status returned when the WAV file cannot be opened, written or closed.
constexpr int kExitCantCreate = 73;

// Frames of interleaved 16-bit or unsigned 8-bit samples.
std::vector<std::uint8_t> frameBytes(const std::vector<std::int16_t>& mono, const veltrin::gen::GenRequest& r)
{
    using veltrin::gen::SignalChannel;
    // Only 16 and 8 bits are handled: 16 gives 2 bytes per sample, anything else takes the 8-bit
    // path with 1 byte.
    const int bytesPerSample = r.bits / 8;
    std::vector<std::uint8_t> out;
    // One mono sample becomes one frame of channels × bytesPerSample bytes.
    out.reserve(mono.size() * static_cast<std::size_t>(r.channels * bytesPerSample));
    auto put = [&](std::int16_t s) {
        if (r.bits == 16) {
            // Little-endian, low byte first: s = -2 (0xFFFE) is written as FE, FF.
            out.push_back(static_cast<std::uint8_t>(s & 0xFF));
            out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        } else {
            // Readers map byte b back to b * 255 - 32640 (128 is silence).
            const long v = std::lround((s + 32640) / 255.0);
            // The 8-bit value is rounded and clamped. For example, s = 0 gives 32640/255 = 128, s
            // = 32767 gives lround(256.5) = 257 and is clamped to 255, and s = -32768 gives
            // lround(-0.502) = -1 and is clamped to 0.
            out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)));
        }
    };
    for (std::int16_t s : mono) {
        if (r.channels == 1) {
            put(s);
            continue;
        }
        // Any channel count other than 1 writes a left then a right sample. The silenced side gets
        // 0, which the 8-bit path turns into 128.
        put(r.signalChannel == SignalChannel::Right ? 0 : s);
        put(r.signalChannel == SignalChannel::Left ? 0 : s);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace veltrin;
    gen::GenRequest request;
    const std::string error = gen::parseCommandLine(argc, argv, request);
    // Help and version are checked before the parse error, so they still work when the rest of the
    // command line is rejected.
    if (request.help) {
        std::fputs(gen::usageText(), stdout);
        return 0;
    }
    if (request.version) {
        std::printf("veltrin-gen %s\n", kVeltrinVersion);
        return 0;
    }
    // The usage text is added only for grammar errors, not for bad values.
    if (!error.empty())
        return refuseCommandLine("veltrin-gen", error, request.grammarError ? gen::usageText() : nullptr);

    const TestSignal signal = makeTestSignal(request.parts, request.signal);
    if (!signal.error.empty()) {
        std::fprintf(stderr, "veltrin-gen: %s\n", signal.error.c_str());
        return kExitUsage;
    }
    std::size_t clipped = 0;
    const std::vector<std::int16_t> pcm = toPcm16(signal.samples, &clipped);
    const std::vector<std::uint8_t> bytes = frameBytes(pcm, request);

    TWaveWrite wav;
    // The header always carries the nominal rate. realRate is used only to convert frame counts
    // into seconds in the report.
    const int rate = static_cast<int>(request.signal.nominalRate);
    if (wav.Open(request.outputPath, request.channels, request.bits, rate) != 0) {
        std::fprintf(stderr, "veltrin-gen: cannot create %s: %s\n", request.outputPath.c_str(), std::strerror(errno));
        return kExitCantCreate;
    }
    // Write is given the frame count, not the byte count. Close is skipped when Write fails,
    // because || stops at the first failure.
    if (wav.Write(bytes.data(), static_cast<int>(pcm.size())) != 0 || wav.Close() != 0) {
        std::fprintf(stderr, "veltrin-gen: cannot write %s\n", request.outputPath.c_str());
        return kExitCantCreate;
    }

    if (!request.quiet) {
        // A realRate that is not positive falls back to the nominal rate.
        const double realRate = request.signal.realRate > 0 ? request.signal.realRate : request.signal.nominalRate;
        std::printf("%s: %zu frames, %.3f s at %d Hz, %d-bit, %d channel(s)\n", request.outputPath.c_str(),
                    pcm.size(), static_cast<double>(pcm.size()) / realRate, rate, request.bits, request.channels);
        // The amplitude and noise line appears only when an SNR was requested, meaning snrDb is
        // not NaN.
        if (!std::isnan(request.signal.snrDb))
            std::printf("tone amplitude %.1f, noise sigma %.1f (SNR %.1f dB in 2500 Hz)\n", signal.amplitude,
                        signal.noiseSigma, request.signal.snrDb);
        for (std::size_t i = 0; i < request.parts.size(); ++i) {
            const SignalPart& p = request.parts[i];
            // partStarts counts samples, so it is divided by the real rate to give seconds.
            const double at = static_cast<double>(signal.partStarts[i]) / realRate;
            // Raw-block parts have no message header, so only their block count is printed.
            if (!p.rawBlocks.empty()) {
                std::printf("message %zu at %.3f s: speed %d, %zu raw blocks\n", i + 1, at, p.modulator.speed,
                            p.rawBlocks.size());
                continue;
            }
            std::printf("message %zu at %.3f s: speed %d, type %d, flags 0x%02X, %u > %u, number %u, %zu body bytes\n",
                        i + 1, at, p.modulator.speed,
                        p.message.type, p.message.flags, p.message.sender, p.message.recipient,
                        p.message.msgNumber, p.message.body.size());
        }
        if (clipped > 0)
            std::printf("warning: %zu samples clipped to the 16-bit range\n", clipped);
    }
    return 0;
}
