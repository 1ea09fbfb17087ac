/*
 * Drives the main receive window end to end under the offscreen Qt platform. Each test uses
 * WindowFixture to build a station and window in its own temporary working directory, shows and
 * activates it, and then finds controls by object name to check captions, settings, window
 * messages, shutdown and dialogs. ObserverSpy sits between the station and the window to record
 * which reports arrive and in what order. RecordingBoxes collects message boxes instead of showing
 * them, and the fixture's NullShell keeps a count and the last target it was asked to open. Work
 * done on other threads, or posted as window messages, is awaited with pumpUntil, which runs the
 * event loop until a condition holds or a time limit passes.
 */
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <thread>

#include "app/about_dialog.h"
#include "config/interface_texts.h"
#include "config/version.h"
#include "gps/gps_service.h"
#include "app/level_meter_widget.h"
#include "app/net_text_ring.h"
#include "app/setup_dialog.h"
#include "app/status_bar_widget.h"
#include "audio/sample_chain.h"
#include "gui_fixture.h"
#include "observer_spy.h"
#include "modem/decoder_shared.h"
#include "platform/ini_file.h"
#include "platform/platform_qt.h"
#include "platform/registry.h"
#include "platform/window_messages.h"

namespace veltrin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Dereferences the lookup directly, so a window without a QPlainTextEdit named RxMemo crashes the
// test instead of failing it.
QString memoText(TRxForm& form)
{
    return form.findChild<QPlainTextEdit*>(QStringLiteral("RxMemo"))->toPlainText();
}

// Checks the freshly built window in one pass: title, minimum height, every named control, the
// twelve status panel texts, the version line, menu captions and counts, default checks, and a
// rendered screenshot.
TEST_F(WindowFixture, SmokeBuildsEveryControlMenuAndPanel)
{
    TRxForm& w = createWindow();
    showAndActivate();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veltrin"));
    EXPECT_EQ(w.minimumHeight(), 300);

    const char* controls[] = {"FFTBox", "ScalePanel", "ScaleImage", "Panel4", "ImageRx", "ImageRxBusy",
                              "ImageSync", "RxMemo", "Panel1", "OnTopButton", "FastDecodingButton",
                              "PeekValProgressBar", "FreqM10Btn", "FreqM1Btn", "FreqP1Btn", "FreqP10Btn",
                              "PanelBeacon4h", "Beacon4hGrid", "Panel2", "LeftTree", "StringGrid1",
                              "LogMemo", "GpsMemo", "StatusBar1"};
    for (const char* name : controls)
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    // Expected starting texts for StatusPanel0 to StatusPanel11 by index; an empty string is a
    // panel that starts blank.
    const char* panels[12] = {"D0", "1700 Hz", "1700 Hz", "", "o: ?+?", "E=?", "", "D1", "", "", "Debug", "ExtMess"};
    for (int i = 0; i < 12; ++i) {
        auto* label = w.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(label, nullptr) << i;
        if (i != 9) {  // the timer may already have written the FIFO count
            EXPECT_EQ(label->text(), QString::fromLatin1(panels[i])) << i;
        }
    }
    // The program name and VELTRIN_VERSION are joined at compile time by adjacent string literals,
    // so the memo's first line must match the build's version exactly.
    EXPECT_EQ(memoText(w).split(QLatin1Char('\n')).first(), QStringLiteral("Veltrin " VELTRIN_VERSION));

    struct Item {
        const char* name;
        const char* caption;
    };
    // Captions are compared exactly, so the trailing space in "Close Wave Capture File " and the
    // leading space in " 0 dB" are part of what is expected.
    for (const Item& item : {Item{"OpenWaveCaptureFile1", "Open Wave Capture File"},
                             Item{"CloseWaveCaptureFile1", "Close Wave Capture File "},
                             Item{"DecodeFromFile1", "Decode From File"},
                             Item{"StopDecodingFromFile1", "Stop Decoding From File"},
                             Item{"SendPositionBeacon1", "Send Position Beacon"},
                             Item{"SendStatusBeacon1", "Send Status Beacon"}, Item{"Exit", "Exit"},
                             Item{"Setup11", "Setup"}, Item{"CF_500", "500"}, Item{"CF_2500", "2500"},
                             Item{"Zoom1", "1:1"}, Item{"Zoom5", "5:1"}, Item{"PreampX1", " 0 dB"},
                             Item{"PreampX64", "36 dB"}, Item{"PreampX1024", "60 dB"},
                             Item{"HelpContents1", "Contents"}, Item{"About1", "About"}}) {
        QAction* action = w.findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromLatin1(item.caption)) << item.name;
    }
    // Counts actions across the whole window by object-name prefix, each bool adding 0 or 1;
    // adding or removing a centre frequency or preamp item changes these totals of 21 and 11.
    int centres = 0, gains = 0;
    for (QAction* a : w.findChildren<QAction*>()) {
        centres += a->objectName().startsWith(QStringLiteral("CF_"));
        gains += a->objectName().startsWith(QStringLiteral("PreampX"));
    }
    EXPECT_EQ(centres, 21);
    EXPECT_EQ(gains, 11);
    // 1700 Hz is the default centre, the same value the "1700 Hz" status panels and the "tuneTo
    // 1700" report in the activation test show.
    EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("CF_1700"))->isChecked());
    EXPECT_FALSE(w.findChild<QMenu*>(QStringLiteral("Zoom1x"))->menuAction()->isVisible());
    for (const char* menu : {"File1", "CnterFreq1", "Waterfall1", "Help1"})
        EXPECT_NE(w.findChild<QMenu*>(QString::fromLatin1(menu)), nullptr) << menu;
    EXPECT_FALSE(w.findChild<QToolButton*>(QStringLiteral("FastDecodingButton"))->isEnabled());

    // grab renders the widget without a screen. The copy saved under root is removed by TearDown,
    // so only VELTRIN_SCREENSHOT_DIR keeps one.
    const QPixmap shot = w.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.height(), 300);
    EXPECT_TRUE(shot.save(QString::fromStdString((root / "main_window.png").string())));
    if (const char* keep = std::getenv("VELTRIN_SCREENSHOT_DIR"))  // for looking at it by eye
        shot.save(QString::fromLocal8Bit(keep) + QStringLiteral("/main_window.png"));
}

