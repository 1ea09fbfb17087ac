/*
 * Runs the APRS-IS worker one packet at a time. turn pops a packet and drops it if the same source
 * and information field went out within the repeat window. While a refused login waits for its
 * next try, it drops and counts the packet instead. Otherwise it submits, and submit turns the
 * round's outcome into tallies, the repeat map and the refused state. idle and dropLeftovers let
 * the owner drain the queue and shut down.
 */
#include "gateway/aprs_gate.h"

#include <utility>


namespace veltrin {

namespace {

// "SOURCE>DEST,PATH:INFO" -> "SOURCE:INFO": the path does not make a
// different packet for APRS-IS's own duplicate check either.
std::string repeatKey(const std::string& packet)
{
    // "AB1CD>APCRVG,TCPIP*:>hi" gives "AB1CD:>hi".
    const std::size_t colon = packet.find(':');
    const std::size_t arrow = packet.find('>');
    // Without ':' or '>', or with '>' only after the first ':', the packet is its own key.
    if (colon == std::string::npos || arrow == std::string::npos || arrow > colon)
        return packet;
    return packet.substr(0, arrow) + packet.substr(colon);
}

}  // namespace

AprsGate::AprsGate(AprsQueue& queue, const GatewaySettingsSnapshot& settings, NetLineSink sink, GatewayTally& tally,
                   ExchangeTiming timing, AprsGatePacing pacing)
    : queue_(queue),
      settings_(settings),
      sink_(std::move(sink)),
      tally_(tally),
      timing_(timing),
      pacing_(pacing)
{
}

void AprsGate::say(const std::string& text)
{
    if (sink_)
        sink_(text);
}

void AprsGate::lose(const std::string& packet, int station, const std::string& why)
{
    ++tally_.lost;
    const std::string line =
        "\r\n>>> " + aprsStationTag(station) + " - APRS packet lost (" + why + "): " + aprsOneLine(packet) + "\r\n";
    tally_.noteError(line);
    say(line);
}

bool AprsGate::isRepeat(const std::string& packet, Clock::time_point now)
{
    // Entries at or past the window are pruned on each check, so the map holds only recent sends.
    for (auto it = lastSent_.begin(); it != lastSent_.end();) {
        if (now - it->second >= pacing_.repeatWindow)
            it = lastSent_.erase(it);
        else
            ++it;
    }
    return lastSent_.count(repeatKey(aprsOneLine(packet))) != 0;
}

std::chrono::milliseconds AprsGate::turn()
{
    // Raised before anything leaves the queue, so that idle() cannot see an
    // empty queue and no submission in between.
    busy_.store(true);
    // Lowers busy_ on every return path, the early ones included.
    struct Lower {
        std::atomic<bool>& flag;
        ~Lower() { flag.store(false); }
    } lower{busy_};

    std::string packet;
    int station = 0;
    if (!queue_.pop(packet, station)) {
        // Only the empty-queue path rests; every other path returns zero so the next packet
        // follows at once.
        tally_.waiting.store(0);
        return pacing_.idle;
    }
    tally_.waiting.store(queue_.waiting());
    const Clock::time_point now = Clock::now();
    if (isRepeat(packet, now)) {
        ++tally_.repeats;
        return std::chrono::milliseconds(0);
    }
    // Packets before nextRefusedTry_ are counted lost without any network attempt; the first one
    // after it is the single try.
    if (refused_ && now < nextRefusedTry_) {
        // Said once when the login was refused; counted, and told again
        // when a server takes packets again.
        ++tally_.lost;
        ++lostWhileRefused_;
        return std::chrono::milliseconds(0);
    }
    submit(packet, station, now);
    return std::chrono::milliseconds(0);
}

void AprsGate::submit(const std::string& packet, int station, Clock::time_point now)
{
    // Copied once, so all three servers of a round see the same settings.
    const GatewaySettings settings = settings_.get();
    const AprsRound round = submitAprsPacket(packet, station, sock_, settings, sink_, timing_, counted_);
    switch (round) {
    case AprsRound::Submitted:
        ++tally_.delivered;
        // Only a taken packet enters the repeat map, so one that no server took is not blocked if
        // it comes again.
        lastSent_[repeatKey(aprsOneLine(packet))] = now;
        if (refused_) {
            refused_ = false;
            say("\r\n>>> APRS-IS took a packet of " + settings.AprsCall + " again; " +
                std::to_string(lostWhileRefused_) + " packets were not sent while its login was refused\r\n");
            lostWhileRefused_ = 0;
        }
        break;
    case AprsRound::LoginRefused:
        ++tally_.lost;
        if (!refused_) {
            refused_ = true;
            const std::string line = "\r\n>>> APRS-IS refused the login of " + settings.AprsCall +
                                     ": check AprsPassword\r\n";
            tally_.noteError(line);
            say(line);
        } else {
            ++lostWhileRefused_;
        }
        // Measured after the round, so slow timeouts do not eat into the interval.
        nextRefusedTry_ = Clock::now() + pacing_.refusedInterval;
        break;
    case AprsRound::NoServer:
        lose(packet, station, "no APRS-IS server took it");
        break;
    }
}

bool AprsGate::idle() const
{
    if (!queue_.empty())
        return false;
    // turn raises busy_ before popping, so an empty queue read here is matched by a busy_ already
    // raised for any packet just taken.
    return !busy_.load();
}

int AprsGate::dropLeftovers(const std::string& why)
{
    int count = 0;
    std::string packet;
    int station = 0;
    while (queue_.pop(packet, station))
        ++count;
    if (count == 0)
        return 0;
    // An empty queue returns early, leaving tallies and the sink untouched.
    tally_.lost += static_cast<std::uint64_t>(count);
    tally_.waiting.store(0);
    say("\r\n>>> " + std::to_string(count) + " APRS packets lost (" + why + ")\r\n");
    return count;
}

}  // namespace veltrin
