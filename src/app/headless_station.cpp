/*
 * Runs the receiving station without a window. It reads the command line into HeadlessOptions and
 * checks the values that can be wrong, then either prints a listing or builds a Station driven by
 * an EventLoop. HeadlessFace gives the station its status panels, message boxes and observer:
 * receive text goes to standard output, everything else to standard error. The loop carries posted
 * window messages, the timer tick and signals into the station, and its idle handler ends the run
 * once finite audio is used up and the gateway queues are empty or have had their time. Shutdown
 * stops the station and reports unsent gateway items; it then destroys the station or, when a
 * worker was abandoned, ends the process keeping the shared objects.
 */
#include "app/headless_station.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <memory>

#include "app/audio_input.h"
#include "app/event_loop.h"
#include "audio/audio_source_list.h"
#include "app/station.h"
#include "config/settings.h"
#include "outlets/mqtt_outlet.h"
#include "outlets/station_events.h"
#include "platform/clock.h"
#include "platform/command_options.h"
#include "platform/com_ports.h"
#include "platform/ini_file.h"
#include "platform/cp1251.h"
#include "platform/working_directory.h"
#include "web/web_server.h"

namespace veltrin {

namespace {

// How long the end of the audio waits for the gateways to send what they hold.
constexpr auto kGatewayDrainLimit = std::chrono::seconds(30);

// The text printed by --help and passed with a refused command line; headlessUsageText hands out
// this same array.
const char kUsage[] =
    "Usage: veltrin [OPTION]... [/S<rate>]\n"
    "       veltrin --headless [OPTION]... [/S<rate>]\n"
    "Without --headless: the receiving station in its window (needs a display).\n"
    "With --headless: the same station without a window; no display is needed.\n"
    "\n"
    "  --headless         run the station without a window\n"
    "  --workdir DIR      the working directory (created when missing); without it\n"
    "                     the current directory when it holds VELTRIN.INI, else the\n"
    "                     DefaultDir of ~/.config/veltrin/registry.ini, else the\n"
    "                     current directory\n"
    "  --audio SOURCE     where the audio comes from, for this run (the AudioSource\n"
    "                     setting otherwise; empty means the sound card):\n"
    "                       udp:PORT          16-bit little-endian mono 48000 Hz\n"
    "                                         datagrams on 127.0.0.1 (SDR programs)\n"
    "                       udp:ADDRESS:PORT  the same on another local address\n"
    "                       stdin             the same raw samples on standard input\n"
    "                       wav:FILE          a recording, in real time\n"
    "  --fast             play a wav: recording as fast as the machine allows\n"
    "  --list-audio       list the audio sources, sound cards first with their\n"
    "                     captureDeviceId (section General of VELTRIN.INI), and exit\n"
    "  --enhanced         the enhanced decoding for this run (hears weaker signals)\n"
    "  --start-time TIME  \"YYYY-MM-DD hh:mm:ss\": file names and time marks follow\n"
    "                     the audio from this time instead of the system clock\n"
    "  --utc              TIME is UTC (otherwise local time)\n"
    "  --record FILE      write the live input to the WAV capture FILE from the start\n"
    "  --list-ports       the COM numbers of the settings and the devices they stand\n"
    "                     for (with the Ports section of VELTRIN.INI), then exit\n"
    "  --events FILE      append the live events to FILE, one JSON object a line\n"
    "                     (EventsFile in section Outputs of VELTRIN.INI otherwise)\n"
    "  --mqtt HOST[:PORT] publish the events to this MQTT broker (port 1883;\n"
    "                     section Mqtt of VELTRIN.INI otherwise)\n"
    "  --mqtt-topic PREFIX  the topics' prefix (default veltrin/ and the AprsCall)\n"
    "  --http [ADDRESS:]PORT  serve the status page and its API here (address\n"
    "                     127.0.0.1 unless given; section Http of VELTRIN.INI:\n"
    "                     Enabled, Address, Port 8073)\n"
    "  --help             this text\n"
    "  --version          the program's name and version\n"
    "  /S<rate>           the calibrated sampling rate of the sound card, in Hz\n"
    "\n"
    "The window takes --audio, --fast, --enhanced, --http and /S<rate> (and Qt's\n"
    "own options such as -platform NAME); the other options are for --headless.\n"
    "\n"
    "Receive-window text goes to standard output (UTF-8). Message boxes go to\n"
    "standard error as \"caption: text\", status-bar panel changes as \"panel N: text\",\n"
    "the GPS status as \"gps: text\". SIGINT and SIGTERM shut the station down in\n"
    "order; SIGUSR1 sends the position beacon, SIGUSR2 the status beacon.\n"
    "With stdin and wav: the run ends when the audio is used up and the gateway\n"
    "queues are sent.\n"
    "\n"
    "Exit status: 0 after a normal shutdown, 64 bad command line, 66 the audio\n"
    "input could not be used, 69 no display for the window (without --headless),\n"
    "73 the working directory cannot be used.\n"
    "\n"
    "Events (JSON Lines and MQTT topics PREFIX/KIND): every object has \"event\"\n"
    "(its kind) and \"time\" (ISO 8601 UTC with milliseconds).\n"
    "  message  the keys of veltrin-decode --json (speed, type, flags, recipient,\n"
    "           sender, msgNumber, length, bodyCrc, body, correctedErrors,\n"
    "           symbolCount, faultCount, crcOk, text, position) and kind (text,\n"
    "           gps, beacon, headless), errorRate, files, decoding (standard,\n"
    "           enhanced); MQTT also keeps the latest position of each sender\n"
    "           retained in PREFIX/position/SENDER\n"
    "  station  state started (version, workdir, audio, decoding, gateways,\n"
    "           events, mqtt) or stopping; MQTT: PREFIX/status retained, state\n"
    "           online or offline (also the broker's will)\n"
    "  audio    state started (source), ended, failed (text), silent (60 s\n"
    "           without sound, also said on standard error), back, overrun and\n"
    "           drops (count, total)\n"
    "  gps      status (the GPS status line) and fix, on each change of kind\n"
    "  ack      speed, sender, recipient, msgNumber, flags, text (Got Positive\n"
    "           ACK, Got Negative ACK, Got Invalid ACK)\n"
    "  gateway  one per attempt: gateway (aprs-is, traccar), server, result\n"
    "           (ok, error), status (HTTP status or null), line, payload, sender\n"
    "  stats    every 60 s: uptime, messages (per speed: ok, error),\n"
    "           messageTotal, audioSeconds, drops (datagrams, overruns, mqtt),\n"
    "           gateways (per gateway: attempts, delivered, lost, waiting,\n"
    "           lastSuccess), residentBytes, cpuSeconds\n"
    "With NOTIFY_SOCKET set (systemd, Type=notify) the station sends READY=1,\n"
    "WATCHDOG=1 at half of WatchdogSec and a STATUS= line.\n";

// The station's ports and observer on the standard streams.
class HeadlessFace : public StatusPanels, public MessageBoxes, public StationObserver {
public:
    // The loop is held by reference, so it must outlive the face; runHeadless declares the loop
    // before the face.
    explicit HeadlessFace(EventLoop& loop) : loop_(loop) {}

