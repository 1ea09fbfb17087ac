// veltrin-decode: decodes WAV recordings with the station's own reader,
// sample chain and decoders, as fast as the machine allows.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "config/settings.h"
#include "config/version.h"
#include "audio/recording_decoder.h"
#include "platform/command_options.h"
#include "platform/working_directory.h"
#include "decode_options.h"
#include "message_outlet.h"

namespace {

// Exit status when a file could not be decoded; the loop still goes on to the remaining files, and
// the status stays at this value once any file has failed.
constexpr int kExitRefused = 2;
// Exit status when the outlet cannot be prepared, which happens before any file is read.
constexpr int kExitCantCreate = 73;

// "FILE  42%" on standard error while a file is decoded, when someone is
// watching it.
class ProgressLine {
public:
    // Progress is drawn only when standard error is a terminal, so a redirected log gets no
    // carriage returns or escape sequences.
    ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

    void show(const std::string& file, double fraction)
    {
        if (!enabled_)
            return;
        // The cast truncates, so 0.427 shows as 42; redrawing only when the whole percent changes
        // keeps terminal writes to one per percent step.
        const int percent = static_cast<int>(fraction * 100.0);
        if (percent == shownPercent_)
            return;
        shownPercent_ = percent;
        // Carriage return and the erase-line sequence rewrite the same terminal line in place
        // instead of scrolling.
        std::fprintf(stderr, "\r\033[K%s %3d%%", file.c_str(), percent);
        std::fflush(stderr);
        visible_ = true;
    }
    void clear()
    {
        if (visible_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        visible_ = false;
        // Resetting to -1 makes the next file's first show draw even at 0%.
        shownPercent_ = -1;
    }

private:
    bool enabled_;
    bool visible_ = false;
    int shownPercent_ = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace veltrin;
    decode::DecodeOptions options;
    const std::string error = decode::parseDecodeOptions(argc, argv, options);
    // Help and version are honoured before any parse error, so they win even when the rest of the
    // command line is not usable.
    if (options.help) {
        std::fputs(decode::usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("veltrin-decode %s\n", kVeltrinVersion);
        return 0;
    }
    if (!error.empty())
        return refuseCommandLine("veltrin-decode", error, options.grammarError ? decode::usageText() : nullptr);

    // --store changes the working directory; the files stay where they are.
    std::vector<std::string> paths;
    for (const std::string& file : options.files)
        paths.push_back(absolutePath(file));

    Settings settings;
    decode::MessageOutlet outlet(stdout, options.json);
    const std::string prepared = outlet.prepare(options, settings);
    if (!prepared.empty()) {
        std::fprintf(stderr, "veltrin-decode: %s\n", prepared.c_str());
        return kExitCantCreate;
    }
    ProgressLine progress;
    // Each message line first erases the progress line, so a printed message never shares a line
    // with a percentage.
    outlet.printer().setBeforePrint([&progress] { progress.clear(); });

    RecordingDecoder decoder(settings);
    decoder.setOutlets(outlet.sink(), outlet.rx());
    int status = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // options.files and paths share indices; the output shows the name as it was typed, not
        // the absolute path.
        const std::string& shown = options.files[i];
        outlet.beginFile(shown);
        FileDecodeHooks hooks;
        hooks.progress = [&](const FileDecodeProgress& p) {
            outlet.audioPosition(p.samplesFed);
            progress.show(shown, p.fraction);
        };
        const FileDecodeResult result = decoder.decode(paths[i], hooks);
        // Cleared before endFile and before any error text, so both start on a clean line.
        progress.clear();
        outlet.endFile();
        // An empty text from fileDecodeMessage means success; any other text marks this file as
        // failed, but the loop still decodes the files after it.
        if (*fileDecodeMessage(result) != '\0') {
            std::fprintf(stderr, "veltrin-decode: %s: %s\n", shown.c_str(), fileDecodeMessage(result));
            status = kExitRefused;
        }
    }
    return status;
}
