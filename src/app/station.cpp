// The station's start-up, message routing, timer and shutdown sequences.
#include "app/station.h"

#include <filesystem>

#include "app/audio_input.h"
#include "app/command_line.h"
#include "app/station_web.h"
#include "audio/capture_file.h"
#include "config/interface_texts.h"
#include "gateway/gateways.h"
#include "messages/decoder_presenter.h"
#include "gps/gps_service.h"
#include "keying/keying_port.h"
#include "messages/data_folders.h"
#include "messages/dispatcher.h"
#include "messages/receive_log.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/working_directory.h"

namespace veltrin {

namespace {

// An empty path falls back to Registry::defaultPath(); both registry reads in this file go through
// here.
Registry registryOf(const std::string& path)
{
    return Registry(path.empty() ? Registry::defaultPath() : path);
}

}  // namespace

// Subsystems are built in dependency order: several take pointers to objects made above them, so
// moving a line up can hand one a null pointer.
Station::Station(StationEnvironment environment) : env_(std::move(environment))
{
    if (env_.executableDir.empty())
        env_.executableDir = executableDirectory();
    objects_ = std::make_unique<ProcessObjects>(settings_, state_);
    decoderShared_ = std::make_unique<DecoderShared>();
    receiveLog_ = std::make_unique<ReceiveLog>(settings_, ports_);
    // ports_.observer() is looked up on each change, so the text goes to whichever observer is
    // attached at that moment.
    receiveLog_->setTextChangedHandler([this](const RxTextChange& change) { ports_.observer().rxTextChanged(change); });
    decoderPresenter_ = std::make_unique<DecoderPresenter>(receiveLog_.get(), &ports_);
    dispatcher_ = std::make_unique<MessageDispatcher>(settings_, ports_, ports_);
    dispatcher_->setInterfaceTexts(&objects_->texts);
    outlets_ = std::make_unique<StationOutlets>(*this);
    dispatcher_->setRecordListener(outlets_.get());
    web_ = std::make_unique<StationWeb>(*this);
    // The gateway workers' result lines go to the receive window through the
    // text ring.
    netText_ = std::make_unique<NetTextRing>();
    // Lines posted here are read back by the WM_NET_LOG_TEXT case of dispatchWindowMessage.
    gateways_ = std::make_unique<Gateways>(
        settings_, [this](const std::string& line) { netText_->postNetLine(line, ports_); }, env_.gatewayOptions);
    dispatcher_->setGatewayPort(gateways_.get());
    gps_ = std::make_unique<GpsService>(settings_, ports_, &ports_);
    keying_ = std::make_unique<KeyingPort>(settings_, ports_);

    SampleChain& chain = sampleChain();
    chain.setLevelMeter(&ports_);
    chain.setMessageBoxes(&ports_);
    // Every captured buffer, after channel selection, goes to the open
    // capture file; a failed write closes it.
    chain.setCaptureWriter([this](const std::int16_t* samples, int frames) {
        return objects_->waveWrite->Write(samples, frames);
    });
    // Closing goes through closeCaptureFile, so the face also hears captureFileChanged.
    chain.setCaptureCloser([this] { closeCaptureFile(); });

    DecoderLinks links;
    // Acknowledgements the presenter sees are handed on to the outlets.
    decoderPresenter_->setAckListener(
        [this](int speed, const Msg_header& header) { outlets_->acknowledged(speed, header); });
    links.observer = decoderPresenter_.get();
    links.sink = dispatcher_.get();
    links.poster = &ports_;
    links.shared = decoderShared_.get();
    receiveChain().setDecoderLinks(links);
    schedule_ = std::make_unique<TimerSchedule>(state_, ports_, ports_);
    audio_ = std::make_unique<AudioInput>(*this);
}

// Shutdown runs before detach because it handles pending messages through the observer, which
// detach replaces.
Station::~Station()
{
    shutDown();  // normally done already; a face that forgot still stops the threads
    detach();
    // gpsAnswered defaults to true, so the GPS service is leaked only after a shutdown whose GPS
    // thread did not answer.
    if (!lastShutdown_.gpsAnswered)
        (void)gps_.release();  // the abandoned thread may still read through it
    // objects_ may already be gone through releaseObjects. It is destroyed after the presenter,
    // dispatcher and shared state (reverse declaration order), so its receive chain drops its
    // links to them first, and the resampler is set up again with an empty callback.
    if (objects_) {
        receiveChain().setDecoderLinks(DecoderLinks{});
        objects_->receive.resampler().Setup(settings_.decimatedRate, 12000.0, TUniResample::Callback{});
    }
    // The log's handler and the dispatcher's listener point back into this station and are cleared
    // before its members are torn down.
    receiveLog_->setTextChangedHandler({});
    dispatcher_->setRecordListener(nullptr);
}

void Station::attach(const StationPorts& ports)
{
    ports_.attach(ports);
}

void Station::detach()
{
    // The poster is detached first; an empty StationPorts then restores the silent defaults.
    ports_.detachPoster();
    ports_.attach(StationPorts{});
}

// Each step guards itself with its own flag, so start() after the window already ran them does
// nothing more.
void Station::start()
{
    FormCreate();
    FormShow();
    FormActivate();
}

void Station::FormCreate()
{
    if (created_)
        return;
    created_ = true;
    gateways_->clearQueues();
    // Settings return to defaults here. The file's values arrive only in FormActivate, except
    // OnTop, read below, and the keying port is configured from defaults until then.
    settings_ = Settings{};
    keying_->configureKeyingPort(keyingValuesOf(settings_));
    receiveChain().setupFirstDecimator();
    gateways_->loadBeaconMarks();
    // The directory is chosen before the settings file is read below.
    if (!env_.keepWorkingDirectory)
        selectWorkingDirectory();
    readIsx64();
    IniFile ini(kSettingsFileName);
    settings_.OnTop = readOnTop(ini);
}

void Station::selectWorkingDirectory()
{
    WorkingDirectoryChoice choice =
        veltrin::selectWorkingDirectory(registryOf(env_.registryPath), kSettingsFileName);
    // The receive log's text is replaced with a notice only when the directory actually changed.
    if (choice.changed)
        receiveLog_->replaceText(workingDirectoryNotice(choice.dir));
}

void Station::readIsx64()
{
    Registry registry = registryOf(env_.registryPath);
    registry.ensureExists();
    // Any non-zero value counts as x64; a missing value reads as 0.
    isX64_ = registry.readInt("Isx64", 0) != 0;
    keying_->setX64(isX64_);
}

void Station::FormShow()
{
    if (shown_)
        return;
    shown_ = true;
    // The interface texts beside the executable; the working directory plays
    // no part. Empty values keep the built-in texts.
    const std::string path = interfaceTextsPath();
    // The error_code overload keeps exists() from throwing; an error counts as absent and keeps
    // the built-in texts.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return;
    IniFile ini(path);
    for (const InterfaceTextKey& key : interfaceTextKeys())
        setInterfaceText(objects_->texts, key.key, ini.readString("RxForm", key.key, ""));
}

void Station::FormActivate()
{
    // Marked first: a message box shown below re-activates the window.
    if (activated_ || state_.shuttingDown)
        return;
    activated_ = true;

    IniFile ini(kSettingsFileName);
    readSamplingFreq(ini, settings_);
    applyCommandLine(env_.commandLine, settings_);
    if (env_.enhancedDecoder)
        settings_.enhancedDecoder = 1;
    loadSettings(ini, settings_);
    // The keying port is configured again now that the loaded settings replace FormCreate's
    // defaults.
    keying_->configureKeyingPort(keyingValuesOf(settings_));
    // Zoom and gain are made valid before settingsLoaded lets the face check its menu items by
    // them.
    settings_.zoom = validZoom(settings_.zoom);
    settings_.waterfallGain = validWaterfallGain(settings_.waterfallGain);
    // A non-empty override wins for this run only; settings_.AudioSource itself is left as loaded.
    audioSourceText_ = env_.audioSource.empty() ? settings_.AudioSource : env_.audioSource;
    gateways_->publishSettings();
    StationObserver& face = ports_.observer();
    face.settingsLoaded();

    gateways_->initOwnFix();
    gps_->setStatusTexts(objects_->texts.GpsIsOffMessage, objects_->texts.NoDataFromGpsMessage);
    gps_->openGpsPort();
    ensureDataFolder(kDataFolder, ports_);
    face.buildMessageTree();
    receiveLog_->rollDailyRawLog();
    face.selectTodaysMessages();
    face.buildPalette();
    sampleChain().setupReceiveChain(settings_.centreFreqMilliHz * 0.001);
    face.tuneTo(settings_.displayCentre);
    face.tuneTo((settings_.centreFreqMilliHz + 500) / 1000);
    face.setZoom(settings_.zoom);
    state_.fullRedraw = true;

    // The capture device is closed until this first reopening.
    reopenAudio(audioSourceText_, settings_.captureDeviceId);

    // The timer and the worker threads start only after the audio is open; shutdown stops the
    // timer first.
    ports_.startTimer();
    // A copy is filled in: jobs left unset fall back to the GPS service's turn and the gateways'
    // network cycle, and env_ stays unchanged.
    WorkerJobs jobs = env_.workerJobs;
    if (!jobs.gpsWork)
        jobs.gpsWork = [this] { gps_->threadTurn(); };
    if (!jobs.networkWork)
        jobs.networkWork = [this] { gateways_->networkCycle(); };
    workers_.start(jobs);
    outlets_->start();
    web_->start();
    gateways_->startWorkers();
}

void Station::reopenAudio(const std::string& source, int captureDeviceId)
{
    audioSourceText_ = source;
    // captureReopening is true only while open() runs. Any negative device id is passed as -1,
    // e.g. -5 becomes -1.
    state_.captureReopening = true;
    audio_->open(source, captureDeviceId < 0 ? -1 : captureDeviceId);
    state_.captureReopening = false;
    outlets_->audioOpened(source);
}

bool Station::liveSourceOpen() const { return audio_->liveSourceOpen(); }
bool Station::audioFinished() const { return audio_->finished(); }
std::string Station::audioFailure() const { return audio_->failure(); }

bool Station::gatewayQueuesEmpty() const
{
    return gateways_->idle();
}

void Station::applySetup()
{
    gateways_->publishSettings();
    gateways_->initOwnFix();
}

void Station::openGpsPort() { gps_->openGpsPort(); }

SetupLists Station::setupLists()
{
    SoundCapture& capture = audio_->soundCapture();
    return veltrin::setupLists(settings_, capture.captureDevices(), capture.playbackDevices());
}

void Station::applySetup(SetupValues& values, const SetupLists& lists)
{
    // applySetupValues stores the values and reports what changed; only those parts restart. The
    // keying port is closed before it is configured again. applySetup() then renews the gateway
    // settings and own fix on every Apply.
    const SetupRestarts restart = applySetupValues(values, lists, settings_, keying_->driverUnavailable());
    if (restart.audio)
        reopenAudio(restart.audioSource, restart.captureDeviceId);
    if (restart.receiveChain)
        sampleChain().setupReceiveChain(settings_.centreFreqMilliHz * 0.001);
    if (restart.keying) {
        keying_->closeKeyingPort();
        keying_->configureKeyingPort(keyingValuesOf(settings_));
    }
    if (restart.gps)
        gps_->openGpsPort();
    applySetup();
    // No signal until a decoder reports one again.
    decoderShared_->StatusMasks[kMaskSignal] = 0;
}

void Station::dispatchWindowMessage(unsigned message, WParam wParam)
{
    switch (message) {
    case WM_AUDIO_BLOCK:
        sampleChain().processAudioBlocks();
        break;
    case WM_NET_LOG_TEXT: {
        std::string text;
        bool overwritten = false;
        // A failed read shows a notice only when the slot was overwritten; any other failure adds
        // nothing.
        if (netText_->readSlot(wParam, text, &overwritten))
            receiveLog_->appendRxText(text.c_str());
        else if (overwritten)
            receiveLog_->appendRxText("\r\n>>> (a gateway line was lost: the window fell too far behind)\r\n");
        break;
    }
    case WM_SEND_POSITION_BEACON:
        gateways_->sendPositionBeacon();
        ports_.observer().positionBeaconSent();
        break;
    case WM_SEND_STATUS_BEACON:
        gateways_->sendStatusBeacon();
        ports_.observer().statusBeaconSent();
        break;
    case WM_SPECTRUM_READY:
        web_->spectrumReady();
        // Until a display draws them, spectra are taken and dropped so that
        // the decoder can hand over the next one.
        if (!ports_.observer().spectrumReady())
            decoderShared_->spectrumPending = 0;
        break;
    case WM_GPS_TEXT: {
        // The gateways' own fix is passed in, and the text that comes back goes to the face, the
        // outlets and the web alike.
        const std::string text = gps_->takeOverGpsFix(gateways_->ownFix());
        ports_.observer().gpsTextChanged(text);
        outlets_->gpsText(text);
        web_->gpsText(text);
        break;
    }
    case WM_PLAY_RECORDING:
        audio_->playRecording();
        break;
    case WM_CAPTURE_FAILED:
        audio_->captureFailed();
        break;
    default:
        break;
    }
}

void Station::Timer1Timer()
{
    // The schedule gets the FIFO's current buffer count on every tick.
    schedule_->tick(objects_->receive.fifo().bufferCount());
    outlets_->tick();
    web_->tick();
}

bool Station::openCaptureFile(const std::string& fileName)
{
    // A fresh control is made per call. The face is told of the change whether or not the file
    // opened.
    CaptureFileControl control(*objects_->waveWrite, state_, ports_, ports_);
    const bool opened = control.open(fileName);
    ports_.observer().captureFileChanged();
    return opened;
}

void Station::closeCaptureFile()
{
    CaptureFileControl control(*objects_->waveWrite, state_, ports_, ports_);
    control.close();
    ports_.observer().captureFileChanged();
}

ShutdownOutcome Station::shutDown()
{
    // When the station is already shutting down, or its objects were released, the result is a
    // default outcome with ran false. lastShutdown_ then keeps the first result.
    if (state_.shuttingDown || !objects_)
        return ShutdownOutcome{};
    // The web stops first, outside the shared wait budget.
    web_->stop();
    ShutdownSteps steps;
    steps.disableTimer = [this] { ports_.stopTimer(); };
    steps.closeCapture = [this] { audio_->close(); };
    // After detach this goes to the silent default observer.
    steps.processPendingMessages = [this] { ports_.observer().processPendingMessages(); };
    steps.closeKeyingPort = [this] { keying_->closeKeyingPort(); };
    steps.closeGpsPort = [this] { gps_->closeGpsPort(); };
    steps.stopGateways = [this](std::chrono::steady_clock::time_point deadline, bool networkEnded) {
        // The leftovers are kept for gatewayLeftovers(); only workersEnded feeds the outcome.
        gatewayLeftovers_ = gateways_->stopWorkers(deadline, networkEnded);
        return gatewayLeftovers_.workersEnded;
    };
    steps.closeOutlets = [this] { outlets_->stop(); };
    steps.closeRawLog = [this] { receiveLog_->closeRawLog(); };
    ShutdownThreads threads{workers_.gps(), workers_.network()};
    // veltrin::shutDown sets state_.shuttingDown, which the check above reads, so the sequence
    // runs once.
    lastShutdown_ = veltrin::shutDown(state_, threads, steps, env_.shutdownBudget);
    // Whether capture answered comes from the sound capture's own limit, not the shared budget,
    // and is added after the sequence.
    lastShutdown_.captureAnswered = !audio_->soundCapture().abandonedThread();
    return lastShutdown_;
}

}  // namespace veltrin