    void setPanelText(int index, const std::string& text) override
    {
        // Indices outside the twelve kept panels are ignored rather than stored or printed.
        if (index < 0 || index >= static_cast<int>(panels_.size()))
            return;
        std::string& shown = panels_[static_cast<std::size_t>(index)];
        // Unchanged text is not printed again, so a panel refreshed on every tick writes only its
        // real changes.
        if (shown == text)
            return;
        shown = text;
        std::fprintf(stderr, "panel %d: %s\n", index, cp1251ToUtf8(text).c_str());
    }
    void showMessage(const std::string& text, const std::string& caption) override
    {
        std::fprintf(stderr, "%s: %s\n", cp1251ToUtf8(caption).c_str(), cp1251ToUtf8(text).c_str());
    }
    // The window wraps its text; on a terminal or in a log each message
    // ends its line where the decoder says it ended (a body that holds the
    // text "{end}" must not forge a line).
    void rxTextChanged(const RxTextChange& change) override
    {
        // An ended message becomes a bare newline; any other text is converted from cp1251 to
        // UTF-8 and flushed at once, so a reader on a pipe sees each fragment as it arrives.
        const std::string utf8 = change.messageEnded ? std::string("\n") : cp1251ToUtf8(change.appended);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    }

    // A fix changes its line every second; a log for weeks of running gets a
    // line when the kind of status changes (the text without its figures)
    // and otherwise at most once a minute.
    void gpsTextChanged(const std::string& text) override
    {
        using Clock = std::chrono::steady_clock;
        // Empty text and an exact repeat of the last printed line are dropped.
        if (text.empty() || text == lastGps_)
            return;
        const auto now = Clock::now();
        const std::string kind = gpsStatusKind(text);
        // Example: a line is printed at 0 s; a different line of the same kind at 30 s is dropped,
        // one at 61 s is printed, and one of another kind is printed at any time. lastGps_ holds
        // the last printed line, not the last one received.
        if (kind == gpsStatusKind(lastGps_) && now - lastGpsShown_ < kGpsRepeat)
            return;
        lastGps_ = text;
        lastGpsShown_ = now;
        std::fprintf(stderr, "gps: %s\n", cp1251ToUtf8(text).c_str());
    }

