#pragma once
// The station's status page: the HTTP server (`--http [ADDRESS:]PORT`,
// section [Http]) with the page and its API (web/web_site.h), fed by the
// event hub and, once a second, by the main thread's view of the station;
// the page's waterfall is drawn here from the speed-1 decoder's spectra.
// Main thread, except what the site does on its own threads.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace veltrin {

class Station;
class WebServer;
class WebSite;

class StationWeb {
public:
    explicit StationWeb(Station& station);
    ~StationWeb();
    StationWeb(const StationWeb&) = delete;
    StationWeb& operator=(const StationWeb&) = delete;

    // After the outlets started: the server listens when --http or
    // [Http] Enabled asks for it. A port that cannot be had is said on
    // standard error; the station goes on without its page.
    void start();
    void tick();
    // WM_SPECTRUM_READY, before the face takes the spectrum.
    void spectrumReady();
    void gpsText(const std::string& status) { gpsStatus_ = status; }
    // Streams end, connection threads are waited for.
    void stop();

    // The port listened on, 0 when none.
    int port() const;

private:
    void publishStatus(std::chrono::steady_clock::time_point now);
    void handOverWaterfall();

    Station& station_;
    std::unique_ptr<WebSite> site_;
    std::unique_ptr<WebServer> server_;
    std::string gpsStatus_;
    std::chrono::steady_clock::time_point startedAt_{};
    std::chrono::steady_clock::time_point nextStatus_{};
    std::chrono::steady_clock::time_point nextPicture_{};
    std::chrono::steady_clock::time_point nextCount_{};
    std::chrono::steady_clock::time_point lastAudible_{};
    std::uint64_t audibleReadings_ = 0;
    long filesToday_ = 0;
    int pictureLines_ = 0;
};

}  // namespace veltrin
