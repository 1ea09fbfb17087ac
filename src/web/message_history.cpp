/*
 * Keeps the page's view of the messages. add stamps each message with the next id, copies its
 * members, updates the per-speed counts for live ones, turns any position into a GeoJSON Point
 * that replaces that sender's earlier one, and appends the entry to a deque trimmed to kKept.
 * preload and takeEvent both call add under the one lock, so the readers see whole updates. Ids
 * only grow, which lets messagesSince walk back from the newest entry.
 */
#include "web/message_history.h"

#include <cstdio>
#include <cstdlib>

#include "gateway/station_names.h"
#include "gateway/traccar_client.h"
#include "platform/clock.h"

namespace veltrin {

namespace {

// A missing, null or wrongly typed member gives fallback, so a malformed field never throws out of
// add.
template <typename T>
T valueOr(const Json& object, const char* key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    try {
        return it->get<T>();
    } catch (const Json::exception&) {
        return fallback;
    }
}

Json orNull(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // A missing key also yields null, so each of these properties is always present in the
    // feature.
    return it == object.end() ? Json(nullptr) : *it;
}

// The speed as the metrics and the decoders' status name it ("1.5Bd" and
// the like come from the dispatcher; the event carries the decoder speed).
std::string speedKey(const Json& message)
{
    const auto it = message.find("speed");
    if (it == message.end() || it->is_null())
        return "unknown";
    // A numeric speed is keyed by its JSON text, so 1.5 becomes "1.5".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

double isoSeconds(const std::string& iso)
{
    // The milliseconds after the seconds, if any, then the "Z".
    std::time_t seconds = 0;
    const std::size_t dot = iso.find('.');
    if (dot == std::string::npos) {
        if (!parseDateTime(iso, true, seconds))
            return 0;
        return static_cast<double>(seconds);
    }
    if (!parseDateTime(iso.substr(0, dot), true, seconds))
        return 0;
    // The digits after the dot are taken as milliseconds, so ".250Z" adds 0.25 s; atoi stops at
    // the Z.
    return static_cast<double>(seconds) + std::atoi(iso.c_str() + dot + 1) / 1000.0;
}

std::string gatedName(long long sender, const std::string& text, bool crcOk)
{
    char number[16];
    // Senders from kFirstDemoSender up are always shown by number with the CRVD prefix, whatever
    // their text says.
    const bool demo = sender >= static_cast<long long>(kFirstDemoSender);
    if (crcOk && !demo) {
        std::string name;
        const int result = parseStationName(text, ';', name);
        // Only results 1 and 2 use the parsed name; trailing spaces are cut, and a name of spaces
        // alone is returned as it is.
        if (result == 1 || result == 2) {
            const std::size_t end = name.find_last_not_of(' ');
            return end == std::string::npos ? name : name.substr(0, end + 1);
        }
    }
    // The number is the low 16 bits in five digits: sender 70000 gives CRVG04464.
    std::snprintf(number, sizeof number, demo ? "CRVD%05u" : "CRVG%05u", static_cast<unsigned>(sender & 0xFFFF));
    return number;
}

void MessageHistory::preload(const std::vector<Json>& messages)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (const Json& m : messages)
        add(m, false);
}

void MessageHistory::takeEvent(const Event& event)
{
    if (event.kind != "message")
        return;
    std::lock_guard<std::mutex> hold(lock_);
    add(event.object, true);
}

void MessageHistory::add(Json message, bool live)
{
    Json entry = Json::object();
    // Preloaded and live messages draw from the same counter, so ids follow arrival order across
    // both.
    entry["id"] = nextId_++;
    for (const auto& [key, value] : message.items())
        entry[key] = value;
    const std::string time = valueOr<std::string>(entry, "time", "");
    const bool crcOk = valueOr<bool>(entry, "crcOk", false);
    // Only live messages are counted, so /metrics reports this run's receptions and not the day's
    // files read back.
    if (live) {
        const std::string speed = speedKey(entry);
        ++counts_.bySpeedVerdict[{speed, crcOk ? "ok" : "error"}];
        counts_.lastBySpeed[speed] = time;
        counts_.lastMessageSeconds = isoSeconds(time);
    }
    const auto pos = entry.find("position");
    if (pos != entry.end() && pos->is_object() && pos->contains("latitude") && pos->contains("longitude")) {
        const long long sender = valueOr<long long>(entry, "sender", 0);
        const std::string text = valueOr<std::string>(entry, "text", "");
        Json props = Json::object();
        props["sender"] = sender;
        props["name"] = gatedName(sender, text, crcOk);
        // The fix's own time wins; otherwise the message's time stands in.
        props["time"] = pos->contains("time") ? (*pos)["time"] : Json(time);
        props["received"] = time;
        props["speed"] = orNull(*pos, "speed");
        props["course"] = orNull(*pos, "course");
        props["altitude"] = orNull(*pos, "altitude");
        props["text"] = text;
        props["crcOk"] = crcOk;
        props["id"] = entry["id"];
        Json feature = Json::object();
        feature["type"] = "Feature";
        feature["geometry"] = Json{{"type", "Point"},
                                   {"coordinates", Json::array({(*pos)["longitude"], (*pos)["latitude"]})}};
        feature["properties"] = std::move(props);
        // One feature per sender: a later position replaces the earlier one, and it outlives the
        // message being trimmed from messages_.
        positions_[sender] = std::move(feature);
    }
    messages_.push_back(std::move(entry));
    while (messages_.size() > kKept)
        messages_.pop_front();
}

Json MessageHistory::messagesSince(std::uint64_t since, std::size_t limit) const
{
    std::lock_guard<std::mutex> hold(lock_);
    std::size_t first = messages_.size();
    // Walks back while ids exceed since: ids 5 to 9 with since 6 stop at first 2, which gives 7, 8
    // and 9.
    while (first > 0 && messages_[first - 1]["id"].get<std::uint64_t>() > since)
        --first;
    // With more than limit newer entries only the newest are kept: limit 2 in that case gives 8
    // and 9.
    if (messages_.size() - first > limit)
        first = messages_.size() - limit;
    Json list = Json::array();
    for (std::size_t i = first; i < messages_.size(); ++i)
        list.push_back(messages_[i]);
    // lastId is the last id handed out, even if its message has been trimmed; it is 0 before any
    // message.
    return Json{{"messages", std::move(list)}, {"lastId", nextId_ - 1}};
}

Json MessageHistory::positions() const
{
    std::lock_guard<std::mutex> hold(lock_);
    Json features = Json::array();
    for (const auto& [sender, feature] : positions_)
        features.push_back(feature);
    return Json{{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

MessageHistory::Counts MessageHistory::counts() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return counts_;
}

}  // namespace veltrin
