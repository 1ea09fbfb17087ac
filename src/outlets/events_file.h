#pragma once
// The JSON Lines outlet: every event appended to a file as one line,
// written through at once (another program may follow the file). A file
// that cannot be opened or written costs one line on the report, never
// reception or storage; writing resumes by itself once it works again.
#include <chrono>
#include <functional>
#include <string>

#include "outlets/event_hub.h"

namespace veltrin {

class EventsFile : public EventSink {
public:
    using Report = std::function<void(const std::string& line)>;

    EventsFile(std::string path, Report report);
    ~EventsFile() override;
    EventsFile(const EventsFile&) = delete;
    EventsFile& operator=(const EventsFile&) = delete;

    // Opens (or creates) the file for appending; false after reporting.
    bool open();
    void takeEvent(const Event& event) override;

    const std::string& path() const { return path_; }
    bool failing() const { return failing_; }

private:
    void fail(const std::string& what, int error);

    std::string path_;
    Report report_;
    int fd_ = -1;
    bool failing_ = false;
    bool lineCut_ = false;  // a failed write may have left part of a line
    std::chrono::steady_clock::time_point nextOpen_{};
};

}  // namespace veltrin
