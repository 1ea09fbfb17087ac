/*
 * Turns an outgoing message into the block symbols the modulator sends. sealedHeader fills in the
 * length and both CRCs; messageBlocks lays out the header block and the body blocks with their
 * sync patterns; encodeBlocks codes each block into kBlockSymbols symbols. encodeMessage then
 * damages those symbols as TransmissionFaults asks. All of its random choices come from one
 * SignalRng seeded with faults.seed, so the same faults give the same symbols.
 */
#include "modem/transmission.h"

#include <algorithm>
#include <cstring>

#include "modem/block_encoder.h"
#include "modem/crc16.h"
#include "modem/signal_rng.h"

namespace veltrin {

void sealHeaderCrc(Msg_header& header)
{
    std::uint8_t bytes[kMsgHeaderBytes];
    header.toBytes(bytes);
    // The last two header bytes hold headerCrc itself and are left out of the CRC. toBytes must
    // run first so that the CRC covers the current fields.
    header.headerCrc = crc16(bytes, kMsgHeaderBytes - 2);
}

Msg_header sealedHeader(const OutgoingMessage& message)
{
    Msg_header h;
    h.type = message.type;
    h.flags = message.flags;
    h.recipient = message.recipient;
    h.sender = message.sender;
    h.msgNumber = message.msgNumber;
    // The length byte holds at most 255, and the body CRC covers only that many bytes.
    h.length = static_cast<std::uint8_t>(std::min<std::size_t>(message.body.size(), 255));
    h.bodyCrc = crc16(message.body.data(), h.length);
    sealHeaderCrc(h);
    return h;
}

std::vector<OutgoingBlock> messageBlocks(const OutgoingMessage& message, bool wrongHeaderCrc, bool wrongBodyCrc)
{
    std::vector<OutgoingBlock> blocks;
    if (message.body.size() > static_cast<std::size_t>(kMaxMessageBody))
        return blocks;
    Msg_header h = sealedHeader(message);
    // The body CRC is damaged and the header resealed, so the header still passes its own check
    // while the body does not.
    if (wrongBodyCrc) {
        h.bodyCrc ^= 0x5A5A;
        sealHeaderCrc(h);
    }
    // The header CRC is damaged only after sealing, so it stays wrong.
    if (wrongHeaderCrc)
        h.headerCrc ^= 0x0101;
    OutgoingBlock header;
    h.toBytes(header.bytes);
    std::memcpy(header.sync, HeaderSync, sizeof header.sync);
    blocks.push_back(header);

    const std::size_t n = message.body.size();
    // Example: a 25-byte body gives blocks at offsets 0, 12 and 24; the last takes 1 byte, is
    // zero-padded, and alone gets LastSync. An empty body gives the header block only.
    for (std::size_t at = 0; at < n; at += kBlockBytes) {
        OutgoingBlock b;
        const std::size_t take = std::min<std::size_t>(kBlockBytes, n - at);
        std::memcpy(b.bytes, message.body.data() + at, take);
        const bool last = at + kBlockBytes >= n;
        std::memcpy(b.sync, last ? LastSync : NextSync, sizeof b.sync);
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<std::uint8_t> encodeBlocks(const std::vector<OutgoingBlock>& blocks)
{
    // Block i occupies symbols i·kBlockSymbols onwards.
    std::vector<std::uint8_t> symbols(blocks.size() * kBlockSymbols);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EncodeBlock(blocks[i].bytes, blocks[i].sync, symbols.data() + i * kBlockSymbols);
    return symbols;
}

namespace {
// Changes `count` distinct positions of codeword q of block b to other values.
void corruptCodeword(std::vector<std::uint8_t>& symbols, std::size_t b, int q, int count, SignalRng& rng)
{
    // Clamped so the shuffle never runs past the kRsLength positions of a codeword.
    count = std::clamp(count, 0, kRsLength);
    int positions[kRsLength];
    for (int i = 0; i < kRsLength; ++i)
        positions[i] = i;
    for (int i = 0; i < count; ++i) {  // partial Fisher-Yates
        std::swap(positions[i], positions[i + rng.below(kRsLength - i)]);
        // The four codewords are interleaved within a block: symbol j of codeword q sits at 4j +
        // q.
        std::uint8_t& s = symbols[b * kBlockSymbols + 4 * positions[i] + q];
        // Adding 1 keeps the XOR away from 0, which would leave the symbol unchanged.
        s = static_cast<std::uint8_t>(s ^ (1 + rng.below(15)));
    }
}

// Changes `count` distinct positions of every codeword of every block.
void corruptCodewords(std::vector<std::uint8_t>& symbols, int count, SignalRng& rng)
{
    const std::size_t blocks = symbols.size() / kBlockSymbols;
    for (std::size_t b = 0; b < blocks; ++b)
        for (int q = 0; q < kBlockCodewords; ++q)
            corruptCodeword(symbols, b, q, count, rng);
}
}  // namespace

std::vector<std::uint8_t> encodeMessage(const OutgoingMessage& message, const TransmissionFaults& faults,
                                        std::string* error)
{
    // Checked here as well, so the caller gets error text; messageBlocks alone would just return
    // no blocks.
    if (message.body.size() > static_cast<std::size_t>(kMaxMessageBody)) {
        if (error)
            *error = "message body longer than 252 bytes";
        return {};
    }
    std::vector<OutgoingBlock> blocks = messageBlocks(message, faults.wrongHeaderCrc, faults.wrongBodyCrc);
    std::vector<std::uint8_t> symbols = encodeBlocks(blocks);
    SignalRng rng(faults.seed);

    // Dropped blocks keep their time on the air but carry random symbols, as
    // a block lost in a fade or a burst of interference would.
    for (int d : faults.droppedBlocks) {
        // Fault numbers count data blocks, and list entry 0 is the header. Numbers out of range
        // are skipped.
        const std::size_t block = static_cast<std::size_t>(d) + 1;  // after the header
        if (d < 0 || block >= blocks.size())
            continue;
        for (int i = 0; i < kBlockSymbols; ++i)
            symbols[block * kBlockSymbols + i] = static_cast<std::uint8_t>(rng.below(16));
    }
    if (faults.noHeader)
        symbols.erase(symbols.begin(), symbols.begin() + kBlockSymbols);
    corruptCodewords(symbols, faults.corruptPerCodeword, rng);
    for (const CodewordHit& hit : faults.hitCodewords)
        if (hit.block >= 0 && static_cast<std::size_t>(hit.block) < symbols.size() / kBlockSymbols &&
            hit.codeword >= 0 && hit.codeword < kBlockCodewords)
            corruptCodeword(symbols, static_cast<std::size_t>(hit.block), hit.codeword, hit.count, rng);
    // A fixed XOR that draws nothing from the generator; out-of-range symbol numbers are ignored.
    for (int s : faults.corruptedSymbols)
        if (s >= 0 && static_cast<std::size_t>(s) < symbols.size())
            symbols[s] = static_cast<std::uint8_t>(symbols[s] ^ 0x09);
    return symbols;
}

}  // namespace veltrin
