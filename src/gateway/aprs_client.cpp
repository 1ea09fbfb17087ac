/*
 * Submits APRS-IS packets over HTTP. A packet is cut to its first line and put behind a login line
 * in a POST body. That body is tried on the three configured servers in order until one takes it,
 * and each attempt is reported to the optional listener. submitNextAprsPacket pops before
 * submitting, so the packet is gone whatever the outcome.
 */
#include "gateway/aprs_client.h"

#include <cstdio>
#include <thread>

#include "gateway/sock_work.h"

namespace veltrin {

namespace {

std::string postRequest(const std::string& body)
{
    // HTTP/1.0 with an explicit Content-Length; the body follows the blank line unchanged.
    return "POST / HTTP/1.0\r\n"
           "Accept-Type: text/plain\r\n"
           "Accept-Encoding: identity\r\n"
           "Content-Type: application/octet-stream\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

std::string aprsStationTag(int station)
{
    char tag[16];
    // Five digits, zero-padded: station 42 gives "CRVG00042".
    std::snprintf(tag, sizeof tag, "CRVG%05u", static_cast<unsigned>(station));
    return tag;
}

// Whatever follows a line break would reach APRS-IS as a further packet under
// this gate's login, so it is not sent.
std::string aprsOneLine(const std::string& packet)
{
    // With no line break, find_first_of gives npos and substr keeps the whole packet.
    return packet.substr(0, packet.find_first_of("\r\n"));
}

bool enqueueAprsPacket(AprsQueue& queue, const std::string& text, int station)
{
    return queue.push(text, station);
}

std::string aprsSubmissionBody(const std::string& call, int passcode, const std::string& packet)
{
    char body[kAprsBodyMax + 1];
    // snprintf cuts the whole body at kAprsBodyMax characters, so an over-long packet loses its
    // tail instead of overflowing the buffer.
    std::snprintf(body, sizeof body, "user %s pass %d vers CorvaneToVeltrin 1.01 \r\n%s\r\n", call.c_str(), passcode,
                  packet.c_str());
    return body;
}

AprsRound submitAprsPacket(const std::string& packetText, int station, SockWork& sock, const GatewaySettings& settings,
                           const NetLineSink& sink, const ExchangeTiming& timing, const AttemptListener& attempts)
{
    const std::string packet = aprsOneLine(packetText);
    const std::string request = postRequest(aprsSubmissionBody(settings.AprsCall, settings.AprsPassword, packet));
    const std::string tag = aprsStationTag(station);
    // Set when any server refused the login, even if a later one failed differently; this picks
    // LoginRefused over NoServer.
    bool refused = false;
    for (const std::string* server : {&settings.AprsServer, &settings.AprsServer2, &settings.AprsServer3}) {
        const AttemptResult result = httpAttempt(sock, *server, settings.aprsPort, request, tag, sink, timing);
        if (attempts)
            attempts({"aprs-is", *server, result.ok,
                      result.answered() ? std::optional<int>(result.code) : std::nullopt, result.line, packet,
                      station});
        refused = refused || result.loginRefused;
        // A pause follows every attempt, and a taken packet waits one more before its echo line.
        std::this_thread::sleep_for(timing.pause);
        if (result.ok) {
            std::this_thread::sleep_for(timing.pause);
            if (sink)
                sink(">>> " + packet + "\r\n");
            return AprsRound::Submitted;
        }
    }
    return refused ? AprsRound::LoginRefused : AprsRound::NoServer;
}

bool submitNextAprsPacket(AprsQueue& queue, SockWork& sock, const GatewaySettings& settings, const NetLineSink& sink,
                          const ExchangeTiming& timing)
{
    std::string packet;
    int station = 0;
    if (!queue.pop(packet, station))
        return false;
    return submitAprsPacket(packet, station, sock, settings, sink, timing) == AprsRound::Submitted;
}

}  // namespace veltrin
