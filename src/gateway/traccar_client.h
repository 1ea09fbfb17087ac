#pragma once
// Reports of received GPS positions to up to two Traccar servers: an HTTP
// GET whose query carries device id, fix time and position. The main thread
// builds and queues the query; the network thread sends each queued query to
// every enabled server, with one retry each.
#include <functional>
#include <optional>
#include <string>

#include "gateway/gateway_report.h"
#include "gateway/gateway_settings.h"
#include "gateway/http_answer.h"
#include "gateway/packet_ring.h"
#include "messages/gateway_port.h"

namespace veltrin {

class SockWork;
struct Settings;
struct MessageRecord;
struct GpsReport;

inline constexpr int kTraccarNoServer = -100;
inline constexpr int kTraccarDemoLimit = -101;
inline constexpr int kTraccarQueueFull = -102;
inline constexpr int kTraccarNoPosition = -1;
inline constexpr int kTraccarUnsafePosition = -3;  // a checked position off the globe
inline constexpr unsigned kFirstDemoSender = 65000;
inline constexpr int kDemoReportsMax = 501;  // per run

// The query for the position a GPS message from `sender` carried, or
// nothing when it holds no usable position (fix time 0 or position check
// wrong).
// A damaged motion block only leaves out speed, bearing, altitude, accuracy;
// an implausible speed or course only speed and bearing. A position off the
// globe gives nothing.
std::optional<std::string> traccarQuery(unsigned sender, const GpsReport& report);
// The position passed its check but lies off the globe.
bool traccarPositionUnsafe(const GpsReport& report);

// Main thread: queues the reports; it counts the demo senders' reports.
class TraccarReporter {
public:
    explicit TraccarReporter(TraccarQueue& queue) : queue_(queue) {}

    // 0 queued, -100 no server enabled, -101 demo limit reached, -102 queue
    // full, -1 no usable position, -3 a position off the globe. Only the
    // sender and the position are used: a position is reported whatever the
    // body check says.
    int reportToTraccar(const Settings& settings, const MessageRecord& record);

    int demoReports() const { return demoReports_; }

private:
    TraccarQueue& queue_;
    int demoReports_ = 0;
};

// The sender tag of the Traccar receive-window lines: "Traccar crvg%05u"
// (crvg also for demonstration senders).
std::string traccarSenderTag(int sender);

enum class TraccarDelivery {
    Delivered,
    Rejected,     // answered twice, neither 2xx nor 5xx: it will not take it later either
    Unreachable,  // no answer (or 5xx): worth keeping for a later try
};

// Gateway worker: one query to one server, with one retry; each attempt also
// goes to `attempts`.
// stopping: when it holds after a failed attempt, the retry is left out
// (shutdown; the report stays kept and is said lost with the rest).
TraccarDelivery sendTraccarQuery(const TraccarServer& server, const std::string& query, int sender, SockWork& sock,
                                 const NetLineSink& sink, const ExchangeTiming& timing = {},
                                 const AttemptListener& attempts = {},
                                 const std::function<bool()>& stopping = {});

// Takes the oldest query off the queue and sends it to each enabled server
// (of the settings now). Returns how many servers took it; 0 also when the
// queue was empty.
int sendNextTraccarReport(TraccarQueue& queue, SockWork& sock, const GatewaySettings& settings,
                          const NetLineSink& sink, const ExchangeTiming& timing = {});

}  // namespace veltrin
