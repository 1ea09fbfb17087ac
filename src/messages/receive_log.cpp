/*
 * Feeds every decoded byte to both the receive window text and the raw daily log. putRxChar shifts
 * the byte into a five-byte history, appends it to the window text (skipping CR) and trims old
 * text, then writes the byte to the log. On "{end}" it ends the log line, flushes, refreshes the
 * browser and rolls to a new day's file. Each window change reaches the handler as one
 * RxTextChange. The log FILE is owned here and closed by the destructor.
 */
#include "messages/receive_log.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "messages/data_folders.h"
#include "platform/clock.h"
#include "platform/ui_ports.h"

namespace veltrin {

namespace {

constexpr std::array<unsigned char, 5> kEndMarker = {'{', 'e', 'n', 'd', '}'};

}  // namespace

ReceiveLog::ReceiveLog(const Settings& settings, MessageBoxes& boxes)
    : settings_(settings), boxes_(boxes), browser_(&noBrowser())
{
}

ReceiveLog::~ReceiveLog()
{
    closeRawLog();
}

void ReceiveLog::setTextChangedHandler(std::function<void(const RxTextChange&)> handler)
{
    onChange_ = std::move(handler);
}

void ReceiveLog::setBrowserPort(BrowserPort* port)
{
    browser_ = port ? port : &noBrowser();
}

bool ReceiveLog::endMarkerSeen() const
{
    // Compares all five bytes, so the marker counts only as the last five bytes received, in
    // order.
    return recent_ == kEndMarker;
}

void ReceiveLog::showInWindow(unsigned char c)
{
    // A CR is kept out of the window only; putRxChar still writes it to the log.
    if (c == '\r')
        return;
    RxTextChange change;
    text_.push_back(static_cast<char>(c));
    change.appended.push_back(static_cast<char>(c));
    if (c == '\n')
        ++lines_;
    // The change carries the trimmed byte count, so a listener can mirror text_ by removing from
    // the front and then appending.
    change.removedFromFront = dropOldLines();
    if (onChange_)
        onChange_(change);
}

std::size_t ReceiveLog::dropOldLines()
{
    std::size_t removed = 0;
    // lines_ is one more than the number of breaks (the start text has one break and lines_ is 2),
    // so each erase through the first break removes one line.
    while (lines_ > kMaxLines) {
        const std::size_t firstBreak = text_.find('\n');
        text_.erase(0, firstBreak + 1);
        removed += firstBreak + 1;
        --lines_;
    }
    while (text_.size() > kMaxBytes) {
        // A whole line only when text follows its break: what was just
        // appended is never taken away again.
        const std::size_t firstBreak = text_.find('\n');
        // Example: 65537 bytes with no break (or with the only break at the very end) removes just
        // 1 byte instead of a line.
        const bool wholeLine = firstBreak != std::string::npos && firstBreak + 1 < text_.size();
        const std::size_t cut = wholeLine ? firstBreak + 1 : text_.size() - kMaxBytes;
        text_.erase(0, cut);
        removed += cut;
        if (wholeLine)
            --lines_;
    }
    return removed;
}

void ReceiveLog::replaceText(const std::string& text)
{
    text_.clear();
    for (char c : text)
        if (c != '\r')
            text_.push_back(c);
    // Counts lines the same way as the initial value: 1 plus one per break.
    lines_ = 1;
    for (char c : text_)
        lines_ += c == '\n';
    dropOldLines();
    RxTextChange change;
    change.replaced = true;
    change.appended = text_;
    if (onChange_)
        onChange_(change);
}

void ReceiveLog::putRxChar(unsigned char c)
{
    // Zero bytes reach neither the history, the window nor the log.
    if (c == 0)
        return;
    // Rotating left by one keeps the last five bytes, oldest first.
    std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
    recent_.back() = c;
    showInWindow(c);

    const bool end = endMarkerSeen();
    if (log_) {
        std::fputc(c, log_);
        if (end) {
            if (settings_.rawLogTimeMarks) {
                const CalendarTime t = currentCalendarTime(settings_.useUtc != 0);
                std::fprintf(log_, "<%02d:%02d:%02d>\r\n", t.hour, t.minute, t.second);
            } else {
                std::fputs("\r\n", log_);
            }
            std::fflush(log_);
            if (logNode_ && browser_->isFocusedNode(logNode_))
                browser_->LeftTreeAfterSelectionChange();
        }
    }
    // The day is checked only at an end marker, so the file changes at a message end rather than
    // at midnight. The check sits outside the log_ test, so a closed log is reopened at the next
    // marker.
    if (end)
        rollDailyRawLog();
}

void ReceiveLog::messageEnded()
{
    RxTextChange change;
    change.messageEnded = true;
    if (onChange_)
        onChange_(change);
}

void ReceiveLog::rawLogNewLine()
{
    if (log_)
        std::fputs("\r\n", log_);
}

bool ReceiveLog::openRawLog(const std::string& path)
{
    closeRawLog();
    // Binary append creates a missing file and writes CR LF exactly as given.
    log_ = std::fopen(path.c_str(), "ab");
    if (!log_) {
        boxes_.showMessage("File FOpen Error!", "File Error");
        return false;
    }
    return true;
}

void ReceiveLog::closeRawLog()
{
    if (log_) {
        std::fclose(log_);
        log_ = nullptr;
    }
}

void ReceiveLog::rollDailyRawLog()
{
    const CalendarTime now = currentCalendarTime(settings_.useUtc != 0);
    // Only the day of the month is compared. logDay_ starting at -1 makes the first call always
    // open a file.
    if (now.day == logDay_)
        return;
    closeRawLog();
    const std::string day = dayFolderName(now);
    ensureDataFolder(kDataFolder, boxes_);
    ensureDataFolder(dayFolderPath(now), boxes_);
    const std::string fileName = "log" + day + ".txt";
    openRawLog(dayFolderPath(now) + "/" + fileName);
    logDay_ = now.day;  // a failed open waits for the next day

    BrowserNode dayNode = browser_->ensureDayNode(day);
    logNode_ = browser_->ensureFolderNode(dayNode, fileName, kNodeRawLog);
    if (logNode_)
        browser_->revealNode(logNode_);
}

}  // namespace veltrin
