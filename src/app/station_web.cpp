/*
 * Runs the station's optional HTTP status page. start() preloads today's stored messages into the
 * site's history and adds the history and the live streams as sinks of the outlets' hub. It then
 * publishes a first status and starts the server, which answers every request through the site.
 * tick() rebuilds the status snapshot every second and hands the waterfall picture over every two
 * seconds; spectrumReady() draws spectrum lines into that picture between hand-overs. Once start()
 * gets past its checks, site_ is set and tick(), spectrumReady() and stop() act on it, even when
 * the server then fails to start.
 */
#include "app/station_web.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/audio_input.h"
#include "app/station.h"
#include "config/version.h"
#include "display/display_core.h"
#include "messages/data_folders.h"
#include "outlets/station_events.h"
#include "platform/clock.h"
#include "platform/cp1251.h"
#include "web/stored_messages.h"
#include "web/web_server.h"
#include "web/web_site.h"

namespace veltrin {

namespace {

// The file count is refreshed inside publishStatus(), so it is checked only as often as a status
// is built.
constexpr auto kStatusPeriod = std::chrono::seconds(1);
constexpr auto kPicturePeriod = std::chrono::seconds(2);
constexpr auto kCountPeriod = std::chrono::seconds(5);

// A lastSuccess of 0 becomes null, otherwise ISO seconds; the last error is converted from CP1251
// to UTF-8.
Json gatewayJson(const char* name, bool on, const std::string& server, const GatewayTally& t)
{
    const std::int64_t last = t.lastSuccess.load();
    return Json{{"name", name},
                {"on", on},
                {"server", jsonSafeText(server)},
                {"attemptsOk", t.attemptsOk.load()},
                {"attemptsFailed", t.attemptsFailed.load()},
                {"lastSuccess", last ? Json(isoUtcSeconds(last)) : Json(nullptr)},
                {"lastError", jsonSafeText(cp1251ToUtf8(t.lastError()))},
                {"queued", t.waiting.load()}};
}

// Counts every entry, subfolders included, in the text, beacon and GPS folders of one day. A
// missing folder or an iteration error ends that folder's count without an error, so a day with no
// folders gives 0.
long countFiles(const std::string& dayFolder)
{
    namespace fs = std::filesystem;
    long n = 0;
    for (const char* sub : {kTextFolder, kBeaconFolder, kGpsFolder}) {
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(dayFolder) / sub, ec), end; !ec && it != end; it.increment(ec))
            ++n;
    }
    return n;
}

}  // namespace

StationWeb::StationWeb(Station& station) : station_(station) {}

StationWeb::~StationWeb()
{
    // Removes the site's sinks from the hub before site_ is destroyed.
    stop();
}

int StationWeb::port() const
{
    // 0 before start, after stop, when the page is off or when the server failed to start.
    return server_ && server_->running() ? server_->port() : 0;
}

void StationWeb::start()
{
    if (site_)
        return;
    const Settings& settings = station_.settings();
    const std::string& over = station_.environment().outlets.http;
    // --http turns the page on even when HttpEnabled is off.
    if (over.empty() && !settings.HttpEnabled)
        return;
    WebServerOptions options;
    options.address = settings.HttpAddress;
    options.port = settings.HttpPort;
    if (!over.empty())
        parseHttpAddress(over, options.address, options.port);  // checked by the command line
    startedAt_ = std::chrono::steady_clock::now();
    // Silence is counted from start until the first status that sees audible readings rise.
    lastAudible_ = startedAt_;

    site_ = std::make_unique<WebSite>();
    const bool utc = settings.useUtc != 0;
    // Today's folder follows useUtc, and the history is filled before it is added as a sink.
    site_->history().preload(readStoredMessages(dayFolderPath(currentCalendarTime(utc)), utc));
    station_.outlets().hub().addSink(&site_->history());
    station_.outlets().hub().addSink(&site_->streams());
    // nextStatus_ is still at its zero default, so the first tick publishes again at once.
    publishStatus(startedAt_);

    // The handler holds a raw site pointer; stop() resets the server before the site, so it never
    // outlives what it points at.
    server_ = std::make_unique<WebServer>(options, [site = site_.get()](const WebRequest& r) { return site->answer(r); });
    const std::string error = server_->start();
    // On failure the site and its sinks stay; port() reports 0 because the server is not running.
    if (!error.empty()) {
        std::fprintf(stderr, "veltrin: http: %s; the status page is off\n", error.c_str());
        return;
    }
    const bool v6 = options.address.find(':') != std::string::npos;
    std::fprintf(stderr, "veltrin: status page on http://%s%s%s:%d/\n", v6 ? "[" : "", options.address.c_str(),
                 v6 ? "]" : "", server_->port());
    if (!isLoopbackAddress(options.address))
        std::fprintf(stderr,
                     "veltrin: warning: the status page listens on %s: anyone who can reach port %d sees the "
                     "station's traffic\n",
                     options.address.c_str(), server_->port());
}

void StationWeb::stop()
{
    if (!site_)
        return;
    // The sinks are removed before the streams close, so no event is published into the site while
    // it is being closed and destroyed.
    station_.outlets().hub().removeSink(&site_->streams());
    station_.outlets().hub().removeSink(&site_->history());
    site_->streams().closeAll();
    if (server_)
        server_->stop();
    server_.reset();
    site_.reset();
}

