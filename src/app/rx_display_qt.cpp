/*
 * Builds the Qt-free SpectrumDisplay from the station's settings, state, decoder data and status
 * panels, with this object as its DisplayPort and a lambda that reports the receive FIFO's buffer
 * count. It then routes the waterfall's and the scale's painting and mouse input to the core. The
 * core calls back through the DisplayPort overrides for widget sizes, repaints, the
 * centre-frequency menu check and lamp pictures. The destructor undoes each hook the constructor
 * set, so nothing keeps pointing at the core after it is freed.
 */
#include "app/rx_display_qt.h"

#include <QAction>
#include <QLabel>

#include "app/rx_form.h"
#include "app/status_bar_widget.h"
#include "display/display_core.h"
#include "display/lamp_images_qt.h"
#include "display/lamps.h"
#include "display/scale_widget.h"
#include "display/waterfall_widget.h"

namespace veltrin {

RxDisplay::RxDisplay(TRxForm& form) : form_(form)
{
    Station& station = form.station();
    ReceiveChain& chain = station.receiveChain();
    core_ = std::make_unique<SpectrumDisplay>(station.settings(), station.state(), station.decoderShared(),
                                              chain.decoderPointers(), form.statusPanels(), *this,
                                              [&chain] { return chain.fifo().bufferCount(); });
    SpectrumDisplay& core = *core_;
    form.FFTBox->setDisplay(&core);
    form.ScaleImage->setDisplay(&core);
    // Both widgets get the same pair of handlers, so a press or drag on the scale tunes exactly as
    // one on the waterfall does.
    auto down = [&core](int x, bool ctrl, bool left) { core.FFTBoxMouseDown(x, ctrl, left); };
    auto move = [&core](int x, bool ctrl, bool left) { core.FFTBoxMouseMove(x, ctrl, left); };
    form.FFTBox->setMouseHandlers(nullptr, down, move);
    form.ScaleImage->setMouseHandlers(form.FFTBox, down, move);

    // The lambda captures the core by reference, which is why the destructor clears the updater
    // first.
    station.sampleChain().setLampUpdater([&core] { core.UpdateLamps(); });

    // The pictures the lamps have before the first update.
    showLamp(Lamp::Sync, kLampNoSignal);
    showLamp(Lamp::Rx, kLampNoMessage);
    showLamp(Lamp::RxBusy, kLampQuiet);
}

RxDisplay::~RxDisplay()
{
    form_.station().sampleChain().setLampUpdater({});
    form_.FFTBox->setDisplay(nullptr);
    form_.FFTBox->setMouseHandlers(nullptr, {}, {});
    form_.ScaleImage->setDisplay(nullptr);
    form_.ScaleImage->setMouseHandlers(nullptr, {}, {});
}

void RxDisplay::tuneTo(int hz)
{
    core_->TuneTo(hz);
    if (core_->linesDrawn() == 0)
        core_->DrawScale();
}

int RxDisplay::waterfallWidth() const { return form_.FFTBox->width(); }
int RxDisplay::waterfallHeight() const { return form_.FFTBox->height(); }
int RxDisplay::scaleWidth() const { return form_.ScalePanel->width(); }
void RxDisplay::waterfallChanged() { form_.FFTBox->update(); }
void RxDisplay::scaleChanged() { form_.ScaleImage->update(); }

void RxDisplay::checkCentreItem(int hz)
{
    // The menu item is found by objectName, e.g. 1500 looks up CF_1500; a frequency with no such
    // item is ignored.
    if (QAction* item = form_.action(QStringLiteral("CF_%1").arg(hz)))
        item->setChecked(true);
}

void RxDisplay::showLamp(Lamp lamp, int index)
{
    // Any lamp other than Sync and Rx falls to ImageRxBusy.
    QLabel* label = lamp == Lamp::Sync ? form_.ImageSync : lamp == Lamp::Rx ? form_.ImageRx : form_.ImageRxBusy;
    label->setPixmap(lampImage(lamp, index));
    label->setToolTip(lampToolTip(lamp, index));
}

}  // namespace veltrin
