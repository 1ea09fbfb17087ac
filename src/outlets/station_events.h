#pragma once
// What the station says about itself besides its messages: the audio
// input's changes (started, ended, failed, silent for a minute and back,
// overruns, dropped datagrams), the GPS status by kind, the counts of the
// "stats" event and the process figures.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gps/gps_fix.h"
#include "messages/message_record.h"
#include "outlets/json_text.h"

namespace veltrin {

// The audio input as the station sees it at one moment.
struct AudioSnapshot {
    bool finished = false;          // a source that ends has ended
    std::string failure;            // empty while it works
    std::uint64_t overruns = 0;     // sound card overruns recovered
    std::uint64_t dropped = 0;      // datagrams dropped
    std::uint64_t audibleReadings = 0;  // stands still while the input is silent
};

// One "audio" event: its state and extra fields.
struct AudioChange {
    std::string state;  // started, ended, failed, silent, back, overrun, drops
    Json fields;
};

class AudioWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kSilenceLimit{60};

    // A source was opened (or reopened): counts start again.
    AudioChange started(const std::string& source, const AudioSnapshot& now, Clock::time_point at);
    // The changes since the last look, in this order: failed, ended,
    // overrun, drops, silent or back.
    std::vector<AudioChange> look(const AudioSnapshot& now, Clock::time_point at);

private:
    AudioSnapshot last_;
    Clock::time_point lastAudible_{};
    bool silent_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

// Messages by speed and verdict, for the "stats" event.
class MessageCounts {
public:
    void count(const MessageRecord& record);
    // {"1.5Bd":{"ok":n,"error":m},...} of the speeds heard; total.
    Json json() const;
    std::uint64_t total() const { return total_; }

private:
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> bySpeed_;
    std::uint64_t total_ = 0;
};

// Resident memory in bytes and the process's CPU seconds (user + system).
std::uint64_t residentBytes();
double cpuSeconds();

// The "gps" event's fields: the status line (UTF-8) and the fix when there
// is a valid one.
Json gpsEventJson(const std::string& statusCp1251, const GpsFix& fix);
// The status line without its figures: a new kind is a new event.
std::string gpsStatusKind(const std::string& status);

}  // namespace veltrin