    // Forwards the station's request to run pending messages to the event loop.
    void processPendingMessages() override { loop_.processPending(); }

private:
    static constexpr std::chrono::seconds kGpsRepeat{60};

    EventLoop& loop_;
    std::string lastGps_;
    // Starts at the clock's epoch, so the first line is never held back by the one-minute limit.
    std::chrono::steady_clock::time_point lastGpsShown_{};
    // The last text printed for each status panel, indices 0 to 11.
    std::array<std::string, 12> panels_;
};

// Each option sets a flag or takes a text value.
struct HeadlessOptionEntry {
    CommandOption option;
    // In kOptions exactly one of flag and value is set in each entry; applyToken chooses by which
    // one is non-null.
    bool HeadlessOptions::*flag;
    std::string HeadlessOptions::*value;
};

// readCommandLine reports a matched option by its position in this table, and applyToken indexes
// the table with it, so the order of the entries matters.
const HeadlessOptionEntry kOptions[] = {
    {{"headless"}, &HeadlessOptions::headless, nullptr},
    {{"help", 'h'}, &HeadlessOptions::help, nullptr},
    {{"version"}, &HeadlessOptions::version, nullptr},
    {{"list-ports"}, &HeadlessOptions::listPorts, nullptr},
    {{"fast"}, &HeadlessOptions::fast, nullptr},
    {{"list-audio"}, &HeadlessOptions::listAudio, nullptr},
    {{"enhanced"}, &HeadlessOptions::enhanced, nullptr},
    {{"utc"}, &HeadlessOptions::utc, nullptr},
    {{"workdir", 0, true}, nullptr, &HeadlessOptions::workdir},
    {{"audio", 0, true}, nullptr, &HeadlessOptions::audio},
    {{"start-time", 0, true}, nullptr, &HeadlessOptions::startTime},
    {{"record", 0, true}, nullptr, &HeadlessOptions::recordFile},
    {{"events", 0, true}, nullptr, &HeadlessOptions::eventsFile},
    {{"mqtt", 0, true}, nullptr, &HeadlessOptions::mqtt},
    {{"mqtt-topic", 0, true}, nullptr, &HeadlessOptions::mqttTopic},
    {{"http", 0, true}, nullptr, &HeadlessOptions::http},
};

// The first error of the line, or empty.
std::string applyToken(const CommandToken& token, HeadlessOptions& options)
{
    using Kind = CommandToken::Kind;
    switch (token.kind) {
    case Kind::Argument:
        // Arguments starting with '/' are collected, space-separated, for the station: /S48012.5
        // followed by /X gives "/S48012.5 /X".
        if (!token.written.empty() && token.written[0] == '/') {
            options.slashOptions += (options.slashOptions.empty() ? "" : " ") + token.written;
            return "";
        }
        return "unknown argument '" + token.written + "'";
    case Kind::Unknown:
        return "unknown argument '" + token.written + "'";
    case Kind::MissingValue:
        return "option '" + token.written + "' needs a value";
    case Kind::UnexpectedValue:
        return "option '" + token.written + "' takes no value";
    case Kind::Option:
        break;
    }
    const HeadlessOptionEntry& entry = kOptions[token.option];
    if (entry.flag) {
        options.*entry.flag = true;
        return "";
    }
    // The value is stored even when empty, but an empty value (--workdir "") is still reported as
    // missing.
    options.*entry.value = token.value;
    return token.value.empty() ? "option '" + token.written + "' needs a value" : "";
}

bool enterWorkdir(const std::string& dir)
{
    std::error_code ec;
    // current_path overwrites ec, so only a failure to enter the directory refuses it; a directory
    // that already exists passes.
    std::filesystem::create_directories(dir, ec);
    std::filesystem::current_path(dir, ec);
    if (ec) {
        std::fprintf(stderr, "veltrin: cannot use the working directory %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

// Every COM number with a device path, and whether that device is there.
void listComPorts()
{
    Settings settings;
    // Settings come from the settings file in the current directory, which is already the working
    // directory when --workdir was given.
    loadSettings(IniFile(kSettingsFileName), settings);
    for (int n = kComPortMin; n <= kComPortMax; ++n) {
        const std::string path = comPortPath(n, settings.comPortPaths);
        // Numbers for which the settings give no device path are not listed.
        if (path.empty())
            continue;
        std::error_code ec;
        // An error while checking counts as absent.
        const bool present = std::filesystem::exists(path, ec);
        const std::string label = comPortLabel(n, settings.comPortPaths);
        // The labels of present devices are padded to 28 columns so the marks line up.
        if (present)
            std::printf("%-28s  (present)\n", label.c_str());
        else
            std::printf("%s\n", label.c_str());
    }
}

}  // namespace

const char* headlessUsageText()
{
    return kUsage;
}

std::string parseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions& options)
{
    // Past a bad argument the others are still read, so that --help and
    // --version are honoured wherever they stand.
    std::string error;
    for (const CommandToken& token : readCommandLine(argc, argv, kOptions)) {
        std::string problem = applyToken(token, options);
        // Only the first problem is kept; later tokens are still applied, so flags standing after
        // a bad argument are set.
        if (error.empty())
            error = std::move(problem);
    }
    if (!error.empty())
        return error;
    // The values are checked here, before anything starts, so a bad one is refused together with
    // the usage text; the results the parsers fill in are discarded.
    if (!options.startTime.empty()) {
        std::time_t t = 0;
        if (!parseDateTime(options.startTime, options.utc, t))
            return "--start-time wants \"YYYY-MM-DD hh:mm:ss\", not '" + options.startTime + "'";
    }
    if (!options.mqtt.empty()) {
        std::string host;
        int port = 1883;
        const std::string error = parseMqttAddress(options.mqtt, host, port);
        if (!error.empty())
            return error;
    }
    if (!options.http.empty()) {
        std::string address;
        int port = 0;
        const std::string error = parseHttpAddress(options.http, address, port);
        if (!error.empty())
            return error;
    }
    if (!options.audio.empty()) {
        AudioSourceSpec spec;
        const std::string error = parseAudioSourceSpec(options.audio, spec);
        if (!error.empty())
            return error;
    }
    return "";
}

int listAudioSources(const HeadlessOptions& options)
{
    std::printf("Audio sources (--audio SOURCE, or AudioSource and captureDeviceId in section General of "
                "VELTRIN.INI):\n");
    for (const AudioSourceChoice& c :
         audioSourceChoices(listSoundDevices(SoundDirection::Capture), options.audio)) {
        // A choice without a source is a sound card, selected by its captureDeviceId; any other
        // choice is shown as the --audio value that selects it.
        const std::string how = c.source.empty() ? "the sound card, captureDeviceId=" + std::to_string(c.captureDeviceId)
                                                 : "--audio " + c.source;
        std::printf("  %-40s %s\n", cp1251ToUtf8(c.label).c_str(), cp1251ToUtf8(how).c_str());
    }
    // Listing has no failure path here, so the exit status is 0.
    return 0;
}

int runHeadless(const HeadlessOptions& options)
{
    // Listing the audio sources needs neither the working directory nor the station, so it comes
    // first.
    if (options.listAudio)
        return listAudioSources(options);
    // A closed standard stream would be reused by the first file the
    // station opens, which then reads or writes the wrong thing.
    const bool stdinClosed = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
    AudioSourceSpec spec;
    // Only the kind of source matters here; specRead tells whether spec holds a parsed value.
    const bool specRead = parseAudioSourceSpec(options.audio, spec).empty();
    if (stdinClosed && specRead && spec.kind == AudioSourceSpec::Kind::Stdin) {
        std::fprintf(stderr, "%s: standard input is closed\n", AudioInput::kErrorCaption);
        // A closed standard input cannot feed a stdin source, so the run ends with 66 before the
        // station is built.
        return kHeadlessExitNoAudio;
    }
    // Files named on the command line are where the user's shell is, not in
    // the working directory the station moves to.
    std::string audio = options.audio;
    std::string recordFile = options.recordFile;
    if (spec.kind == AudioSourceSpec::Kind::Wav)
        audio = "wav:" + absolutePath(spec.path);
    if (!recordFile.empty())
        recordFile = absolutePath(recordFile);
    const std::string eventsFile = options.eventsFile.empty() ? std::string() : absolutePath(options.eventsFile);
    // Entering the directory comes after the paths are made absolute and before anything reads the
    // settings.
    if (!options.workdir.empty() && !enterWorkdir(options.workdir))
        return kHeadlessExitCantCreate;
    // Listed after the move, so the ports come from the working directory's settings.
    if (options.listPorts) {
        listComPorts();
        return 0;
    }

    EventLoop loop;
    // Before the station starts any thread, so that none of them takes these.
    if (!loop.ok() || !loop.watchSignals({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})) {
        std::fprintf(stderr, "veltrin: cannot set up the event loop: %s\n", std::strerror(errno));
        return 1;
    }
    // Writing to a closed pipe or socket then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    StationEnvironment environment;
    environment.commandLine = options.slashOptions;
    environment.audioSource = audio;
    environment.fastAudio = options.fast;
    environment.enhancedDecoder = options.enhanced;
    // Set only when --workdir was given.
    environment.keepWorkingDirectory = !options.workdir.empty();
    environment.outlets.eventsFile = eventsFile;
    environment.outlets.mqttAddress = options.mqtt;
    environment.outlets.mqttTopic = options.mqttTopic;
    environment.outlets.http = options.http;
    auto station = std::make_unique<Station>(environment);

    if (!options.startTime.empty()) {
        std::time_t start = 0;
        parseDateTime(options.startTime, options.utc, start);
        SampleChain& chain = station->sampleChain();
        // The clock follows the audio: a start of 12:00:00 and 90.7 s of audio give 12:01:30, the
        // fraction being cut off by the cast.
        setClockSource([start, &chain] { return start + static_cast<std::time_t>(chain.audioSeconds()); });
    }

    // The face serves as panels, message boxes and observer; the loop posts messages and runs the
    // timer.
    HeadlessFace face(loop);
    StationPorts ports;
    ports.panels = &face;
    ports.boxes = &face;
    ports.poster = &loop;
    ports.timer = &loop;
    ports.observer = &face;
    station->attach(ports);

    int status = 0;
    // Only the first status is kept: endRun(66) followed by a SIGTERM's endRun(0) still exits with
    // 66.
    auto endRun = [&](int exitStatus) {
        if (status == 0)
            status = exitStatus;
        station->stop();
        loop.quit();
    };
    loop.onMessage([&](unsigned message, WParam wParam) { station->dispatchWindowMessage(message, wParam); });
    loop.onTick([&] { station->Timer1Timer(); });
    // Beacon signals are turned into posted window messages, so the beacons run from the loop's
    // dispatch; SIGINT, SIGTERM and SIGHUP end the run with 0.
    loop.onSignal([&](int signal) {
        if (signal == SIGUSR1)
            loop.postWindowMessage(WM_SEND_POSITION_BEACON, 0);
        else if (signal == SIGUSR2)
            loop.postWindowMessage(WM_SEND_STATUS_BEACON, 0);
        else
            endRun(0);
    });

    station->start();
    // An input that could not be opened was shown already; a live source
    // that fails while running (a sound card too) is reported when its
    // audio has ended.
    if (!station->audioFailure().empty() && !station->liveSourceOpen()) {
        endRun(kHeadlessExitNoAudio);
    } else {
        // A capture file that cannot be opened ends the run with 73.
        if (!recordFile.empty() && !station->openCaptureFile(recordFile))
            endRun(kHeadlessExitCantCreate);
    }

    // The end of the audio: the gateways get a bounded time to send what
    // the last messages queued.
    std::chrono::steady_clock::time_point audioEnded{};
    // Runs whenever the loop is idle and does nothing until the station reports its audio
    // finished.
    loop.onIdle([&] {
        if (!station->audioFinished())
            return;
        const auto now = std::chrono::steady_clock::now();
        // The first idle call after the end stamps the time, and later calls measure from it.
        if (audioEnded == std::chrono::steady_clock::time_point{})
            audioEnded = now;
        // Example: the audio ends at T; with packets still queued at T+10 s the run goes on, and
        // at T+31 s it ends whatever is left.
        if (!station->gatewayQueuesEmpty() && now - audioEnded <= kGatewayDrainLimit)
            return;
        const std::string failure = station->audioFailure();
        if (!failure.empty())
            std::fprintf(stderr, "veltrin: %s\n", failure.c_str());
        // A source that failed while running ends with 66 after its message; audio that was simply
        // used up ends with 0.
        endRun(failure.empty() ? 0 : kHeadlessExitNoAudio);
    });
    // endRun may already have run after start, in which case the loop is never entered.
    if (!loop.quitting())
        loop.run();

    // Stopped again after the loop, so the leftovers below are read from a stopped station.
    station->stop();
    const GatewayLeftovers& left = station->gatewayLeftovers();
    // Printed even with nothing left when a worker had not ended, since a server's answer was
    // still awaited.
    if (left.total() > 0 || !left.workersEnded)
        std::fprintf(stderr, "veltrin: gateways: %d APRS packets and %d Traccar reports left unsent%s\n",
                     left.aprsPackets, left.traccarReports,
                     left.workersEnded ? "" : " (a server was still being waited for)");
    // Cleared before the station goes, as the clock lambda refers to the station's sample chain.
    setClockSource({});
    // endProcessKeeping does not return: the process ends with status and the objects stay alive.
    if (station->lastShutdown().abandonedAny()) {
        // An abandoned worker thread may still use the process-wide objects.
        ProcessObjects::endProcessKeeping(station->releaseObjects(), status);
    }
    // Destroyed here, while the face and the loop it was given pointers to still exist.
    station.reset();
    return status;
}

}  // namespace veltrin