TEST_F(WindowFixture, FirstShowLeadsToTheFirstActivationWithoutAWindowManager)
{
    // The show event alone, as on a bare X server where nothing activates
    // the window (the offscreen platform would activate it on its own).
    TRxForm& w = createWindow();
    // The spy is installed before the show event so it sees every report of the first activation.
    ObserverSpy spy(w.station());
    QShowEvent show;
    // A synchronous send must not activate the window by itself; activation only follows once the
    // event loop runs, which pumpUntil does.
    QCoreApplication::sendEvent(&w, &show);
    EXPECT_FALSE(w.activated());
    EXPECT_TRUE(pumpUntil([&] { return w.activated(); }));
    QCoreApplication::sendEvent(&w, &show);  // later shows change nothing
    QCoreApplication::processEvents();
    // A single buildMessageTree proves that the second show did not run the first activation
    // again.
    EXPECT_EQ(spy.count("buildMessageTree"), 1);
    // The relative path resolves in root/work, the working directory the fixture set.
    EXPECT_TRUE(fs::is_directory("VeltrinData"));
}

TEST_F(WindowFixture, FirstActivationRunsOnceAndStartsTimerAndThreads)
{
    // The counter is atomic because gpsWork runs on the GPS thread while the test thread reads it.
    std::atomic<int> gpsRounds{0};
    StationEnvironment env = stationEnvironment();
    env.workerJobs.gpsWork = [&] { ++gpsRounds; };
    TRxForm& w = createWindow(environment(), env);
    ObserverSpy spy(w.station());
    showAndActivate();
    w.FormActivate();  // switching away and back
    // The expected list is compared whole after all three activations, so any report repeated by
    // these later calls would make it longer.
    w.FormActivate();
    // The first activation's reports reach the window once, in their order.
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"settingsLoaded", "buildMessageTree", "selectTodaysMessages",
                                                   "buildPalette", "tuneTo 1700", "tuneTo 1700", "setZoom 1"}));
    EXPECT_TRUE(w.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    EXPECT_TRUE(pumpUntil([&] { return gpsRounds.load() > 0; }));
    EXPECT_TRUE(fs::is_directory("VeltrinData"));
    // Waits until the timer has written panel 9, the panel the smoke test skips for this reason.
    EXPECT_TRUE(pumpUntil([&] { return w.statusPanels().panelText(9) == QStringLiteral("UpB: 0"); }));
}

