/*
 * Constructs the main window and ties it to the Station. It picks the injected or its own message
 * boxes and shell, and builds the controls and menus. It then hooks up the beacon strip, the 100
 * ms Timer1, the browser, the station's ports and observer, the WAV menu and the display, and runs
 * FormCreate. Posted window messages come back as WindowMessageEvents in event() and go to the
 * station, as timer ticks do. An exception from either path is shown in a message box instead of
 * leaving the event loop. The destructor releases these hooks so no callback outlives the window.
 */
#include "app/rx_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "app/about_dialog.h"
#include "browser/message_browser.h"
#include "app/level_meter_widget.h"
#include "app/rx_display_qt.h"
#include "app/rx_memo_widget.h"
#include "app/setup_dialog.h"
#include "keying/keying_port.h"
#include "app/status_bar_widget.h"
#include "app/wave_menu_qt.h"
#include "gateway/beacon_grid_widget.h"
#include "gateway/gateways.h"
#include "platform/platform_qt.h"
#include "platform/shell.h"

namespace veltrin {

TRxForm::TRxForm(Station& station, RxFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      station_(station),
      env_(std::move(environment)),
      settings_(station.settings()),
      state_(station.state()),
      donationAddress_(kDonationPage),
      shopAddress_(kShopPage)
{
    setObjectName(QStringLiteral("RxForm"));
    setWindowTitle(QStringLiteral("Veltrin"));
    setMinimumHeight(300);

    // The Qt instances are created even when the environment supplies replacements; boxes_ and
    // shell_ point at whichever is in use.
    ownBoxes_ = std::make_unique<QtMessageBoxes>(this);
    boxes_ = env_.boxes ? env_.boxes : ownBoxes_.get();
    ownShell_ = std::make_unique<QtShell>(this);
    shell_ = env_.shell ? env_.shell : ownShell_.get();
    poster_ = std::make_unique<QtWindowMessagePoster>(this);

    buildControls();
    buildMenus();
    // The strip shows the station's marks and is redrawn at every new one.
    BeaconMarks& marks = station_.gateways().beaconMarks();
    Beacon4hGrid->setMarks(&marks);
    // The lambda holds the grid's pointer, so the destructor clears this redraw before the widget
    // goes.
    marks.setRedraw([grid = Beacon4hGrid] { grid->repaint(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Ticks every 100 ms; the station starts and stops it through the TimerPort handed over below
    // as ports.timer.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] {
        try {
            Timer1Timer();
        } catch (const std::exception& e) {
            boxes_->showMessage(e.what(), "Error");
        }
    });

    connectBrowser();
    StationPorts ports;
    ports.panels = statusBar_;
    ports.boxes = boxes_;
    ports.poster = poster_.get();
    ports.levelMeter = PeekValProgressBar;
    ports.timer = this;
    ports.observer = this;
    station_.attach(ports);
    // RxDisplay's constructor reaches FFTBox, ScaleImage, the lamps and the status panels, so it
    // must come after buildControls.
    waveMenu_ = std::make_unique<WaveMenu>(*this);
    display_ = std::make_unique<RxDisplay>(*this);

    // Key preview: the window sees keys before its controls.
    qApp->installEventFilter(this);
    // Runs last, once controls, ports and display all exist.
    FormCreate();
}

// FormDestroy: nothing may point into this window once it is gone.
TRxForm::~TRxForm()
{
    // Removed first, so no key reaches FormKeyDown while members are torn down.
    qApp->removeEventFilter(this);
    shutDown();  // normally done already; a window closed without it still stops its threads
    // The display goes before the station detaches; its destructor clears the sample chain's lamp
    // updater, which points into the display's core.
    display_.reset();
    poster_->detach();
    disconnectBrowser();
    station_.detach();
    station_.gateways().beaconMarks().setRedraw({});
}

void TRxForm::createDialogs()
{
    if (!aboutBox_)
        aboutBox_ = new TAbout(*shell_, this);
    if (!setupForm_) {
        setupForm_ = new TSetupForm(this);
        setupForm_->applySetupTexts(station_.interfaceTextsPath());  // at its first showing
        connectSetupForm();
    }
}

SpectrumDisplay& TRxForm::spectrumDisplay()
{
    return display_->core();
}

WindowMessagePoster& TRxForm::poster()
{
    return *poster_;
}

bool TRxForm::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        // These custom events are handled here and answered true, so QMainWindow never sees them.
        auto* message = static_cast<WindowMessageEvent*>(event);
        try {
            dispatchWindowMessage(message->message(), message->wParam());
        } catch (const std::exception& e) {
            boxes_->showMessage(e.what(), "Error");
        }
        return true;
    }
    // Each activation calls FormActivate, which returns at once after the first; the event still
    // goes on to QMainWindow.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TRxForm::dispatchWindowMessage(unsigned message, WParam wParam)
{
    station_.dispatchWindowMessage(message, wParam);
}

void TRxForm::Timer1Timer()
{
    station_.Timer1Timer();
}

void TRxForm::startTimer()
{
    Timer1->start();
}

void TRxForm::stopTimer()
{
    Timer1->stop();
}

bool TRxForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter is application-wide, so only keys aimed at widgets whose top-level window is
        // this one are checked.
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            // True swallows the key so the focused control never gets it; other keys pass on.
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TRxForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // F1 without Ctrl or Alt opens help, Ctrl+Alt+G decodes from a file, and Alt+Q without Ctrl
    // opens or closes the capture file depending on whether one is open. Shift is never checked.
    if (key == Qt::Key_F1 && !ctrl && !alt) {
        HelpContents1Click();
        return true;
    }
    if (key == Qt::Key_G && ctrl && alt) {
        waveMenu_->DecodeFromFile1Click();
        return true;
    }
    if (key == Qt::Key_Q && alt && !ctrl) {
        if (state_.captureFileOpen)
            waveMenu_->CloseWaveCaptureFile1Click();
        else
            waveMenu_->OpenWaveCaptureFile1Click();
        return true;
    }
    return false;
}

void TRxForm::ExitClick()
{
    shutDown();
    // The event loop is left alone when the environment clears quitOnExit.
    if (env_.quitOnExit)
        QCoreApplication::quit();
}

void TRxForm::closeEvent(QCloseEvent* event)
{
    // shutDown runs only once, so Exit followed by closing the window shuts down a single time.
    shutDown();
    QMainWindow::closeEvent(event);
}

void TRxForm::OnTopButtonClick()
{
    setOnTop(OnTopButton->isChecked());
}

void TRxForm::setOnTop(bool onTop)
{
    // Visibility is read before the flag changes, because the change hides the window.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();  // changing the flag hides the window
}

void TRxForm::HelpContents1Click()
{
    shell_->openDocument(helpFilePath(station_.environment().executableDir));
}

void TRxForm::About1Click()
{
    createDialogs();
    // Window-modal without a nested event loop: reception goes on meanwhile.
    aboutBox_->open();
}

void TRxForm::Setup11Click()
{
    // Sets state_.displayHoldTicks to 3000 before the dialog opens.
    setDisplayHold(3000);
    createDialogs();
    const SetupLists lists = station_.setupLists();
    // The dialog is refilled on each opening from the current settings and the station's lists,
    // with the message list's font and the keying driver's availability.
    setupForm_->fill(fillSetupValues(settings_, lists), lists, StringGrid1->font(),
                     station_.keying().driverUnavailable());
    setupForm_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setupForm_->show();
    setupForm_->raise();
}

void TRxForm::connectSetupForm()
{
    TSetupForm::Actions actions;
    // Apply goes to the station; a font change reaches both the message list and the log text;
    // save writes the settings file.
    actions.apply = [this](SetupValues& values, const SetupLists& lists) { station_.applySetup(values, lists); };
    actions.fontChanged = [this](const QFont& font) {
        StringGrid1->setFont(font);
        LogMemo->setFont(font);
    };
    actions.save = [this] { saveSettingsFile(); };
    actions.setDisplayHold = [this](int ticks) { setDisplayHold(ticks); };
    setupForm_->setActions(std::move(actions));
}

void TRxForm::SendPositionBeacon1Click()
{
    // Beacons are posted rather than sent directly, so they run later from the event loop through
    // event() and the station's dispatch.
    poster_->postWindowMessage(WM_SEND_POSITION_BEACON, 0);
}

void TRxForm::SendStatusBeacon1Click()
{
    poster_->postWindowMessage(WM_SEND_STATUS_BEACON, 0);
}

void TRxForm::Donation1Click()
{
    shell_->openDocument(donationAddress_);
}

void TRxForm::Shop1Click()
{
    shell_->openDocument(shopAddress_);
}

}  // namespace veltrin
