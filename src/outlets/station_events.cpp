/*
 * Turns snapshots of the audio input into change events and gathers station figures. AudioWatch
 * keeps the previous snapshot: started resets it to the new source's counters, and each look
 * compares the next snapshot with it. Each look latches failure and end, reports counter growth
 * and times silence from the last change in audibleReadings. MessageCounts tallies records by
 * speed label and CRC verdict, while the free functions read process memory and CPU time and shape
 * the GPS event.
 */
#include "outlets/station_events.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/cp1251.h"

namespace veltrin {

AudioChange AudioWatch::started(const std::string& source, const AudioSnapshot& now, Clock::time_point at)
{
    last_ = now;
    lastAudible_ = at;
    silent_ = ended_ = failed_ = false;
    Json fields = Json::object();
    fields["source"] = jsonSafeText(source.empty() ? "sound card" : source);
    return {"started", fields};
}

std::vector<AudioChange> AudioWatch::look(const AudioSnapshot& now, Clock::time_point at)
{
    std::vector<AudioChange> changes;
    auto add = [&](const char* state, Json fields) { changes.push_back({state, std::move(fields)}); };
    if (!now.failure.empty() && !failed_) {
        failed_ = true;
        add("failed", Json{{"text", cp1251ToUtf8(now.failure)}});
    }
    if (now.finished && !ended_) {
        ended_ = true;
        add("ended", Json::object());
    }
    if (now.overruns > last_.overruns)
        add("overrun", Json{{"count", now.overruns - last_.overruns}, {"total", now.overruns}});
    if (now.dropped > last_.dropped)
        add("drops", Json{{"count", now.dropped - last_.dropped}, {"total", now.dropped}});
    if (now.audibleReadings != last_.audibleReadings) {
        lastAudible_ = at;
        if (silent_) {
            silent_ = false;
            add("back", Json::object());
        }
    } else if (!silent_ && !ended_ && !failed_ && at - lastAudible_ >= kSilenceLimit) {
        silent_ = true;
        add("silent", Json{{"seconds", kSilenceLimit.count()}});
    }
    last_ = now;
    return changes;
}

void MessageCounts::count(const MessageRecord& r)
{
    auto& [ok, error] = bySpeed_[r.speedLabel];
    // The map entry starts at zero for a new speed label; the conditional picks which counter to
    // increment.
    ++(r.crcOk ? ok : error);
    ++total_;
}

Json MessageCounts::json() const
{
    Json j = Json::object();
    for (const auto& [speed, counts] : bySpeed_)
        j[speed] = Json{{"ok", counts.first}, {"error", counts.second}};
    return j;
}

std::uint64_t residentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long size = 0, resident = 0;
    const int got = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    // statm's second field counts resident pages: 2500 pages of 4096 bytes give 10240000 bytes; 0
    // when the file cannot be read.
    return got == 2 ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

double cpuSeconds()
{
    rusage u{};
    if (::getrusage(RUSAGE_SELF, &u) != 0)
        return 0.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

std::string gpsStatusKind(const std::string& status)
{
    std::string kind;
    for (char c : status) {
        // Digits are dropped, so "sat 12" and "sat 9" both give "sat ".
        if (c < '0' || c > '9')
            kind.push_back(c);
    }
    return kind;
}

Json gpsEventJson(const std::string& status, const GpsFix& fix)
{
    Json j = Json::object();
    j["status"] = cp1251ToUtf8(status);
    // The own fix holds the default position until a receiver gives one.
    if (fix.timeOfDay >= 0.0 && fix.satellites != 0) {
        Json f = Json::object();
        f["latitude"] = fix.latitude;
        f["longitude"] = fix.longitude;
        f["altitude"] = fix.altitude == kGpsAltitudeUnknown ? Json(nullptr) : Json(fix.altitude);
        f["speed"] = fix.speedKmh;
        f["course"] = fix.course;
        f["satellites"] = fix.satellites;
        f["hdop"] = fix.hdop < 0.0 ? Json(nullptr) : Json(fix.hdop);
        j["fix"] = f;
    } else {
        j["fix"] = nullptr;
    }
    return j;
}

}  // namespace veltrin