TEST_F(WindowFixture, NetLogTextShowsTheLineItNamesAndSaysWhenItWasOverwritten)
{
    TRxForm& w = createWindow();
    showAndActivate();
    // Keep captures the WParam the ring would post, so the test can later post that value itself
    // and name one particular line by it.
    struct Keep : WindowMessagePoster {
        void postWindowMessage(unsigned, WParam wParam) override { last = wParam; }
        WParam last = 0;
    } keep;
    NetTextRing& ring = w.station().netTextRing();
    ring.postNetLine("APRS-IS: the named line\r\n", keep);
    const WParam named = keep.last;
    // These lines go only to keep and never to the window, so the memo must show the named line
    // and none of them.
    for (int i = 0; i < 3; ++i)
        ring.postNetLine("other\r\n", keep);
    w.poster().postWindowMessage(WM_NET_LOG_TEXT, named);
    ASSERT_TRUE(pumpUntil([&] { return memoText(w).contains(QStringLiteral("APRS-IS: the named line")); }));
    EXPECT_FALSE(memoText(w).contains(QStringLiteral("other")));

    // A message whose line was overwritten by a newer one in the same slot.
    for (int i = 0; i < NetTextRing::kSlots; ++i)
        ring.postNetLine("newer\r\n", keep);
    // After kSlots more lines every slot has been rewritten, the named one included; the old
    // WParam must now give the lost-line notice and not the newer text.
    w.poster().postWindowMessage(WM_NET_LOG_TEXT, named);
    ASSERT_TRUE(pumpUntil([&] { return memoText(w).contains(QStringLiteral("a gateway line was lost")); }));
    EXPECT_FALSE(memoText(w).contains(QStringLiteral("newer")));
}

TEST_F(WindowFixture, WindowMessagesReachTheirHandlers)
{
    TRxForm& w = createWindow();
    ObserverSpy spy(w.station());
    showAndActivate();

    // A reference into the decoder's shared state. Setting it to 1 lets the wait below see the
    // WM_SPECTRUM_READY handler clear it to 0.
    int& spectrumPending = w.station().decoderShared().spectrumPending;
    spectrumPending = 1;
    // Posted from another thread, as the workers do.
    std::thread worker([&] {
        w.poster().postWindowMessage(WM_GPS_TEXT, 0);
        w.poster().postWindowMessage(WM_SPECTRUM_READY, 0);
    });
    // Joined before pumping, so both messages are already queued when the event loop runs.
    worker.join();
    // Without a GPS port the thread's own line reaches GpsMemo as well.
    auto* gpsMemo = w.findChild<QPlainTextEdit*>(QStringLiteral("GpsMemo"));
    ASSERT_TRUE(pumpUntil([&] {
        return spectrumPending == 0 && gpsMemo->toPlainText() == QStringLiteral("GPS is switched OFF");
    }));

    // The menu items post at once and leave the automatic periods alone.
    for (int i = 0; i < 50; ++i)
        w.timerSchedule().tick(0);
    // Read after fifty ticks; both menu actions below must post their beacons without changing
    // these counts.
    const auto positionTicks = w.timerSchedule().positionBeaconTicks();
    const auto statusTicks = w.timerSchedule().statusBeaconTicks();
    w.findChild<QAction*>(QStringLiteral("SendPositionBeacon1"))->trigger();
    w.findChild<QAction*>(QStringLiteral("SendStatusBeacon1"))->trigger();
    ASSERT_TRUE(pumpUntil(
        [&] { return spy.count("positionBeaconSent") == 1 && spy.count("statusBeaconSent") == 1; }));
    EXPECT_EQ(w.timerSchedule().positionBeaconTicks(), positionTicks);
    EXPECT_EQ(w.timerSchedule().statusBeaconTicks(), statusTicks);
}

