#pragma once
// Watches what the station tells its face: stands in for the face's
// observer, writes down each call and passes it on, so the window still shows
// everything. The face's observer is put back when the spy goes, unless the
// face has left the station already.
#include <string>
#include <vector>

#include "app/station.h"

namespace veltrin::testing {

class ObserverSpy : public StationObserver {
public:
    explicit ObserverSpy(Station& station) : station_(station), face_(station.ports().observer())
    {
        station_.ports().setObserver(this);
    }
    ~ObserverSpy() override
    {
        if (&station_.ports().observer() == this)
            station_.ports().setObserver(&face_);
    }
    ObserverSpy(const ObserverSpy&) = delete;
    ObserverSpy& operator=(const ObserverSpy&) = delete;

    // The calls so far, e.g. "tuneTo 1700" (text and status reports only
    // counted, they come too often to list).
    std::vector<std::string> calls;
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    void settingsLoaded() override { note("settingsLoaded"); face_.settingsLoaded(); }
    void buildMessageTree() override { note("buildMessageTree"); face_.buildMessageTree(); }
    void selectTodaysMessages() override { note("selectTodaysMessages"); face_.selectTodaysMessages(); }
    void buildPalette() override { note("buildPalette"); face_.buildPalette(); }
    void tuneTo(int hz) override { note("tuneTo " + std::to_string(hz)); face_.tuneTo(hz); }
    void setZoom(int zoom) override { note("setZoom " + std::to_string(zoom)); face_.setZoom(zoom); }
    void rxTextChanged(const RxTextChange& change) override { face_.rxTextChanged(change); }
    void gpsTextChanged(const std::string& text) override { face_.gpsTextChanged(text); }
    bool spectrumReady() override { return face_.spectrumReady(); }
    void positionBeaconSent() override { note("positionBeaconSent"); face_.positionBeaconSent(); }
    void statusBeaconSent() override { note("statusBeaconSent"); face_.statusBeaconSent(); }
    void captureFileChanged() override { note("captureFileChanged"); face_.captureFileChanged(); }
    void processPendingMessages() override { face_.processPendingMessages(); }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }

    Station& station_;
    StationObserver& face_;
};

}  // namespace veltrin::testing
