#include "outlets/events_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrin {

namespace {

// A folder that cannot be written is tried again at most this often.
constexpr auto kReopenPause = std::chrono::seconds(10);

}  // namespace

EventsFile::EventsFile(std::string path, Report report) : path_(std::move(path)), report_(std::move(report)) {}

EventsFile::~EventsFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void EventsFile::fail(const std::string& what, int error)
{
    if (!failing_ && report_)
        report_("events: cannot " + what + " " + path_ + ": " + std::strerror(error) +
                " (reception and storage go on)");
    failing_ = true;
}

bool EventsFile::open()
{
    if (fd_ >= 0)
        return true;
    nextOpen_ = std::chrono::steady_clock::now() + kReopenPause;
    int fd;
    do {
        fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail("open", errno);
        return false;
    }
    fd_ = fd;
    return true;
}

void EventsFile::takeEvent(const Event& event)
{
    if (fd_ < 0 && (std::chrono::steady_clock::now() < nextOpen_ || !open()))
        return;
    // A line cut short by a full disk is ended first, so each later line
    // still parses on its own.
    std::string text = lineCut_ ? "\n" : "";
    text += event.line;
    text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lineCut_ = lineCut_ || done > 0;
            fail("write", n < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    lineCut_ = false;
    if (failing_ && report_)
        report_("events: writing " + path_ + " again");
    failing_ = false;
}

}  // namespace veltrin
