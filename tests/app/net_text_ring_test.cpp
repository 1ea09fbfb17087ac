/*
 * Tests NetTextRing, which stores posted network lines in a fixed set of slots and posts
 * WM_NET_LOG_TEXT with a WParam naming the line. QueuePoster records each posted message under a
 * mutex, so the writer thread in the last test can post while the main thread reads.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "app/net_text_ring.h"

namespace veltrin {
namespace {

struct QueuePoster : WindowMessagePoster {
    void postWindowMessage(unsigned message, WParam wParam) override
    {
        std::lock_guard lock(mutex);
        posted.push_back({message, wParam});
    }
    std::mutex mutex;
    std::vector<std::pair<unsigned, WParam>> posted;
};

TEST(NetTextRing, SlotIsTheLowBitsOfWParamAndAnOverwrittenLineIsSaidLost)
{
    NetTextRing ring;
    QueuePoster poster;
    const int lines = NetTextRing::kSlots + 2;
    for (int i = 0; i < lines; ++i)
        ring.postNetLine("line " + std::to_string(i), poster);
    ASSERT_EQ(poster.posted.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(poster.posted[lines - 1].first, WM_NET_LOG_TEXT);
    EXPECT_EQ(poster.posted[lines - 1].second, static_cast<WParam>(lines - 1));

    std::string text;
    ASSERT_TRUE(ring.readSlot(lines - 1, text));
    EXPECT_EQ(text, "line " + std::to_string(lines - 1));  // slot 1, rewritten
    ASSERT_TRUE(ring.readSlot(2, text));
    EXPECT_EQ(text, "line 2");
    // Line 1's slot holds a newer line: not shown twice, said lost.
    bool overwritten = false;
    text = "unchanged";
    // readSlot refuses a WParam whose slot now holds a newer line, reports that through the
    // optional flag and leaves text as it was.
    EXPECT_FALSE(ring.readSlot(1, text, &overwritten));
    EXPECT_TRUE(overwritten);
    EXPECT_EQ(text, "unchanged");
}

TEST(NetTextRing, UnwrittenSlotGivesNothingAndLongLinesAreCut)
{
    NetTextRing ring;
    QueuePoster poster;
    std::string text = "unchanged";
    EXPECT_FALSE(ring.readSlot(5, text));
    EXPECT_EQ(text, "unchanged");

    ring.postNetLine(std::string(5000, 'x'), poster);
    ASSERT_TRUE(ring.readSlot(0, text));
    // A 5000-byte line keeps only kSlotBytes - 1 bytes.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(NetTextRing::kSlotBytes - 1));
}

// A writer far ahead of the reader: every line the reader accepts must be
// one whole line that was written, never a mixture of two.
TEST(NetTextRing, ConcurrentReaderNeverSeesMixedLines)
{
    NetTextRing ring;
    QueuePoster poster;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            ring.postNetLine(std::string(100 + i % 700, static_cast<char>('a' + i % 26)), poster);
        done = true;
    });
    int accepted = 0;
    WParam w = 0;
    while (!done.load()) {
        std::string text;
        // The reader walks WParams upward on its own, so it may fall behind the writer or run past
        // it. Refused reads are expected; only accepted ones are checked.
        if (ring.readSlot(w++, text)) {
            ++accepted;
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
        }
    }
    writer.join();
    std::printf("accepted %d consistent lines while writing\n", accepted);
}

}  // namespace
}  // namespace veltrin
