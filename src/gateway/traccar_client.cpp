/*
 * Turns a received GPS report into a Traccar query string, queues it, and sends queued queries to
 * the configured servers over HTTP. reportToTraccar() runs the admission checks and pushes one
 * query per report. sendTraccarQuery() makes up to two attempts at one server and classes the
 * outcome as delivered, unreachable or rejected. Each attempt is reported to an optional listener.
 */
#include "gateway/traccar_client.h"

#include <cstdio>
#include <thread>

#include "config/settings.h"
#include "gateway/air_data_policy.h"
#include "gateway/sock_work.h"
#include "messages/message_record.h"
#include "modem/gps_payload.h"

namespace veltrin {

namespace {

constexpr double kKnotsPerKmh = 0.5399568034557235;
// Altitudes at or below this are treated as unknown and left out of the query.
constexpr int kAltitudeUnknownAtOrBelow = -9000;

std::string getRequest(const TraccarServer& server, const std::string& port, const std::string& query)
{
    // One GET per connection: the query is appended to the server path, and Connection: close ends
    // the exchange after the answer.
    return "GET " + server.path + query + " HTTP/1.0\r\n"
           "Host: " + server.host + ":" + port + "\r\n"
           "Accept-Type: text/plain\r\n"
           "Accept-Encoding: identity\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Connection: close\r\n"
           "Content-Length: 0\r\n\r\n";
}

}  // namespace

std::optional<std::string> traccarQuery(unsigned sender, const GpsReport& report)
{
    const GpsPayload& gps = report.payload;
    // No fix time or a failed position check yields no query. traccarPositionUnsafe() applies the
    // same test, so callers can tell these cases apart from an off-globe position.
    if (gps.fixTime == 0 || !report.positionCheckOk)
        return std::nullopt;
    const double latitude = gps.latitude * kGpsDegreesPerUnit;
    const double longitude = gps.longitude * kGpsDegreesPerUnit;
    if (!positionOnGlobe(latitude, longitude))
        return std::nullopt;
    // For example, sender 42 below the demo range gives the id crvg00042.
    const char* prefix = sender >= kFirstDemoSender ? "crvdemo" : "crvg";
    const unsigned long time = gps.fixTime;

    char query[255];
    std::snprintf(query, sizeof query, "?id=%s%05u&timestamp=%lu&lat=%.6lf&lon=%.6lf", prefix, sender, time,
                  latitude, longitude);
    std::string text = query;
    // A failed motion check leaves only id, timestamp, latitude and longitude, because speed,
    // bearing, altitude and accuracy all come after this return.
    if (!report.motionCheckOk)
        return text;
    // An implausible speed or course leaves out only those two fields.
    if (motionPlausible(gps.speed * 0.1, gps.course * 0.01)) {
        std::snprintf(query, sizeof query, "&speed=%.1lf&bearing=%.1lf", gps.speed * 0.1 * kKnotsPerKmh,
                      gps.course * 0.01);
        text += query;
    }
    if (gps.altitude > kAltitudeUnknownAtOrBelow) {
        std::snprintf(query, sizeof query, "&altitude=%.1lf", static_cast<double>(gps.altitude));
        text += query;
    }
    std::snprintf(query, sizeof query, "&accuracy=%.1lf", gps.accuracy * 0.1);
    return text + query;
}

bool traccarPositionUnsafe(const GpsReport& report)
{
    const GpsPayload& gps = report.payload;
    return gps.fixTime != 0 && report.positionCheckOk &&
           !positionOnGlobe(gps.latitude * kGpsDegreesPerUnit, gps.longitude * kGpsDegreesPerUnit);
}

int TraccarReporter::reportToTraccar(const Settings& settings, const MessageRecord& record)
{
    if (settings.TccGateEnabled0 == 0 && settings.TccGateEnabled1 == 0)
        return kTraccarNoServer;
    const unsigned sender = record.received.header.sender;
    // Counted before any further test, so refused demo reports count too.
    if (sender >= kFirstDemoSender) {
        // Each demo report counts up to kDemoReportsMax; after that, every further demo report is
        // refused.
        if (demoReports_ >= kDemoReportsMax)
            return kTraccarDemoLimit;
        ++demoReports_;
    }
    // The queue check comes before the position check, so a full queue is reported even for a
    // record without a position.
    if (queue_.full())
        return kTraccarQueueFull;
    if (!record.position)
        return kTraccarNoPosition;
    const std::optional<std::string> query = traccarQuery(sender, *record.position);
    if (!query)
        return traccarPositionUnsafe(*record.position) ? kTraccarUnsafePosition : kTraccarNoPosition;
    queue_.push(*query, static_cast<int>(sender));
    return 0;
}

std::string traccarSenderTag(int sender)
{
    char tag[32];
    std::snprintf(tag, sizeof tag, "Traccar crvg%05u", static_cast<unsigned>(sender));
    return tag;
}

TraccarDelivery sendTraccarQuery(const TraccarServer& server, const std::string& query, int sender, SockWork& sock,
                                 const NetLineSink& sink, const ExchangeTiming& timing,
                                 const AttemptListener& attempts, const std::function<bool()>& stopping)
{
    const std::string tag = traccarSenderTag(sender);
    const std::string port = std::to_string(server.port);
    const std::string request = getRequest(server, port, query);
    AttemptResult result;
    // At most two attempts are made, each followed by the pause and reported to the listener. A
    // stop request ends the retries only after a failed attempt.
    for (int attempt = 0; attempt < 2 && !result.ok; ++attempt) {
        result = httpAttempt(sock, server.host, port, request, tag, sink, timing);
        if (attempts)
            attempts({"traccar", server.host + ":" + port, result.ok,
                      result.answered() ? std::optional<int>(result.code) : std::nullopt, result.line, query, sender});
        std::this_thread::sleep_for(timing.pause);
        if (!result.ok && stopping && stopping())
            break;
    }
    if (!result.ok) {
        // No answer, or 5xx from a proxy in front of it: the server may only
        // be away for now. Any other answer refuses this report for good.
        const bool away = !result.answered() || (result.code >= 500 && result.code <= 599);
        return away ? TraccarDelivery::Unreachable : TraccarDelivery::Rejected;
    }
    std::this_thread::sleep_for(timing.pause);
    if (sink)
        sink(">>> http://" + server.host + ":" + port + server.path + query + "\r\n");
    return TraccarDelivery::Delivered;
}

int sendNextTraccarReport(TraccarQueue& queue, SockWork& sock, const GatewaySettings& settings,
                          const NetLineSink& sink, const ExchangeTiming& timing)
{
    std::string query;
    int sender = 0;
    if (!queue.pop(query, sender))
        return 0;
    int accepted = 0;
    // Servers are tried one after another on the same socket, with no listener and no stop check.
    // The popped query is gone whatever the outcome, and the return counts only the servers that
    // delivered.
    for (const TraccarServer& server : settings.traccar) {
        if (server.enabled && sendTraccarQuery(server, query, sender, sock, sink, timing) == TraccarDelivery::Delivered)
            ++accepted;
    }
    return accepted;
}

}  // namespace veltrin
