// The body CRC repair of the enhanced decoding, through the message
// assembly: a message whose only faults are weak blocks (or none) and whose
// body CRC fails takes the blocks' second readings when they give the body
// the header announced, and stays as it was otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decoder_test_util.h"
#include "modem/crc16.h"
#include "modem/message_assembly.h"
#include "modem/transmission.h"

namespace veltrin {
namespace {

constexpr std::uint8_t kJunk = 0x3C;

struct RepairCase {
    const char* name;
    unsigned failedInLast;    // codewords of the last block that failed (bit q)
    unsigned spoiledInLast;   // codewords of the last block decoded wrong (bit q)
    bool secondReadingRight;  // the second readings carry the sent bytes
    bool withAlternatives;    // false: the standard decoding, which gives none
    bool missBlock;           // the middle block never arrives
    double logLikelihood;     // of every codeword as the second reading has it
    int wantFaults;
    bool wantBodyAsSent;
};

// Bytes q, 4 + q and 8 + q of a block belong to codeword q.
void spoil(std::uint8_t* block, unsigned codewords)
{
    for (int q = 0; q < kBlockCodewords; ++q)
        if ((codewords >> q) & 1u)
            for (int j = 0; j < 3; ++j)
                block[4 * j + q] ^= kJunk;
}

TEST(BodyCrcRepair, WeakBlocksTakeTheirSecondReadingWhenTheBodyCrcAgrees)
{
    const RepairCase cases[] = {
        {"a weak last block repaired", 0b0100, 0b0100, true, true, false, -20.0, 0, true},
        {"two codewords of a weak last block repaired", 0b1010, 0b1010, true, true, false, -25.0, 0, true},
        {"a wrong second reading changes nothing", 0b0100, 0b0100, false, true, false, -20.0, 2, false},
        {"an improbable second reading is not tried", 0b0100, 0b0100, true, true, false, -40.0, 2, false},
        {"the standard decoding keeps its faults", 0b0100, 0b0100, true, false, false, -20.0, 2, false},
        {"a missed block without a second reading stays missed", 0b0100, 0b0100, true, true, true, -20.0, 3, false},
        {"a failed codeword that held the right data", 0b0010, 0, true, true, false, -20.0, 0, true},
        {"a miscorrection in a whole block undone", 0, 0b0001, true, true, false, -20.0, 0, true},
    };
    OutgoingMessage sent;
    sent.sender = 31;
    const std::string text = "Thirty-six bytes in three blocks....";
    sent.body.assign(text.begin(), text.end());
    const std::vector<OutgoingBlock> blocks = messageBlocks(sent);
    ASSERT_EQ(blocks.size(), 4u);

    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingSink sink;
        MessageAssembly assembly;
        assembly.setTargets(nullptr, &sink, nullptr, 32);
        DecoderStatus status;
        assembly.StartMessage(blocks[0].bytes, 0, 100, status);
        for (int b = 1; b <= 3; ++b) {
            if (c.missBlock && b == 2)
                continue;
            const bool last = b == 3;
            std::uint8_t bytes[kBlockBytes];
            std::memcpy(bytes, blocks[b].bytes, kBlockBytes);
            BlockAlternative second;
            std::memcpy(second.bytes, blocks[b].bytes, kBlockBytes);
            second.lastPattern = last;
            std::fill(second.logLikelihood, second.logLikelihood + kBlockCodewords, c.logLikelihood);
            bool weak = false;
            if (last) {
                weak = c.failedInLast != 0;
                second.failed = c.failedInLast;
                spoil(bytes, c.spoiledInLast);  // failed, or a miscorrection the sync nibble let through
            }
            if (!c.secondReadingRight)
                spoil(second.bytes, 0b1111);
            // A weak block is never taken as last: its end mark is a fault of its own.
            assembly.AppendBlock(bytes, last && !weak, weak, 0, 100 + 60 * b, status,
                                 c.withAlternatives ? &second : nullptr);
        }
        if (assembly.msgState() != 0)
            assembly.FinishMessage(status);
        ASSERT_EQ(sink.messages.size(), 1u);
        const ReceivedMessage& m = sink.messages[0];
        EXPECT_EQ(m.faultCount, c.wantFaults);
        EXPECT_EQ(std::equal(sent.body.begin(), sent.body.end(), m.body.begin()), c.wantBodyAsSent);
        if (c.wantBodyAsSent) {
            EXPECT_EQ(crc16(m.body.data(), m.header.length), m.header.bodyCrc);
        }
    }
}

}  // namespace
}  // namespace veltrin
