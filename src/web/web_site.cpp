/*
 * Decides what each request path gets. The constructor builds a fixed table of files once. A fixed
 * set of API paths is then served from the message history, the event streams, the waterfall
 * picture and a status object that the main thread replaces through setStatus. status() copies
 * that object under lock_ and adds each decoder's last message time and the stream counts;
 * /api/status and /metrics both build from it. Any other path gets 404.
 */
#include "web/web_site.h"

#include <fstream>
#include <sstream>

#include "web/metrics_text.h"
#include "web/page_files.h"

namespace veltrin {

namespace {

// Picks the type by file suffix alone; any other suffix is sent as octet-stream.
std::string contentTypeOf(const std::string& path)
{
    auto endsWith = [&](const char* tail) {
        const std::string t = tail;
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    if (endsWith(".html"))
        return "text/html; charset=utf-8";
    if (endsWith(".js"))
        return "text/javascript; charset=utf-8";
    if (endsWith(".css"))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

// Keeps WebReply's default status 200 and JSON content type; no-store stops clients from reusing
// an old answer.
WebReply jsonReply(const Json& value)
{
    WebReply r;
    r.body = jsonLine(value);
    r.body += "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// A whole non-negative number, or false.
bool readCount(const std::string& text, std::uint64_t& value)
{
    // At most nineteen digits keeps stoull in range: the largest such number, 9999999999999999999,
    // is below 2^64 ≈ 1.8e19. Signs, spaces and empty text are refused.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

}  // namespace

WebSite::WebSite(const std::string& leafletDir, std::chrono::milliseconds keepAlive) : streams_(keepAlive)
{
    for (const PageFile& f : embeddedPageFiles())
        files_[f.path] = {contentTypeOf(f.path), std::string(f.content)};
    // "/" serves a copy of the index entry.
    files_["/"] = files_["/index.html"];
    for (const char* name : {"leaflet.js", "leaflet.css"}) {
        std::ifstream in(leafletDir + "/" + name, std::ios::binary);
        // A Leaflet file that cannot be opened is skipped, so its path falls through to 404.
        if (!in)
            continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files_[std::string("/leaflet/") + name] = {contentTypeOf(name), bytes.str()};
    }
}

void WebSite::setStatus(Json status)
{
    std::lock_guard<std::mutex> hold(lock_);
    status_ = std::move(status);
}

Json WebSite::status() const
{
    Json s;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The lock covers only the copy, so the history and stream queries below run without
        // holding it.
        s = status_;
    }
    const MessageHistory::Counts counts = history_.counts();
    if (s.contains("decoders") && s["decoders"].is_array()) {
        for (Json& d : s["decoders"]) {
            // Decoders are matched by their "speed" dumped as JSON text, so a speed of 1000 looks
            // up "1000" and a decoder without a speed looks up "0". No match gives null.
            const auto last = counts.lastBySpeed.find(d.value("speed", Json(0)).dump());
            d["lastMessage"] = last == counts.lastBySpeed.end() ? Json(nullptr) : Json(last->second);
        }
    }
    s["http"] = Json{{"eventClients", streams_.clientCount()}, {"droppedClients", streams_.droppedClients()}};
    return s;
}

WebReply WebSite::messages(const WebRequest& request) const
{
    std::uint64_t since = 0;
    std::uint64_t limit = MessageHistory::kKept;
    const auto s = request.query.find("since");
    const auto l = request.query.find("limit");
    if ((s != request.query.end() && !readCount(s->second, since)) ||
        (l != request.query.end() && !readCount(l->second, limit)))
        return plainReply(400, "since and limit are whole numbers.\n");
    // A limit above 100000 is cut to 100000.
    return jsonReply(history_.messagesSince(since, static_cast<std::size_t>(std::min<std::uint64_t>(limit, 100000))));
}

WebReply WebSite::answer(const WebRequest& request)
{
    const std::string& path = request.path;
    // Static files are looked up before any API path.
    if (const auto f = files_.find(path); f != files_.end()) {
        WebReply r;
        r.contentType = f->second.contentType;
        r.body = f->second.content;
        r.headers.emplace_back("Cache-Control", "no-cache");
        return r;
    }
    if (path == "/api/status")
        return jsonReply(status());
    if (path == "/api/messages")
        return messages(request);
    if (path == "/api/positions") {
        WebReply r = jsonReply(history_.positions());
        r.contentType = "application/geo+json; charset=utf-8";
        return r;
    }
    if (path == "/api/events") {
        WebReply r;
        r.stream = streams_.open();
        // open() gives null when the streams take no new client, and that becomes a 503.
        if (!r.stream)
            return plainReply(503, "The station is stopping.\n");
        r.contentType = "text/event-stream; charset=utf-8";
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    }
    if (path == "/api/waterfall.png") {
        WebReply r;
        r.contentType = "image/png";
        r.body = waterfall_.png();
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    }
    if (path == "/metrics") {
        WebReply r;
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = metricsText(status(), history_.counts());
        return r;
    }
    return plainReply(404, "Nothing here.\n");
}

}  // namespace veltrin
