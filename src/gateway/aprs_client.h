#pragma once
// The APRS-IS gate: submit-only, one HTTP POST per packet to port 8080 of
// the first of three servers that takes it; no connection is kept between
// packets. Every attempt leaves one receive-window line, a submitted packet
// one more.
#include <string>

#include "gateway/gateway_report.h"
#include "gateway/gateway_settings.h"
#include "gateway/http_answer.h"
#include "gateway/packet_ring.h"

namespace veltrin {

class SockWork;

inline constexpr int kAprsBodyMax = 510;

// Main thread (the packet builders). False, nothing queued, when 14 wait.
bool enqueueAprsPacket(AprsQueue& queue, const std::string& text, int station);

// The submission body: login line (ending in a blank) and packet line, cut
// to 510 characters.
std::string aprsSubmissionBody(const std::string& call, int passcode, const std::string& packet);

// How one round over the three servers ended.
enum class AprsRound {
    Submitted,     // a server took the packet
    NoServer,      // every server failed
    LoginRefused,  // every server failed, and one refused the login
};

// Gateway worker: submits the packet to AprsServer, AprsServer2, AprsServer3
// in turn until one answers 2xx; each attempt also goes to `attempts`.
AprsRound submitAprsPacket(const std::string& packet, int station, SockWork& sock, const GatewaySettings& settings,
                           const NetLineSink& sink, const ExchangeTiming& timing = {},
                           const AttemptListener& attempts = {});

// Takes the oldest packet off the queue and submits it as above. The packet
// is gone from the queue whatever happens. True when a server took it; false
// also when the queue was empty.
bool submitNextAprsPacket(AprsQueue& queue, SockWork& sock, const GatewaySettings& settings, const NetLineSink& sink,
                          const ExchangeTiming& timing = {});

// The station tag of the receive-window lines: "CRVG%05u".
std::string aprsStationTag(int station);
// A packet is one line: what follows a line break is not sent.
std::string aprsOneLine(const std::string& packet);

}  // namespace veltrin
