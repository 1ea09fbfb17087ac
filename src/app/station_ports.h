#pragma once
// How the station reaches the face that runs it (the window or the
// headless station): status panels, message boxes, posting a window
// message, the level meter, the 100 ms timer and the observer. The station's
// parts hold the relay below from the start; a face attaches its own ports
// before the start-up runs. Unattached ports drop what they get (message
// boxes go to standard error).
#include <atomic>
#include <string>

#include "app/station_observer.h"
#include "audio/sample_chain.h"
#include "platform/ui_ports.h"
#include "platform/window_messages.h"

namespace veltrin {

// Timer1: ticks every 100 ms on the main thread while enabled.
class TimerPort {
public:
    virtual ~TimerPort() = default;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
};

struct StationPorts {
    StatusPanels* panels = nullptr;
    MessageBoxes* boxes = nullptr;
    WindowMessagePoster* poster = nullptr;  // must accept posts from any thread
    LevelMeterPort* levelMeter = nullptr;
    TimerPort* timer = nullptr;
    StationObserver* observer = nullptr;
};

class StationPortRelay : public StatusPanels,
                         public MessageBoxes,
                         public WindowMessagePoster,
                         public LevelMeterPort,
                         public TimerPort {
public:
    void attach(const StationPorts& ports);
    // After this, posts from worker threads are dropped (the face is gone).
    void detachPoster() { poster_.store(nullptr, std::memory_order_release); }

    void setPanelText(int index, const std::string& text) override;
    void showMessage(const std::string& text, const std::string& caption) override;
    void postWindowMessage(unsigned message, WParam wParam) override;
    void showLevel(int light, int dark, const std::string& text, bool red) override;
    void startTimer() override;
    void stopTimer() override;
    // The attached face's observer, or one that does nothing.
    StationObserver& observer() { return ports_.observer ? *ports_.observer : silent_; }
    // Another observer in place of the attached one (a test that watches
    // the face's calls); nullptr: none.
    void setObserver(StationObserver* observer) { ports_.observer = observer; }

private:
    StationPorts ports_;
    StderrMessageBoxes stderrBoxes_;
    StationObserver silent_;
    std::atomic<WindowMessagePoster*> poster_{nullptr};
};

}  // namespace veltrin
