#pragma once
// The station: the one engine behind the window and the headless station.
// It owns the process-wide objects, the settings and the application flags,
// and runs the start-up (creation, first show, first activation), the
// routing of the window messages, the 100 ms timer and the orderly shutdown.
// It reports only through the ports of station_ports.h; it never touches a
// widget. Main thread only, except where noted.
#include <memory>
#include <string>

#include "app/net_text_ring.h"
#include "app/process_objects.h"
#include "app/setup_values.h"
#include "app/shutdown.h"
#include "app/station_outlets.h"
#include "app/station_ports.h"
#include "app/timer_schedule.h"
#include "app/worker_threads.h"
#include "audio/audio_source.h"
#include "config/app_state.h"
#include "config/settings.h"
#include "gateway/gateways.h"
#include "modem/decoder_shared.h"

namespace veltrin {

class AudioInput;
class Gateways;
class DecoderPresenter;
class GpsService;
class KeyingPort;
class MessageDispatcher;
class ReceiveLog;
class StationWeb;

struct StationEnvironment {
    std::string registryPath;    // empty: the user's registry file
    std::string commandLine;     // the "/" options, e.g. "/S48012.5"
    std::string executableDir;   // empty: the folder of the running program
    std::string audioSource;     // non-empty: overrides the AudioSource setting for this run
    bool fastAudio = false;      // recordings played as fast as the station takes them
    bool enhancedDecoder = false;  // --enhanced: the enhanced decoding whatever the settings say
    bool keepWorkingDirectory = false;  // chosen by the face (--workdir): no DefaultDir rule
    OutletOverrides outlets;     // --events, --mqtt, --mqtt-topic
    WaitBudget shutdownBudget;   // 350 x 30 ms
    GatewayOptions gatewayOptions;  // how the gateway workers wait; tests shorten it
    WorkerJobs workerJobs;       // unset: the GPS and network threads' own work (tests replace it)
};

class Station {
public:
    explicit Station(StationEnvironment environment = {});
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Before the start-up; the face's ports and observer replace the silent
    // defaults.
    void attach(const StationPorts& ports);
    // The face is going away: nothing may reach it any more.
    void detach();

    // The start-up and the shutdown of a face without window events (the
    // headless station, the tools, the tests): start() runs the three
    // start-up steps in a row, stop() the shutdown.
    void start();
    ShutdownOutcome stop() { return shutDown(); }

    // The start-up steps, for the window, whose events come one by one:
    // FormCreate at its creation, FormShow at its first show, FormActivate
    // at its first activation. Each does its work the first time only.
    void FormCreate();
    void FormShow();
    void FormActivate();

    // The routing table of the application's window messages.
    void dispatchWindowMessage(unsigned message, WParam wParam);
    void Timer1Timer();
    // Runs once; later calls return at once.
    ShutdownOutcome shutDown();
    const ShutdownOutcome& lastShutdown() const { return lastShutdown_; }
    // What the gateways had left unsent at shutdown.
    const GatewayLeftovers& gatewayLeftovers() const { return gatewayLeftovers_; }

    // The setup dialog's values take effect: the network thread's copy of
    // the gateway settings and the own fix are renewed.
    void applySetup();
    // The setup dialog's lists (sound devices as counted at start, COM ports
    // with their paths) and its Apply: the values stored, then only what
    // changed restarted (audio input, receive chain, keying port, GPS port).
    SetupLists setupLists();
    void applySetup(SetupValues& values, const SetupLists& lists);

    // The GPS port of the settings' `gpsPort` and `gpsSpeed` (re)opened: the
    // setup dialog calls it when either changed.
    void openGpsPort();

    // The WAV capture file of the live input.
    bool openCaptureFile(const std::string& fileName);
    void closeCaptureFile();

    // The audio input of the first activation. True while a live source
    // (UDP, standard input, a recording played live) is open.
    bool liveSourceOpen() const;
    // A source that ends (standard input, a recording) has ended and the
    // decoders have taken all its audio; false for sources that never end.
    bool audioFinished() const;
    // The text of a failure of the audio input (empty when none).
    std::string audioFailure() const;
    // The spec of this run's audio (the setting, or the override).
    const std::string& audioSourceText() const { return audioSourceText_; }
    // Another audio input (a choice of audioSourceChoices, the setup
    // dialog's Apply): the open one is closed, the FIFO's buffers wait for
    // the new one.
    void reopenAudio(const std::string& source, int captureDeviceId);
    // The sound card (its device lists too) and the live sources.
    AudioInput& audioInput() { return *audio_; }
    bool gatewayQueuesEmpty() const;

    Settings& settings() { return settings_; }
    AppState& state() { return state_; }
    ProcessObjects& objects() { return *objects_; }
    ReceiveChain& receiveChain() { return objects_->receive; }
    SampleChain& sampleChain() { return objects_->receive.sampleChain(); }
    ReceiveLog& receiveLog() { return *receiveLog_; }
    MessageDispatcher& dispatcher() { return *dispatcher_; }
    Gateways& gateways() { return *gateways_; }
    GpsService& gps() { return *gps_; }
    KeyingPort& keying() { return *keying_; }
    TimerSchedule& timerSchedule() { return *schedule_; }
    DecoderShared& decoderShared() { return *decoderShared_; }
    StationPortRelay& ports() { return ports_; }
    // The lines of the gateway workers on their way to the receive window.
    NetTextRing& netTextRing() { return *netText_; }
    // The events (JSON Lines, MQTT) and the service manager's health.
    StationOutlets& outlets() { return *outlets_; }
    const StationEnvironment& environment() const { return env_; }
    // STRINGS.INI beside the executable: interface texts and captions.
    std::string interfaceTextsPath() const { return env_.executableDir + "/STRINGS.INI"; }
    bool shown() const { return shown_; }
    bool activated() const { return activated_; }
    // The objects an abandoned worker thread may still use (see main).
    std::unique_ptr<ProcessObjects> releaseObjects() { return std::move(objects_); }

private:
    void selectWorkingDirectory();
    void readIsx64();

    StationEnvironment env_;
    Settings settings_;
    AppState state_;
    StationPortRelay ports_;
    std::unique_ptr<ProcessObjects> objects_;
    std::unique_ptr<StationOutlets> outlets_;
    std::unique_ptr<StationWeb> web_;  // after the outlets: its sinks leave their hub first
    std::unique_ptr<DecoderShared> decoderShared_;
    std::unique_ptr<ReceiveLog> receiveLog_;
    std::unique_ptr<DecoderPresenter> decoderPresenter_;  // the decoders' reports into window, log and panels
    std::unique_ptr<NetTextRing> netText_;  // before the gateways: their workers write into it until they end
    std::unique_ptr<MessageDispatcher> dispatcher_;
    std::unique_ptr<Gateways> gateways_;
    std::unique_ptr<GpsService> gps_;
    std::unique_ptr<KeyingPort> keying_;
    std::unique_ptr<TimerSchedule> schedule_;
    std::unique_ptr<AudioInput> audio_;
    WorkerThreads workers_;
    std::string audioSourceText_;
    ShutdownOutcome lastShutdown_;
    GatewayLeftovers gatewayLeftovers_;
    bool created_ = false;
    bool shown_ = false;
    bool activated_ = false;
    bool isX64_ = false;
};

}  // namespace veltrin