void StationWeb::tick()
{
    if (!site_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Deadlines count from now, as in the outlets, so a late tick does not cause a burst.
    if (now >= nextStatus_) {
        nextStatus_ = now + kStatusPeriod;
        publishStatus(now);
    }
    if (now >= nextPicture_) {
        nextPicture_ = now + kPicturePeriod;
        handOverWaterfall();
    }
}

void StationWeb::spectrumReady()
{
    const DecoderShared& shared = station_.decoderShared();
    // Skips when there is no page, no spectrum pending, or fast decoding is on.
    if (!site_ || shared.spectrumPending == 0 || station_.state().fastDecoding)
        return;
    const Settings& s = station_.settings();
    // Built exactly as in handOverWaterfall(), so the lines and the band marks share one geometry.
    const DisplayGeometry geometry =
        DisplayGeometry::of(WaterfallPicture::kWidth, s.displayCentre, validZoom(s.zoom));
    site_->waterfall().drawLine(geometry, shared, validWaterfallGain(s.waterfallGain));
}

void StationWeb::handOverWaterfall()
{
    WaterfallPicture& picture = site_->waterfall();
    // pictureLines_ holds the line count last handed over; when it is unchanged, no new picture
    // goes out.
    if (picture.linesDrawn() == pictureLines_)
        return;
    pictureLines_ = picture.linesDrawn();
    const Settings& s = station_.settings();
    const DisplayGeometry geometry =
        DisplayGeometry::of(WaterfallPicture::kWidth, s.displayCentre, validZoom(s.zoom));
    // The tuned band, as the window marks it: the edges of speeds 1 and 4.
    std::vector<PictureMark> marks;
    // Decoders 0 and 1 add two marks each when initialised, giving 0, 2 or 4 marks.
    for (int i = 0; i < 2; ++i) {
        const TIfsk16Decoder& d = station_.receiveChain().decoder(i);
        if (d.initialised()) {
            marks.push_back({d.bandLo(), kBandMarkerColour});
            marks.push_back({d.bandHi(), kBandMarkerColour});
        }
    }
    picture.handOver(geometry, marks);
}

void StationWeb::publishStatus(std::chrono::steady_clock::time_point now)
{
    const Settings& settings = station_.settings();
    AudioInput& audio = station_.audioInput();
    const bool utc = settings.useUtc != 0;
    const std::string today = dayFolderPath(currentCalendarTime(utc));
    // Between refreshes filesToday_ keeps its old count; after a date change the new day's folder
    // is counted within 5 s.
    if (now >= nextCount_) {
        nextCount_ = now + kCountPeriod;
        filesToday_ = countFiles(today);
    }

    Json status = Json::object();
    std::error_code ec;
    status["station"] = Json{
        {"version", kVeltrinVersion},
        {"call", jsonSafeText(settings.AprsCall)},
        {"workdir", jsonSafeText(std::filesystem::current_path(ec).string())},
        {"uptime", std::chrono::duration_cast<std::chrono::seconds>(now - startedAt_).count()},
        {"decoding", settings.enhancedDecoder ? "enhanced" : "standard"},
        {"time", isoUtcSeconds(clockNow())}};

    const std::uint64_t audible = station_.sampleChain().audibleReadings();
    // Any change in the audible count since the last status moves lastAudible_, so silence and
    // level are measured in whole status periods.
    if (audible != audibleReadings_) {
        audibleReadings_ = audible;
        lastAudible_ = now;
    }
    const std::string failure = audio.failure();
    // A failure wins over an end, and an end over silence, so a finished file with no sound
    // reports "ended".
    const char* state = !failure.empty() ? "failed"
                        : audio.finished() ? "ended"
                        : now - lastAudible_ >= AudioWatch::kSilenceLimit ? "silent"
                                                                           : "running";
    const std::string source = station_.audioSourceText();
    status["audio"] = Json{{"source", jsonSafeText(source.empty() ? "sound card" : source)},
                           {"state", state},
                           {"failure", jsonSafeText(cp1251ToUtf8(failure))},
                           {"level", now - lastAudible_ < std::chrono::seconds(5) ? "sound" : "quiet"},
                           {"seconds", std::round(station_.sampleChain().audioSeconds())},
                           {"drops", audio.droppedDatagrams()},
                           {"overruns", audio.overruns()},
                           {"backlog", station_.receiveChain().fifo().bufferCount()}};

    const DecoderShared& shared = station_.decoderShared();
    Json decoders = Json::array();
    // Each decoder's speed is used as its mask bit, and the message mask wins over the signal
    // mask.
    for (int i = 0; i < 4; ++i) {
        const TIfsk16Decoder& d = station_.receiveChain().decoder(i);
        const int bit = d.speed();
        const char* channel = (shared.StatusMasks[kMaskMessage] & bit) ? "message"
                              : (shared.StatusMasks[kMaskSignal] & bit) ? "signal"
                                                                         : "idle";
        decoders.push_back(Json{{"speed", d.speed()}, {"enabled", d.initialised()}, {"channel", channel}});
    }
    status["decoders"] = std::move(decoders);

    const GatewayCounts& counts = station_.gateways().counts();
    auto server = [](const std::string& host, int port) { return host + ":" + std::to_string(port); };
    status["gateways"] = Json::array(
        {gatewayJson("aprs-is", settings.VeltrinEnabled != 0, settings.AprsServer, counts.aprs),
         gatewayJson("traccar1", settings.TccGateEnabled0 != 0, server(settings.TccServer0, settings.TccPort0),
                     counts.traccar[0]),
         gatewayJson("traccar2", settings.TccGateEnabled1 != 0, server(settings.TccServer1, settings.TccPort1),
                     counts.traccar[1])});
    // gpsStatus_ holds the last text gpsText() gave, empty until the first.
    status["gps"] = gpsEventJson(gpsStatus_, station_.gateways().ownFix());
    status["storage"] = Json{{"today", jsonSafeText(today)}, {"filesToday", filesToday_}};
    // The whole snapshot replaces the previous one each time.
    site_->setStatus(std::move(status));
}

}  // namespace veltrin
