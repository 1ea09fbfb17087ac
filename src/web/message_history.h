#pragma once
// What the page shows of the messages: the last 1,000 message events, each
// with an increasing id, the latest position of every sender as GeoJSON,
// and the counts behind /metrics. Fed by the event hub (any thread) and, at
// start-up, with today's stored messages; read by the connection threads.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outlets/event_hub.h"

namespace veltrin {

class MessageHistory : public EventSink {
public:
    static constexpr std::size_t kKept = 1000;

    // Messages read back from the files of the day (oldest first): kept
    // and mapped, not counted as received by this run.
    void preload(const std::vector<Json>& messages);
    void takeEvent(const Event& event) override;

    // {"messages":[...], "lastId":n}: those with an id above since, oldest
    // first, at most limit of them (the newest when there are more).
    Json messagesSince(std::uint64_t since, std::size_t limit) const;
    // A GeoJSON FeatureCollection, one Point per sender.
    Json positions() const;

    struct Counts {
        std::map<std::pair<std::string, std::string>, std::uint64_t> bySpeedVerdict;  // (speed, ok|error)
        std::map<std::string, std::string> lastBySpeed;  // speed -> ISO time of its last message
        double lastMessageSeconds = 0;                    // since 1970, 0 none
    };
    Counts counts() const;

private:
    void add(Json message, bool live);

    mutable std::mutex lock_;
    std::deque<Json> messages_;
    std::map<long long, Json> positions_;  // by sender
    Counts counts_;
    std::uint64_t nextId_ = 1;
};

// The name the gateways give a sender on the map: the station name its
// text starts with ("#;NAME;"), else CRVG and the number (CRVD for the
// demonstration senders).
std::string gatedName(long long sender, const std::string& text, bool crcOk);

// "YYYY-MM-DDThh:mm:ss[.mmm]Z" as seconds since 1970; 0 when it does not read.
double isoSeconds(const std::string& iso);

}  // namespace veltrin
