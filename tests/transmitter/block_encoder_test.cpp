/*
 * Checks the modem's transmit side by encoding with the production encoder and reading the result
 * back with the Reed-Solomon decoder. readBlock de-interleaves one block's symbols into its
 * codewords, decodes each one, reads its sync nibble and packs the payload bytes. A worked header
 * pins exact CRC, bytes and symbols. Random blocks check that codewords vanish at the generator's
 * roots and that four errors per codeword are corrected. encodeMessage is checked for block count,
 * sync patterns, zero padding, the body length limit, and each TransmissionFaults option damaging
 * only what it names.
 */
#include "modem/block_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "modem/crc16.h"
#include "modem/gf16.h"
#include "modem/msg_header.h"
#include "modem/reed_solomon.h"
#include "modem/transmission.h"

namespace veltrin {
namespace {

using Block = std::array<std::uint8_t, kBlockBytes>;

// What a receiver makes of 60 clean symbols: the bytes, the sync nibbles and
// the per-codeword correction counts.
struct ReadBack {
    // Payload bytes after packing the decoded codewords.
    Block bytes{};
    // The sync nibble read from each codeword.
    std::array<std::uint8_t, 4> sync{};
    // Corrections per codeword, as returned by DecodeCodeword.
    std::array<int, 4> counts{};
};

// Symbols are interleaved codeword by codeword: symbol 4*i+q is position i of codeword q, so
// symbol 9 is position 2 of codeword 1. Each codeword is decoded in place before its sync is read
// and the bytes are packed.
ReadBack readBlock(const std::uint8_t* symbols)
{
    ReadBack r;
    std::uint8_t codewords[kBlockCodewords][kRsLength];
    for (int i = 0; i < kRsLength; ++i)
        for (int q = 0; q < kBlockCodewords; ++q)
            codewords[q][i] = symbols[4 * i + q];
    for (int q = 0; q < kBlockCodewords; ++q) {
        r.counts[q] = DecodeCodeword(codewords[q], codewords[q]);
        r.sync[q] = SyncNibble(codewords[q]);
    }
    PackBlock(codewords, r.bytes.data());
    return r;
}

std::array<std::uint8_t, 4> pattern(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

// Every field is set and sealHeaderCrc fills headerCrc, so the exact CRC, bytes and symbols pin
// byte order, CRC, parity and interleaving all at once.
TEST(BlockEncoder, WorkedHeaderExampleEncodesExactly)
{
    Msg_header h;
    h.type = 5;
    h.flags = 0xA0;
    h.recipient = 1234;
    h.sender = 5678;
    h.msgNumber = 7;
    h.length = 24;
    h.bodyCrc = 0x1234;
    sealHeaderCrc(h);
    EXPECT_EQ(h.headerCrc, 0x679D);

    OutgoingBlock block;
    h.toBytes(block.bytes);
    const Block expectedBytes = {0x05, 0xA0, 0xD2, 0x04, 0x2E, 0x16, 0x07, 0x18, 0x34, 0x12, 0x9D, 0x67};
    EXPECT_EQ(0, std::memcmp(block.bytes, expectedBytes.data(), kBlockBytes));
    std::memcpy(block.sync, HeaderSync, 4);

    const std::vector<std::uint8_t> expected = {
        2, 12, 5, 1, 11, 12, 0, 15, 15, 13, 9, 1, 8, 1, 5, 0, 11, 12, 7, 7,
        9, 5, 7, 6, 8, 12, 15, 11, 1, 10, 7, 0, 5, 0, 2, 4, 0, 10, 13, 0,
        14, 6, 7, 8, 2, 1, 0, 1, 4, 2, 13, 7, 3, 1, 9, 6, 4, 15, 4, 11};
    EXPECT_EQ(encodeBlocks({block}), expected);
}

// Every encoded word must vanish at the generator's roots alpha^1..alpha^8,
// whatever decoder reads it later.
TEST(BlockEncoder, CodewordsAreMultiplesOfTheGenerator)
{
    // Random data fills positions kRsParitySymbols and above with 4-bit values; EncodeCodeword
    // writes the parity positions in place. The inner loop evaluates the word at alpha^j over
    // GF(16), where XOR is addition.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 500; ++trial) {
        std::uint8_t cw[kRsLength] = {};
        for (int i = kRsParitySymbols; i < kRsLength; ++i)
            cw[i] = static_cast<std::uint8_t>(rng() & 0x0F);
        EncodeCodeword(cw);
        for (int j = 1; j <= 8; ++j) {
            std::uint8_t sum = 0;
            for (int i = 0; i < kRsLength; ++i)
                sum ^= gf16::mul(cw[i], gf16::exp(i * j));
            ASSERT_EQ(sum, 0) << "trial " << trial << " root " << j;
        }
    }
}

// Blocks use fully random bytes, and the three sync patterns are cycled by trial % 3.
TEST(BlockEncoder, RandomBlocksDecodeCleanlyAndSurviveFourErrorsPerCodeword)
{
    std::mt19937 rng(11);
    const std::uint8_t* patterns[] = {HeaderSync, NextSync, LastSync};
    for (int trial = 0; trial < 300; ++trial) {
        OutgoingBlock block;
        for (auto& b : block.bytes)
            b = static_cast<std::uint8_t>(rng());
        std::memcpy(block.sync, patterns[trial % 3], 4);
        std::vector<std::uint8_t> symbols = encodeBlocks({block});

        ReadBack clean = readBlock(symbols.data());
        ASSERT_EQ(clean.counts, (std::array<int, 4>{0, 0, 0, 0}));
        ASSERT_EQ(0, std::memcmp(clean.bytes.data(), block.bytes, kBlockBytes));
        ASSERT_EQ(clean.sync, pattern(block.sync));

        // Four distinct positions per codeword, each changed to another value.
        for (int q = 0; q < kBlockCodewords; ++q) {
            std::array<int, kRsLength> pos{};
            for (int i = 0; i < kRsLength; ++i)
                pos[i] = i;
            std::shuffle(pos.begin(), pos.end(), rng);
            for (int e = 0; e < 4; ++e)
                symbols[4 * pos[e] + q] ^= static_cast<std::uint8_t>(1 + rng() % 15);
        }
        ReadBack damaged = readBlock(symbols.data());
        ASSERT_EQ(damaged.counts, (std::array<int, 4>{4, 4, 4, 4}));
        ASSERT_EQ(0, std::memcmp(damaged.bytes.data(), block.bytes, kBlockBytes));
    }
}

// Copies the characters without the terminating zero.
std::vector<std::uint8_t> bytesOf(const char* text) { return {text, text + std::strlen(text)}; }

TEST(Transmission, BodyIsCutIntoBlocksWithTheRightSyncPatterns)
{
    struct Case {
        std::size_t bodyLength;
        std::size_t blocks;  // header included
    };
    // The table implies 12 body bytes per block plus one header block: 13 bytes need 1 + 2 = 3
    // blocks, and 252 bytes need 1 + 21 = 22.
    const Case cases[] = {{0, 1}, {1, 2}, {12, 2}, {13, 3}, {24, 3}, {25, 4}, {252, 22}};
    for (const Case& c : cases) {
        OutgoingMessage m;
        m.sender = 5678;
        m.recipient = 1234;
        m.msgNumber = 3;
        for (std::size_t i = 0; i < c.bodyLength; ++i)
            m.body.push_back(static_cast<std::uint8_t>(0x80 + i));
        const std::vector<std::uint8_t> symbols = encodeMessage(m, {});
        ASSERT_EQ(symbols.size(), c.blocks * kBlockSymbols) << c.bodyLength;

        const ReadBack header = readBlock(symbols.data());
        EXPECT_EQ(header.sync, pattern(HeaderSync));
        // A header sealed with its CRC gives HeaderCrc == 0 when checked over all its bytes.
        EXPECT_EQ(HeaderCrc(header.bytes.data()), 0);
        const Msg_header h = Msg_header::fromBytes(header.bytes.data());
        EXPECT_EQ(h.length, c.bodyLength);
        EXPECT_EQ(h.bodyCrc, crc16(m.body.data(), m.body.size()));

        std::vector<std::uint8_t> body;
        for (std::size_t b = 1; b < c.blocks; ++b) {
            const ReadBack r = readBlock(symbols.data() + b * kBlockSymbols);
            // The final body block carries LastSync and earlier ones NextSync; a zero-length body
            // has no body blocks.
            EXPECT_EQ(r.sync, pattern(b + 1 == c.blocks ? LastSync : NextSync)) << c.bodyLength << " block " << b;
            body.insert(body.end(), r.bytes.begin(), r.bytes.end());
        }
        ASSERT_EQ(body.size(), (c.blocks - 1) * kBlockBytes);
        for (std::size_t i = 0; i < body.size(); ++i)
            EXPECT_EQ(body[i], i < c.bodyLength ? m.body[i] : 0) << "padding must be zero";
    }
}

TEST(Transmission, TooLongBodyIsRefused)
{
    OutgoingMessage m;
    // 253 bytes, one more than the 252 accepted above, must give an empty result and an error
    // text.
    m.body.assign(253, 'x');
    std::string error;
    EXPECT_TRUE(encodeMessage(m, {}, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(Transmission, FaultsDamageExactlyWhatTheyName)
{
    OutgoingMessage m;
    m.sender = 1;
    m.recipient = 2;
    m.body = bytesOf("thirty-six bytes of text in 3 blocks");
    // 36 bytes make three body blocks, four blocks in all.
    ASSERT_EQ(m.body.size(), 36u);
    const std::vector<std::uint8_t> clean = encodeMessage(m, {});

    TransmissionFaults noHeader;
    noHeader.noHeader = true;
    const std::vector<std::uint8_t> headless = encodeMessage(m, noHeader);
    // noHeader leaves out the first kBlockSymbols symbols and changes nothing else.
    EXPECT_EQ(headless, std::vector<std::uint8_t>(clean.begin() + kBlockSymbols, clean.end()));

    TransmissionFaults badHeader;
    badHeader.wrongHeaderCrc = true;
    ReadBack h = readBlock(encodeMessage(m, badHeader).data());
    // With wrongHeaderCrc the codewords decode with no corrections; only the CRC value inside the
    // header is wrong.
    EXPECT_EQ(h.counts, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_NE(HeaderCrc(h.bytes.data()), 0);

    TransmissionFaults badBody;
    badBody.wrongBodyCrc = true;
    h = readBlock(encodeMessage(m, badBody).data());
    // wrongBodyCrc keeps the header's own CRC valid while its body CRC no longer matches the body.
    EXPECT_EQ(HeaderCrc(h.bytes.data()), 0);
    EXPECT_NE(Msg_header::fromBytes(h.bytes.data()).bodyCrc, crc16(m.body.data(), m.body.size()));

    TransmissionFaults dropped;
    dropped.droppedBlocks = {1};
    const std::vector<std::uint8_t> withDrop = encodeMessage(m, dropped);
    // With droppedBlocks {1}, only the third of the four output blocks (b == 2) differs from the
    // clean encoding.
    for (std::size_t b = 0; b < 4; ++b) {
        const bool same = std::equal(withDrop.begin() + b * kBlockSymbols, withDrop.begin() + (b + 1) * kBlockSymbols,
                                     clean.begin() + b * kBlockSymbols);
        EXPECT_EQ(same, b != 2) << "block " << b;
    }

    TransmissionFaults corrupt;
    corrupt.corruptPerCodeword = 3;
    const std::vector<std::uint8_t> damaged = encodeMessage(m, corrupt);
    for (std::size_t b = 0; b < 4; ++b) {
        const ReadBack r = readBlock(damaged.data() + b * kBlockSymbols);
        // corruptPerCodeword 3 makes every codeword of every block need exactly three corrections.
        EXPECT_EQ(r.counts, (std::array<int, 4>{3, 3, 3, 3})) << "block " << b;
    }

    TransmissionFaults hits;
    hits.hitCodewords = {{0, 1, 4}, {2, 3, 2}, {2, 0, 1}, {9, 0, 1}};  // the last is beyond the message
    const std::vector<std::uint8_t> hit = encodeMessage(m, hits);
    // Read from this table, each triple is block, codeword, error count: {0,1,4} puts four errors
    // in block 0 codeword 1, {2,3,2} and {2,0,1} damage block 2, and block 9 does not exist in a
    // four-block message.
    const std::array<int, 4> hitCounts[4] = {{0, 4, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 0, 0, 0}};
    for (std::size_t b = 0; b < 4; ++b)
        EXPECT_EQ(readBlock(hit.data() + b * kBlockSymbols).counts, hitCounts[b]) << "block " << b;

    TransmissionFaults single;
    single.corruptedSymbols = {0, 61, 10000};  // the last is beyond the message and ignored
    const std::vector<std::uint8_t> two = encodeMessage(m, single);
    int differing = 0;
    for (std::size_t i = 0; i < clean.size(); ++i)
        differing += two[i] != clean[i];
    // Symbols 0 and 61 each change once; index 10000 lies beyond the message, so exactly two
    // symbols differ.
    EXPECT_EQ(differing, 2);
}

}  // namespace
}  // namespace veltrin
