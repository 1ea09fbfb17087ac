/*
 * Drives the WAV items of the main window: the constructor wires four named actions and the FastD.
 * button to click handlers, and each handler reads and writes the shared AppState through the
 * form. Decoding from a file runs inside DecodeFromFile1Click on this thread, pumping events
 * through its hooks so that Stop and FastD. clicks still reach the state while decodeWaveFile
 * loops; finishDecoding then restores the items. The capture items are set only in
 * captureFileChanged, which follows the station's opening or closing of the file. The busy flags
 * stop a handler from re-entering while events are pumped during a dialog or a decode.
 */
#include "app/wave_menu_qt.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QProgressBar>
#include <QToolButton>

#include "app/process_objects.h"
#include "app/rx_form.h"
#include "app/status_bar_widget.h"
#include "audio/file_decoding.h"
#include "audio/sample_chain.h"
#include "platform/platform_qt.h"

namespace veltrin {

namespace {


}  // namespace

WaveMenu::WaveMenu(TRxForm& form) : form_(form)
{
    // An action the form does not have is skipped silently, so its handler stays unconnected
    // instead of failing.
    auto connectItem = [this](const char* name, void (WaveMenu::*handler)()) {
        if (QAction* item = form_.action(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, &form_, [this, handler] { (this->*handler)(); });
    };
    connectItem("DecodeFromFile1", &WaveMenu::DecodeFromFile1Click);
    connectItem("StopDecodingFromFile1", &WaveMenu::StopDecodingFromFile1Click);
    connectItem("OpenWaveCaptureFile1", &WaveMenu::OpenWaveCaptureFile1Click);
    connectItem("CloseWaveCaptureFile1", &WaveMenu::CloseWaveCaptureFile1Click);
    QObject::connect(form_.FastDecodingButton, &QToolButton::clicked, &form_,
                     [this] { FastDecodingButtonClick(); });
}

void WaveMenu::captureFileChanged()
{
    // Open and Close are kept opposite: with the file open only Close is enabled, otherwise only
    // Open.
    const bool open = form_.state().captureFileOpen;
    setItemEnabled("OpenWaveCaptureFile1", !open);
    setItemEnabled("CloseWaveCaptureFile1", open);
    emit form_.waveStateChanged();
}

void WaveMenu::setItemEnabled(const char* name, bool enabled)
{
    if (QAction* item = form_.action(QString::fromLatin1(name)))
        item->setEnabled(enabled);
}

std::string WaveMenu::askDecodeFile()
{
    // An installed chooser replaces the dialog completely, even when headless.
    if (chooseDecodeFile_)
        return chooseDecodeFile_();
    // With no dialog to show, the answer is the same as a cancel.
    if (isHeadless())
        return {};
    const QString name = QFileDialog::getOpenFileName(&form_, QStringLiteral("Select File"), QStringLiteral("."),
                                                      QStringLiteral("Wave Files (*.wav);;All Files (*)"));
    return name.toStdString();  // a file name is passed on as the system spells it
}

std::string WaveMenu::askCaptureFile()
{
    if (chooseCaptureFile_)
        return chooseCaptureFile_();
    if (isHeadless())
        return {};
    QFileDialog dialog(&form_, QStringLiteral("Open wave capture file"), QStringLiteral("."),
                       QStringLiteral("Wave files (*.wav);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    // The save-mode dialog keeps its question before an existing file is picked and overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A rejected dialog and an empty selection both come back as an empty name, which callers
    // treat as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void WaveMenu::DecodeFromFile1Click()
{
    AppState& state = form_.state();
    // Shutdown processes messages while it waits for the threads: a file
    // dialog opened then would hold the whole shutdown up.
    if (state.decodingFromFile || decodeBusy_ || state.shuttingDown)
        return;
    // Set before the dialog because both the dialog and the decode pump events; a second click
    // arriving then returns at the check above.
    decodeBusy_ = true;
    setItemEnabled("DecodeFromFile1", false);
    setItemEnabled("StopDecodingFromFile1", true);
    state.fastDecoding = false;
    state.stopFileDecoding = false;

    const std::string file = askDecodeFile();
    // A cancel goes through finishDecoding as a finished run, so the item states set just above
    // are restored.
    if (file.empty()) {
        finishDecoding(FileDecodeResult::Finished);
        return;
    }

    FileDecodeHooks hooks;
    hooks.boxes = &form_.messageBoxes();
    hooks.started = [this] {
        form_.FastDecodingButton->setChecked(false);
        form_.FastDecodingButton->setEnabled(true);
        form_.FileProgressBar->setValue(0);
        form_.FileProgressBar->setVisible(true);
        emit form_.waveStateChanged();
    };
    // Lets Stop and FastD. clicks change the state while decodeWaveFile is still running on this
    // thread.
    hooks.processPendingMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    hooks.progress = [this](const FileDecodeProgress& p) {
        // The fraction is scaled to thousandths and rounded to nearest: 0.4567 gives 457.
        form_.FileProgressBar->setValue(static_cast<int>(p.fraction * 1000.0 + 0.5));
    };
    hooks.fifo = &form_.station().receiveChain().fifo();
    hooks.poster = &form_.poster();
    const FileDecodeResult result =
        decodeWaveFile(file, *form_.objects().waveRead, form_.sampleChain(), state, hooks);
    finishDecoding(result);
}

void WaveMenu::finishDecoding(FileDecodeResult result)
{
    AppState& state = form_.state();
    setItemEnabled("DecodeFromFile1", true);
    setItemEnabled("StopDecodingFromFile1", false);
    // For a file that could not be opened or whose format or rate is not taken, the fast-decoding
    // state and button are left as they are; every other result clears them.
    const bool refused = result == FileDecodeResult::OpenError ||
                         result == FileDecodeResult::UnsupportedFormat ||
                         result == FileDecodeResult::UnsupportedRate;
    if (!refused) {
        state.fastDecoding = false;
        state.stopFileDecoding = false;
        form_.FastDecodingButton->setChecked(false);
        form_.FastDecodingButton->setEnabled(false);
    }
    form_.FileProgressBar->setVisible(false);
    state.displayHoldTicks = 0;
    decodeBusy_ = false;
    emit form_.waveStateChanged();
}

void WaveMenu::StopDecodingFromFile1Click()
{
    // Only raises the flag; the decode loop reads it, and finishDecoding restores the items when
    // the loop returns.
    form_.state().stopFileDecoding = true;
}

void WaveMenu::FastDecodingButtonClick()
{
    AppState& state = form_.state();
    // The button's checked state is set from the flag, so the two cannot drift apart.
    state.fastDecoding = !state.fastDecoding;
    form_.FastDecodingButton->setChecked(state.fastDecoding);
}

void WaveMenu::OpenWaveCaptureFile1Click()
{
    AppState& state = form_.state();
    // Held at 40 while the dialog is up and cleared to 0 once it has closed, whatever was chosen.
    state.displayHoldTicks = 40;
    if (openBusy_ || state.shuttingDown)
        return;
    openBusy_ = true;
    const std::string file = askCaptureFile();
    if (!file.empty()) {
        setItemEnabled("OpenWaveCaptureFile1", false);
        form_.station().openCaptureFile(file);  // the items follow through captureFileChanged
    }
    state.displayHoldTicks = 0;
    openBusy_ = false;
    // When a file was chosen captureFileChanged sends waveStateChanged; on a cancel nothing else
    // would, so it is sent here.
    if (file.empty())
        emit form_.waveStateChanged();
}

void WaveMenu::CloseWaveCaptureFile1Click()
{
    // Guards against a second close while the first is still in the station's call.
    if (closeBusy_)
        return;
    closeBusy_ = true;
    form_.state().displayHoldTicks = 0;
    form_.station().closeCaptureFile();  // the items follow through captureFileChanged
    closeBusy_ = false;
}

}  // namespace veltrin