// Exit must leave the window shutting down with Timer1 stopped, the GPS port closed and no thread
// abandoned; a later close must not shut down a second time.
TEST_F(WindowFixture, ExitThenCloseShutsDownOnce)
{
    TRxForm& w = createWindow();
    showAndActivate();
    w.findChild<QAction*>(QStringLiteral("Exit"))->trigger();
    EXPECT_TRUE(w.state().shuttingDown);
    EXPECT_FALSE(w.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    EXPECT_FALSE(w.lastShutdown().abandonedAny());
    EXPECT_FALSE(w.station().gps().portOpen());
    w.close();
    EXPECT_FALSE(w.lastShutdown().abandonedAny());  // both threads answered their own flags
    // Destroys the window inside the test body, so FormDestroy runs after the shutdown checks and
    // before TearDown.
    form.reset();  // FormDestroy
}

TEST_F(WindowFixture, NetworkThreadThatNeverAnswersIsAbandoned)
{
    StationEnvironment env = stationEnvironment();
    // A short budget, so the shutdown gives up on the hanging thread quickly; the test expects all
    // 10 iterations to be spent.
    env.shutdownBudget = WaitBudget{10, 10ms};
    // The flags are shared_ptrs captured by value, so the job keeps them alive for as long as it
    // runs, even after the window is gone.
    auto hang = std::make_shared<std::atomic<bool>>(true);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    env.workerJobs.networkWork = [hang, entered, finished] {
        entered->store(true);
        while (hang->load())
            std::this_thread::sleep_for(2ms);
        finished->store(true);
    };
    TRxForm& w = createWindow(environment(), env);
    showAndActivate();
    // Waits until the job is inside its loop, so the shutdown finds the network thread busy and
    // not yet started.
    ASSERT_TRUE(pumpUntil([&] { return entered->load(); }));

    w.ExitClick();
    EXPECT_TRUE(w.lastShutdown().gpsAnswered);
    EXPECT_FALSE(w.lastShutdown().networkAnswered);
    EXPECT_EQ(w.lastShutdown().iterationsSpent, 10);
    form.reset();  // the window goes although the thread still runs

    hang->store(false);  // it ends on its own share of the stop flag
    // Allows about one second (500 rounds of 2 ms) for the released thread to reach its final
    // store.
    for (int i = 0; i < 500 && !finished->load(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(finished->load());
    std::this_thread::sleep_for(20ms);  // past its last store
}

TEST_F(WindowFixture, KeysAndHelpGoThroughTheWindow)
{
    TRxForm& w = createWindow();
    showAndActivate();
    QWidget* memo = w.findChild<QWidget*>(QStringLiteral("RxMemo"));

    // F1 goes to the memo, not to the window; the window must still catch it and ask the shell to
    // open Veltrin.html beside the executable.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(memo, &f1);
    EXPECT_EQ(shell.count, 1);
    EXPECT_EQ(shell.last, (exeDir / "Veltrin.html").string());

    w.findChild<QAction*>(QStringLiteral("HelpContents1"))->trigger();
    EXPECT_EQ(shell.count, 2);

    // An ordinary key is left to the control.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(memo, &plain);
    EXPECT_EQ(shell.count, 2);
}

TEST_F(WindowFixture, OnTopFollowsTheSettingAndTheButton)
{
    // Written before the window exists, so the value is already in place when the window is
    // created.
    IniFile(kSettingsFileName).writeInt(kMainSection, "OnTop", 1);
    TRxForm& w = createWindow();
    auto* button = w.findChild<QToolButton*>(QStringLiteral("OnTopButton"));
    // Both the button and the window flag follow the setting without any show or activation.
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    button->click();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(WindowFixture, DefaultDirectoryNoticeReplacesTheReceiveWindow)
{
    const fs::path station = root / "station";
    fs::create_directories(station);
    // DefaultDir is set before the window is created. Creating the window must change the process
    // working directory to it, and TearDown puts the old one back.
    Registry(Registry::defaultPath()).writeString("DefaultDir", station.string());
    TRxForm& w = createWindow();
    // Compared in canonical form because the temporary path may reach the same folder through a
    // link.
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(station));
    // The memo holds only the notice, with no version line in front of it.
    EXPECT_EQ(memoText(w), QStringLiteral("Working directory was changed to default directory\n") +
                               QString::fromStdString(station.string()) + QStringLiteral("\n"));
}

// The window takes the same audio sources as the headless station; one it
// cannot use is shown in a message box and the window keeps running.
TEST_F(WindowFixture, AudioSourceTheWindowCannotUseIsShownInAMessageBox)
{
    struct Case {
        std::string source;
        std::string shown;
    };
    const Case cases[] = {
        {"tape:1", "Corvane - Device Open Error: unknown audio source"},
        {"wav:" + (root / "none.wav").string(), "Corvane - Device Open Error: " + (root / "none.wav").string() + ": File Open Error!"},
    };
    // Each case builds and drops its own station and window, and clears the recorded boxes first,
    // so exactly one box belongs to each source.
    for (const Case& c : cases) {
        boxes.shown.clear();
        StationEnvironment env = stationEnvironment();
        env.audioSource = c.source;
        TRxForm& w = createWindow(environment(), env);
        showAndActivate();
        ASSERT_EQ(boxes.shown.size(), 1u) << c.source;
        // An rfind at position 0 is a prefix test, so the message may carry more text after the
        // expected part.
        EXPECT_EQ(boxes.shown[0].rfind(c.shown, 0), 0u) << boxes.shown[0];
        EXPECT_TRUE(w.activated());
        EXPECT_FALSE(w.state().captureDeviceOpen);
        form.reset();
        station.reset();
    }
}

// A recording chosen as the audio source plays through the window's own
// event loop and its messages are stored.
TEST_F(WindowFixture, RecordingAsAudioSourceIsDecodedAndStored)
{
    StationEnvironment env = stationEnvironment();
    // VELTRIN_TEST_DATA is a compile-time path to the test recordings.
    env.audioSource = "wav:" + std::string(VELTRIN_TEST_DATA) + "/known_gps_s32.wav";
    env.fastAudio = true;
    createWindow(environment(), env);
    showAndActivate();
    // Allows 20 seconds, four times the default limit, for the whole recording to be played and
    // decoded.
    ASSERT_TRUE(pumpUntil([&] { return station->audioFinished(); }, 20000));
    int stored = 0;
    // Counts files anywhere under VeltrinData whose extension is exactly ".KML"; one decoded
    // message is expected.
    for (const auto& e : fs::recursive_directory_iterator("VeltrinData"))
        stored += e.path().extension() == ".KML";
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowFixture, CommandLineRateHoldsForTheRunOnly)
{
    IniFile(kSettingsFileName).writeString(kMainSection, "SamplingFreq", "48000,0");
    StationEnvironment env = stationEnvironment();
    // The command line rate overrides the stored "48000,0" for this run, and the decimated rate
    // follows it: 48012.5 × 0.25 = 12003.125.
    env.commandLine = "/s 48012.5";
    TRxForm& w = createWindow(environment(), env);
    showAndActivate();
    EXPECT_DOUBLE_EQ(w.settings().SamplingFreq, 48012.5);
    EXPECT_DOUBLE_EQ(w.settings().decimatedRate, 48012.5 * 0.25);
    // The settings file still holds the stored rate, so the override was never written back.
    EXPECT_EQ(IniFile(kSettingsFileName).readString(kMainSection, "SamplingFreq", ""), "48000,0");
}

TEST_F(WindowFixture, GeometryAndFontAreAppliedAndReadBack)
{
    {
        IniFile ini(kSettingsFileName);
        ini.writeInt(kWindowSection, "windowLeft", 40);
        ini.writeInt(kWindowSection, "windowTop", 30);
        ini.writeInt(kWindowSection, "windowHeight", 700);
        ini.writeInt(kWindowSection, "windowWidth", 900);
        ini.writeInt(kWindowSection, "spectrumHeight", 120);
        ini.writeInt(kWindowSection, "browserHeight", -1);  // keep the designed height
        // The name is stored in quotes; the font and the saved settings both expect it without
        // them.
        ini.writeString(kFontSection, "browserFontName", "\"DejaVu Sans\"");
        ini.writeInt(kFontSection, "browserFontSize", 13);
        // Style bits 1 and 2 make bold and italic, and they are saved back as 3.
        ini.writeInt(kFontSection, "browserFontStyle", 1 | 2);
        // Colours are stored with red in the low byte, so 0x0000FF must appear as QColor(255, 0,
        // 0) and be written back unchanged.
        ini.writeInt(kFontSection, "browserFontColor", 0x0000FF);  // red
        ini.writeInt(kFontSection, "browserGridColor", 0x00FF00);  // green
    }
    TRxForm& w = createWindow();
    showAndActivate();
    QWidget* fft = w.findChild<QWidget*>(QStringLiteral("FFTBox"));
    QWidget* browser = w.findChild<QWidget*>(QStringLiteral("Panel2"));
    auto* grid = w.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    auto* log = w.findChild<QPlainTextEdit*>(QStringLiteral("LogMemo"));
    // Read after the show; because browserHeight was -1, the saved height must equal this laid-out
    // value.
    const int designedBrowser = browser->height();
    EXPECT_EQ(w.x(), 40);
    EXPECT_EQ(w.y(), 30);
    EXPECT_EQ(w.width(), 900);
    EXPECT_EQ(w.height(), 700);
    EXPECT_EQ(fft->height(), 120);
    EXPECT_EQ(grid->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(grid->font().pointSize(), 13);
    EXPECT_TRUE(grid->font().bold());
    EXPECT_TRUE(grid->font().italic());
    EXPECT_EQ(log->font(), grid->font());
    EXPECT_EQ(grid->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(0, 255, 0));

    // The user resizes; a save writes what the widgets show now.
    w.resize(880, 650);
    // A fixed height keeps the layout from overriding it, so the save must read the widget's
    // current height and not the loaded setting.
    fft->setFixedHeight(90);
    ASSERT_TRUE(w.saveSettingsFile());
    Settings saved;
    loadSettings(IniFile(kSettingsFileName), saved);
    EXPECT_EQ(saved.windowLeft, 40);
    EXPECT_EQ(saved.windowTop, 30);
    EXPECT_EQ(saved.windowWidth, 880);
    EXPECT_EQ(saved.windowHeight, 650);
    EXPECT_EQ(saved.spectrumHeight, 90);
    EXPECT_EQ(saved.browserHeight, designedBrowser);
    EXPECT_EQ(saved.browserFontName, "DejaVu Sans");
    EXPECT_EQ(saved.browserFontSize, 13);
    EXPECT_EQ(saved.browserFontStyle, 3);
    EXPECT_EQ(saved.browserFontColor, 0x0000FF);
    EXPECT_EQ(saved.browserGridColor, 0x00FF00);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowFixture, SetupSaveThatCannotWriteIsReported)
{
    TRxForm& w = createWindow();
    showAndActivate();
    // A directory at the settings file's path makes the write fail. The one box shown must name
    // the error and VELTRIN.INI.
    fs::create_directories(kSettingsFileName);  // a folder where the file should go
    w.findChild<QPushButton*>(QStringLiteral("SetupSave"))->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("File Error: "), std::string::npos);
    EXPECT_NE(boxes.shown[0].find("VELTRIN.INI"), std::string::npos);
}

TEST_F(WindowFixture, SetupSaveWritesEveryKeyAndTheOnTopButton)
{
    TRxForm& w = createWindow();
    showAndActivate();
    w.findChild<QAction*>(QStringLiteral("Setup11"))->trigger();
    // Opening setup sets the display hold to 3000 ticks, and SetupOK must clear it to 0.
    EXPECT_EQ(w.state().displayHoldTicks, 3000);
    EXPECT_TRUE(w.setupForm()->isVisible());
    // Toggled between opening setup and saving, so the saved OnTop must reflect the button's new
    // state.
    w.findChild<QToolButton*>(QStringLiteral("OnTopButton"))->click();
    w.findChild<QPushButton*>(QStringLiteral("SetupSave"))->click();
    EXPECT_TRUE(boxes.shown.empty());
    IniFile ini(kSettingsFileName);
    EXPECT_EQ(ini.readInt(kMainSection, "OnTop", -1), 1);
    // Keys from the APRS and Traccar sections show that sections other than the main one were
    // written too.
    EXPECT_TRUE(ini.hasKey(kAprsSection, "AprsCall"));
    EXPECT_TRUE(ini.hasKey(kTraccarSection, "TccPort0"));
    w.findChild<QPushButton*>(QStringLiteral("SetupOK"))->click();
    EXPECT_FALSE(w.setupForm()->isVisible());
    EXPECT_EQ(w.state().displayHoldTicks, 0);
}

TEST_F(WindowFixture, InterfaceTextsBesideTheExecutableReplaceCaptions)
{
    // An empty Exit= leaves the built-in caption, and the quotes keep the trailing space of "Oben
    // ".
    std::ofstream(exeDir / "STRINGS.INI") << "[RxForm]\r\nExit=\r\nFile1=Datei\r\nOnTopButton=\"Oben \"\r\n"
                                             "GpsIsOffMessage=GPS aus\r\n";
    // A file in the working directory must be ignored; only the one beside the executable counts.
    std::ofstream("STRINGS.INI") << "[RxForm]\r\nAbout1=Nicht hier\r\n";  // working directory: not read
    TRxForm& w = createWindow();
    showAndActivate();
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("Exit"))->text(), QStringLiteral("Exit"));
    EXPECT_EQ(w.findChild<QMenu*>(QStringLiteral("File1"))->title(), QStringLiteral("Datei"));
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("OnTopButton"))->text(), QStringLiteral("Oben "));
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("About1"))->text(), QStringLiteral("About"));
    // The replaced texts reach the window's objects too, and the GPS thread shows them.
    EXPECT_EQ(w.objects().texts.GpsIsOffMessage, "GPS aus");
    // Without a GPS port the thread shows the replaced text.
    auto* gpsMemo = w.findChild<QPlainTextEdit*>(QStringLiteral("GpsMemo"));
    EXPECT_TRUE(pumpUntil([&] { return gpsMemo->toPlainText() == QStringLiteral("GPS aus"); }));
}

