// The window as the station's observer: what the station reports lands on
// the controls. The display and the browser come and go with the window, so
// each report checks that its part is there.
#include <QCoreApplication>
#include <QPlainTextEdit>

#include "app/rx_display_qt.h"
#include "app/rx_form.h"
#include "app/rx_memo_widget.h"
#include "app/wave_menu_qt.h"
#include "browser/message_browser.h"
#include "display/display_core.h"
#include "platform/platform_qt.h"

namespace veltrin {

// The menus, geometry and font follow the settings as soon as the first
// activation has loaded them.
void TRxForm::settingsLoaded()
{
    SetZoom(settings_.zoom);
    SetWaterfallGain(settings_.waterfallGain);
    applyWindowSettings();
}

void TRxForm::buildMessageTree()
{
    if (browser_)
        browser_->buildMessageTree();
}

void TRxForm::selectTodaysMessages()
{
    if (browser_)
        browser_->selectTodaysMessages();
}

void TRxForm::buildPalette()
{
    if (display_)
        display_->core().BuildPalette();
}

void TRxForm::tuneTo(int hz)
{
    if (display_)
        display_->tuneTo(hz);
}

void TRxForm::setZoom(int zoom)
{
    SetZoom(zoom);
}

void TRxForm::rxTextChanged(const RxTextChange& change)
{
    RxMemo->applyChange(change);
}

void TRxForm::gpsTextChanged(const std::string& text)
{
    const QString shown = toQt(text);
    if (GpsMemo->toPlainText() != shown)
        GpsMemo->setPlainText(shown);
}

bool TRxForm::spectrumReady()
{
    if (!display_)
        return false;
    display_->core().OnSpectrumReady();
    return true;
}

void TRxForm::captureFileChanged()
{
    if (waveMenu_)
        waveMenu_->captureFileChanged();
}

void TRxForm::processPendingMessages()
{
    QCoreApplication::processEvents();
}

}  // namespace veltrin
