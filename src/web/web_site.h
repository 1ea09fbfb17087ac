#pragma once
// What the station's HTTP server answers: the page (a fixed list of files,
// none named by the request), the JSON API, the event stream, the
// waterfall picture and the metrics. Thread-safe: the connection threads
// call answer(), the main thread sets the status, the hub feeds the
// history and the streams.
#include <map>
#include <mutex>
#include <string>

#include "outlets/json_text.h"
#include "web/event_stream.h"
#include "web/message_history.h"
#include "web/waterfall_picture.h"
#include "web/web_server.h"

namespace veltrin {

inline constexpr const char* kLeafletDir = "/usr/share/javascript/leaflet";

class WebSite {
public:
    // leafletDir: where Debian installs Leaflet; its two files are read
    // once here (the page falls back to its plain grid without them).
    explicit WebSite(const std::string& leafletDir = kLeafletDir,
                     std::chrono::milliseconds keepAlive = EventStreams::kKeepAlive);

    MessageHistory& history() { return history_; }
    EventStreams& streams() { return streams_; }
    WaterfallPicture& waterfall() { return waterfall_; }

    // The main thread's latest view of the station (see /api/status).
    void setStatus(Json status);
    // It, with each decoder's last message time and the server's figures.
    Json status() const;

    WebReply answer(const WebRequest& request);

private:
    struct StaticFile {
        std::string contentType;
        std::string content;
    };
    WebReply messages(const WebRequest& request) const;

    std::map<std::string, StaticFile> files_;
    MessageHistory history_;
    EventStreams streams_;
    WaterfallPicture waterfall_;
    mutable std::mutex lock_;
    Json status_ = Json::object();
};

}  // namespace veltrin