TEST_F(WindowFixture, AboutBoxShowsVersionAndOpensLinksThroughTheShell)
{
    TRxForm& w = createWindow();
    showAndActivate();
    w.findChild<QAction*>(QStringLiteral("About1"))->trigger();
    TAbout* about = w.aboutBox();
    ASSERT_TRUE(pumpUntil([&] { return about->isVisible(); }));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("VersionLabel"))->text(),
              QStringLiteral("Veltrin  V" VELTRIN_VERSION));
    auto* links = about->findChild<QLabel*>(QStringLiteral("LinksLabel"));
    // The signal is emitted directly instead of clicking the link; the shell must receive the page
    // address unchanged.
    emit links->linkActivated(QString::fromLatin1(kMakerHomePage));
    EXPECT_EQ(shell.last, kMakerHomePage);
    about->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    EXPECT_FALSE(about->isVisible());
}

TEST_F(WindowFixture, LevelMeterShowsTheChainsReading)
{
    TRxForm& w = createWindow();
    showAndActivate();
    // A full-scale input for the meter's 16000-sample window.
    for (int i = 0; i < 16000; ++i)
        w.sampleChain().updateLevelMeter(i % 2 ? 20000 : -20000);
    auto* meter = w.findChild<LevelMeterWidget*>(QStringLiteral("PeekValProgressBar"));
    // The expected red flag, light and dark counts and padded text are the widget's readings for
    // this input.
    EXPECT_TRUE(meter->red());
    EXPECT_EQ(meter->light(), 8);
    EXPECT_EQ(meter->dark(), 9);
    EXPECT_EQ(meter->text(), QStringLiteral("15      "));
    EXPECT_FALSE(meter->grab().isNull());
}

}  // namespace
}  // namespace veltrin::testing

namespace veltrin::testing {
namespace {

TEST(HeadlessMessageBoxes, GoToStandardError)
{
    // QtMessageBoxes is used with the QApplication already created, but no window is built.
    application();
    ::testing::internal::CaptureStderr();
    // The expected output is caption, colon and space, then the text and a newline, the same shape
    // RecordingBoxes stores without the newline.
    QtMessageBoxes().showMessage("Wave File Open Error!", "File Error");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "File Error: Wave File Open Error!\n");
}

}  // namespace
}  // namespace veltrin::testing
