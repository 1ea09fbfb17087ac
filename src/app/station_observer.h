#pragma once
// What the station tells the face that runs it (the window, the headless
// station, a test) and the little it asks of it: one named method each,
// called on the main thread. Every default does nothing, so a face overrides
// only what it shows, and the sequences that call them run the same with or
// without a face.
#include <string>

#include "messages/receive_log.h"

namespace veltrin {

class StationObserver {
public:
    virtual ~StationObserver() = default;

    // The first activation, in this order: the settings are loaded (the
    // face applies geometry, font, zoom and gain), the message tree is
    // built, today's messages are selected, the palette is built, the
    // display is tuned (twice: the display centre, then the receive
    // centre) and the zoom is set.
    virtual void settingsLoaded() {}
    virtual void buildMessageTree() {}
    virtual void selectTodaysMessages() {}
    virtual void buildPalette() {}
    virtual void tuneTo(int /*hz*/) {}
    virtual void setZoom(int /*zoom*/) {}

    // While running.
    virtual void rxTextChanged(const RxTextChange& /*change*/) {}
    virtual void gpsTextChanged(const std::string& /*text*/) {}
    // A spectrum is ready. True when the face takes it; otherwise the
    // station drops it so that the decoder can hand over the next one.
    virtual bool spectrumReady() { return false; }
    virtual void positionBeaconSent() {}
    virtual void statusBeaconSent() {}
    // The capture file was opened or closed (the window updates its menu).
    virtual void captureFileChanged() {}
    // The face handles its pending events (shutdown waits, paced file
    // decoding).
    virtual void processPendingMessages() {}
};

}  // namespace veltrin
