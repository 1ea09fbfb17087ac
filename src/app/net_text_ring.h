#pragma once
// The ring through which the gateway workers hand their result lines to the
// receive window: 256 slots of 2048 bytes (a worker that sends a backlog of
// kept reports writes two lines a report while the main thread may be busy
// with audio). A writer fills a slot and posts WM_NET_LOG_TEXT with a running
// number whose low eight bits name the slot; the main thread reads the slot
// when the message arrives.
//
// Several writers (the gateway workers, and the main thread for the lines of
// the builders) take turns under a lock; the one reader (the main thread)
// takes none. Each slot carries a stamp published with release ordering
// after its text is complete; the reader checks the stamp before and after
// copying, so a slot overwritten while it is being read (the writers lapped
// the reader by 256 lines) is noticed instead of showing a mixture of two
// lines.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window_messages.h"

namespace veltrin {

class NetTextRing {
public:
    static constexpr int kSlots = 256;
    static constexpr int kSlotBytes = 2048;

    // Any thread: copies text (cut to 2047 bytes) into the next slot and
    // posts WM_NET_LOG_TEXT with the line's running number. Returns the slot.
    int postNetLine(const std::string& text, WindowMessagePoster& poster);

    // Main thread: the line posted with wParam. False when the slot does not
    // hold it: never written, being rewritten right now, or already holding
    // a newer line (then *overwritten is set: the line is lost).
    bool readSlot(WParam wParam, std::string& text, bool* overwritten = nullptr) const;

private:
    struct Slot {
        // 0 while being written; otherwise the running number + 1.
        std::atomic<std::uint32_t> stamp{0};
        std::array<char, kSlotBytes> text{};
    };
    std::array<Slot, kSlots> slots_;
    std::mutex writers_;
    std::uint32_t next_ = 0;  // under writers_
};

}  // namespace veltrin
