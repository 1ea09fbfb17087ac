/*
 * Checks, by exact string, the APRS packets that AprsPacketBuilder puts on its AprsQueue for
 * received GPS, status and custom messages and for the gateway's own beacons, and the result code
 * whenever it refuses. Each check builds an AirMessage with the fixture helpers, passes its record
 * to one gate method, then drains the queue, so every row sees only what its own call queued. Rows
 * cover rounding of error rates, speed, course and minutes, comment length cuts, names taken from
 * "#;" and "#:" prefixes, damaged checks and lengths, the two switches, a full queue and random
 * bytes.
 */
#include "gateway/aprs_packets.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "packet_fixture.h"

namespace veltrin::test {
namespace {

// Header and object position for the example fix from sender 12345 with no name in its text. The
// sender appears as hex 3039 in the destination and as decimal in the object name CRVG12345; rows
// append the extension and comment.
constexpr const char* kHead = "N0CALL-PG>PG3039,TCPIP*:;CRVG12345*142213z5615.00NP03730.00Ea";

using PositionTest = BuilderTest;

TEST_F(PositionTest, ReceivedPositionsBecomeTheseExactPackets)
{
    // Speed 10 in tenths of km/h is 1.0 km/h, which the rows show is too slow for a course/speed
    // extension.
    const GpsPayload slow = positionAt(56.25, 37.5, 10);
    GpsPayload badMotion = examplePosition();
    // Flipping the low bit without resealing keeps the position valid but makes only the motion
    // check fail, so the extension is dropped.
    badMotion.motionCheck ^= 1;
    // rate and faults become the record's error rate and fault count. packet is the one string the
    // row must queue.
    struct Row {
        const char* what;
        AirMessage message;
        double rate;
        int faults;
        std::string packet;
    };
    // The error rate prints in tenths below 0.95, so 0.5 gives "0.5%"; otherwise it rounds half up
    // to a whole percent, so 0.95 gives "1%" and 2.5 gives "3%". Speed 1852 is 185.2 km/h, which
    // is 100 knots, and course 45.50 rounds to 046. Speed 20000 is 1079.9 knots, capped at 999.
    // The comment budget is 36 characters with the extension, leaving 26 after "(1.5Bd/2%)", and
    // 43 without it. Sender 5 pads to PG0005 and CRVG00005, and a fault count of -1 counts as
    // none.
    const Row rows[] = {
        {"worked example", gpsMessage("Hello"), 2.4, 0, std::string(kHead) + "090/027(1.5Bd/2%)Hello"},
        {"rate below 0.95 in tenths", gpsMessage("Hello"), 0.5, 0,
         std::string(kHead) + "090/027(1.5Bd/0.5%)Hello"},
        {"rate 0.95 rounds up", gpsMessage("Hello"), 0.95, 0, std::string(kHead) + "090/027(1.5Bd/1%)Hello"},
        {"rate 2.5 rounds up", gpsMessage("Hello"), 2.5, 0, std::string(kHead) + "090/027(1.5Bd/3%)Hello"},
        {"1.0 km/h is not moving", gpsMessage("Hello", 12345, slow), 2.4, 0, std::string(kHead) + "(1.5Bd/2%)Hello"},
        {"damaged motion drops the extension", gpsMessage("Hello", 12345, badMotion), 2.4, 0,
         std::string(kHead) + "(1.5Bd/2%)Hello"},
        {"south and west", gpsMessage("Hello", 12345, positionAt(-33.5, -70.25)), 2.4, 0,
         "N0CALL-PG>PG3039,TCPIP*:;CRVG12345*142213z3330.00SP07015.00Wa090/027(1.5Bd/2%)Hello"},
        {"call sign position", gpsMessage("#;N0CALL-10;Hi"), 2.4, 0,
         "N0CALL-10>APCRVG,TCPIP*:/142213z5615.00NP03730.00Ea090/027(1.5Bd/2%)Hi"},
        {"one-character SSID names an object", gpsMessage("#;N0CALL-9;Hi"), 2.4, 0,
         "N0CALL-PG>PG3039,TCPIP*:;N0CALL-9 *142213z5615.00NP03730.00Ea090/027(1.5Bd/2%)Hi"},
        {"name too short", gpsMessage("#;ABC;x"), 2.4, 0, std::string(kHead) + "090/027(1.5Bd/2%)#;ABC;x"},
        {"demo sender", gpsMessage("#;N0CALL-10;Hi", 65001), 2.4, 0,
         "N0CALL-PG>PGFDE9,TCPIP*:;CRVD65001*142213z5615.00NP03730.00Ea090/027(1.5Bd/2%) Corvane Demo - https://ve"},
        {"demo sender, no extension", gpsMessage("x", 65000, slow), 2.4, 0,
         "N0CALL-PG>PGFDE8,TCPIP*:;CRVD65000*142213z5615.00NP03730.00Ea(1.5Bd/2%) Corvane Demo - https://veltrin.e"},
        {"decoder faults", gpsMessage("#;N0CALL-10;Hi"), 2.4, 2,
         std::string(kHead) + "090/027(1.5Bd/2%)BAD CRC:#;N0CALL-10;Hi"},
        {"negative fault count", gpsMessage("Hello"), 2.4, -1, std::string(kHead) + "090/027(1.5Bd/2%)Hello"},
        {"low sender number", gpsMessage("Hi", 5), 2.4, 0,
         "N0CALL-PG>PG0005,TCPIP*:;CRVG00005*142213z5615.00NP03730.00Ea090/027(1.5Bd/2%)Hi"},
        {"Cyrillic and NUL", gpsMessage(cp("Щука") + std::string(1, '\0') + "!"), 2.4, 0,
         std::string(kHead) + "090/027(1.5Bd/2%)Schuka.!"},
        {"comment cut at 36 with extension", gpsMessage(std::string(40, 'c')), 2.4, 0,
         std::string(kHead) + "090/027(1.5Bd/2%)" + std::string(26, 'c')},
        {"comment cut at 43 without", gpsMessage(std::string(40, 'c'), 12345, slow), 2.4, 0,
         std::string(kHead) + "(1.5Bd/2%)" + std::string(33, 'c')},
        {"course 359.99 is north", gpsMessage("", 12345, positionAt(56.25, 37.5, 500, 35999)), 2.4, 0,
         std::string(kHead) + "000/027(1.5Bd/2%)"},
        {"course and knots round half up", gpsMessage("", 12345, positionAt(56.25, 37.5, 1852, 4550)), 2.4, 0,
         std::string(kHead) + "046/100(1.5Bd/2%)"},
        {"knots capped at 999", gpsMessage("", 12345, positionAt(56.25, 37.5, 20000, 0)), 2.4, 0,
         std::string(kHead) + "000/999(1.5Bd/2%)"},
        {"speed above 2000 km/h drops the extension", gpsMessage("Hi", 12345, positionAt(56.25, 37.5, 20001, 0)),
         2.4, 0, std::string(kHead) + "(1.5Bd/2%)Hi"},
        {"course above 360 drops the extension", gpsMessage("Hi", 12345, positionAt(56.25, 37.5, 500, 36001)), 2.4,
         0, std::string(kHead) + "(1.5Bd/2%)Hi"},
        {"minutes that would print 60 carry", gpsMessage("", 12345, positionAt(56.9999999, -37.9999999)), 2.4, 0,
         "N0CALL-PG>PG3039,TCPIP*:;CRVG12345*142213z5700.00NP03800.00Wa090/027(1.5Bd/2%)"},
        {"poles and date line", gpsMessage("", 12345, positionAt(-90.0, 180.0)), 2.4, 0,
         "N0CALL-PG>PG3039,TCPIP*:;CRVG12345*142213z9000.00SP18000.00Ea090/027(1.5Bd/2%)"},
    };
    // Each row drains the queue, so a packet left by one row cannot be taken for the next row's
    // packet.
    for (const Row& r : rows) {
        // EXPECT rather than ASSERT, so a wrong result code still lets the queued packet be
        // compared.
        EXPECT_EQ(gate(r.message, r.rate, r.faults), kAprsQueued) << r.what;
        const auto all = drain();
        ASSERT_EQ(all.size(), 1u) << r.what;
        EXPECT_EQ(all[0].first, r.packet) << r.what;
        // The second item is the station number queued with the packet, which must be the
        // message's sender.
        EXPECT_EQ(all[0].second, r.message.header.sender) << r.what;
    }
}

TEST_F(PositionTest, BodyCheckFailureMarksTheCommentAndIgnoresTheName)
{
    for (const int faultCount : {0, -1}) {
        AirMessage m = gpsMessage("#;N0CALL-10;Hi");
        // Flipping bit 8 of the body CRC makes the body check fail. With fault counts 0 and -1,
        // the comment is still prefixed "BAD CRC:", and the N0CALL-10 name is not used for the
        // header.
        m.header.bodyCrc ^= 0x0100;
        EXPECT_EQ(gate(m, 2.4, faultCount), kAprsQueued);
        EXPECT_EQ(onlyPacket(), std::string(kHead) + "090/027(1.5Bd/2%)BAD CRC:#;N0CALL-10;Hi") << faultCount;
    }
}

TEST_F(PositionTest, ShortAndOddLengthsNeverReadPastTheMessage)
{
    struct Row {
        const char* what;
        int length;
        std::string comment;
    };
    const Row rows[] = {
        {"no length", 0, "(1.5Bd/2%)"},
        {"inside the payload", 20, "(1.5Bd/2%)"},
        {"payload only", 24, "(1.5Bd/2%)"},
        {"one text byte", 25, "(1.5Bd/2%)H"},
        {"whole text", 29, "(1.5Bd/2%)Hello"},
        {"filler after the text", 40, "(1.5Bd/2%)Hello..........."},
    };
    for (const Row& r : rows) {
        AirMessage m = gpsMessage("Hello");
        // The CRC is recomputed over exactly the new length, so the body check passes and only the
        // length differs between rows.
        m.header.length = static_cast<std::uint8_t>(r.length);
        m.header.bodyCrc = crc16(m.body.data(), static_cast<std::size_t>(r.length));
        EXPECT_EQ(gate(m), kAprsQueued) << r.what;
        // Length 24 covers just the GPS payload and gives an empty comment; 25 adds "H", and 29 is
        // 24 + 5 for "Hello". At 40, the filler bytes past the text print as '.'.
        EXPECT_EQ(onlyPacket(), std::string(kHead) + "090/027" + r.comment) << r.what;
    }
    // The name's closing ';' lies beyond the length: the name stands, the text is empty.
    AirMessage m = gpsMessage("#;N0CALL-10;Hi");
    // Length 30 leaves only six text bytes after the 24-byte payload, cutting the text inside the
    // name.
    m.header.length = 30;
    m.header.bodyCrc = crc16(m.body.data(), 30);
    EXPECT_EQ(gate(m), kAprsQueued);
    EXPECT_EQ(onlyPacket(), "N0CALL-10>APCRVG,TCPIP*:/142213z5615.00NP03730.00Ea090/027(1.5Bd/2%)");
}

TEST_F(PositionTest, UnusablePositionsQueueNothing)
{
    GpsPayload noTime = examplePosition();
    // Resealing after zeroing the time keeps the checks valid, so only the missing fix time makes
    // this position unusable.
    noTime.fixTime = 0;
    noTime.sealChecks();
    GpsPayload badPosition = examplePosition();
    // Flipping the top bit without resealing damages the position check. The demo sender row shows
    // this is refused as not usable before any demo handling.
    badPosition.positionCheck ^= 0x8000;
    const struct {
        AirMessage message;
        int result;
    } rows[] = {
        {gpsMessage("Hi", 12345, noTime), kAprsNotUsable},
        {gpsMessage("Hi", 12345, badPosition), kAprsNotUsable},
        {gpsMessage("Hi", 65001, badPosition), kAprsNotUsable},
        // Checked positions off the globe are refused as unsafe, not as damaged.
        {gpsMessage("Hi", 12345, positionAt(90.01, 37.5)), kAprsUnsafePosition},
        {gpsMessage("Hi", 12345, positionAt(56.25, -180.01)), kAprsUnsafePosition},
    };
    for (const auto& r : rows)
        EXPECT_EQ(gate(r.message), r.result);
    // No refused position may leave anything on the queue.
    EXPECT_TRUE(queue.empty());
}

using TextPacketTest = BuilderTest;

TEST_F(TextPacketTest, StatusAndCustomPacketsAndTheirResults)
{
    const std::string seventy = "#;N0CALL-10;" + std::string(70, 's');
    struct Row {
        const char* what;
        bool custom;
        AirMessage message;
        int result;
        std::string packet;  // when queued
    };
    // Status text is cut to 62 characters. Sixty 'a' plus Щ, which transliterates to "Sch", would
    // make 63, so the whole letter is dropped. A custom packet is cut to 200 characters, the '>'
    // plus 199 'f'. An object-style name such as N0CALL-9, the wrong delimiter, senders 65001 and
    // 65535, and a '}' straight after the name are refused. A '}' later in the text is kept.
    const Row rows[] = {
        {"status", false, textMessage("#;N0CALL-10;Test status"), kAprsQueued, "N0CALL-10>APCRVG,TCPIP*:>Test status"},
        {"status cut at 62", false, textMessage(seventy), kAprsQueued,
         "N0CALL-10>APCRVG,TCPIP*:>" + std::string(62, 's')},
        {"status Shch dropped whole", false, textMessage("#;N0CALL-10;" + std::string(60, 'a') + cp("Щ")),
         kAprsQueued, "N0CALL-10>APCRVG,TCPIP*:>" + std::string(60, 'a')},
        {"status in Cyrillic", false, textMessage(cp("#;N0CALL-10;Всё хорошо")), kAprsQueued,
         "N0CALL-10>APCRVG,TCPIP*:>Vse khorosho"},
        {"empty status", false, textMessage("#;N0CALL-10;"), kAprsQueued, "N0CALL-10>APCRVG,TCPIP*:>"},
        {"status from an object name", false, textMessage("#;N0CALL-9;Hi"), kAprsWrongForm, ""},
        {"status with the custom delimiter", false, textMessage("#:N0CALL-10:Hi"), kAprsWrongForm, ""},
        {"status, plain text", false, textMessage("Hello"), kAprsWrongForm, ""},
        {"status from a demo sender", false, textMessage("#;N0CALL-10;Hi", 65001), kAprsDemoSender, ""},
        {"custom", true, textMessage("#:N0CALL-10:!5615.00N/03730.00E>test"), kAprsQueued,
         "N0CALL-10>APCRVG,TCPIP*:!5615.00N/03730.00E>test"},
        {"custom cut at 200", true, textMessage("#:N0CALL-10:>" + std::string(240, 'f')), kAprsQueued,
         "N0CALL-10>APCRVG,TCPIP*:>" + std::string(199, 'f')},
        {"custom with the status delimiter", true, textMessage("#;N0CALL-10;>x"), kAprsWrongForm, ""},
        {"custom from a demo sender", true, textMessage("#:N0CALL-10:>x", 65535), kAprsDemoSender, ""},
        // A pager user speaks for their own call only, never for another station.
        {"custom in third-party form", true, textMessage("#:N0CALL-10:}W1AW>APRS,TCPIP,N0CALL-10*:>forged"),
         kAprsWrongForm, ""},
        {"custom with a brace later on", true, textMessage("#:N0CALL-10:>a}b"), kAprsQueued,
         "N0CALL-10>APCRVG,TCPIP*:>a}b"},
    };
    for (const Row& r : rows) {
        // The custom flag picks which gate the same kind of text message goes through.
        const int result = r.custom ? builder.gateCustomPacket(recordOf(r.message))
                                    : builder.gateStatusReport(recordOf(r.message));
        EXPECT_EQ(result, r.result) << r.what;
        const auto all = drain();
        // A refused row must queue nothing at all, not just a different packet.
        if (r.result != kAprsQueued) {
            EXPECT_TRUE(all.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(all.size(), 1u) << r.what;
        EXPECT_EQ(all[0].first, r.packet) << r.what;
        // 12345 is textMessage's default sender, which every queued row uses.
        EXPECT_EQ(all[0].second, 12345) << r.what;
    }
}

TEST_F(TextPacketTest, BodyCrcIsCheckedAndOnlyTheMessageLengthIsUsed)
{
    AirMessage status = textMessage("#;N0CALL-10;Test status");
    // Flipping only the low CRC bit is enough for either text gate to refuse the message as not
    // usable.
    status.header.bodyCrc ^= 1;
    EXPECT_EQ(builder.gateStatusReport(recordOf(status)), kAprsNotUsable);
    AirMessage custom = textMessage("#:N0CALL-10:>x");
    custom.header.bodyCrc ^= 1;
    EXPECT_EQ(builder.gateCustomPacket(recordOf(custom)), kAprsNotUsable);

    AirMessage shortened = textMessage("#;N0CALL-10;Test status");
    // Length 16 keeps "#;N0CALL-10;" plus "Test" (12 + 4), so the status reads ">Test".
    shortened.header.length = 16;
    shortened.header.bodyCrc = crc16(shortened.body.data(), 16);
    EXPECT_EQ(builder.gateStatusReport(recordOf(shortened)), kAprsQueued);
    EXPECT_EQ(onlyPacket(), "N0CALL-10>APCRVG,TCPIP*:>Test");
    // onlyPacket has already drained the queue, so an empty queue here confirms exactly one packet
    // was queued.
    EXPECT_TRUE(queue.empty());
}

TEST_F(TextPacketTest, CustomPacketsSwitchedOff)
{
    settings.CustomPacketEnabled = 0;
    const AirMessage m = textMessage("#:N0CALL-10:!5615.00N/03730.00E>test");
    // With custom packets switched off, the custom gate answers kAprsQueueFull and queues nothing.
    EXPECT_EQ(builder.gateCustomPacket(recordOf(m)), kAprsQueueFull);
    EXPECT_TRUE(queue.empty());
}

using BeaconTest = BuilderTest;

TEST_F(BeaconTest, OwnBeaconsFromTheOwnFixAndSettings)
{
    setClockSource([] { return kFixTime; });
    initOwnFix(own, 56.25, 37.5);
    settings.PositionBeacon = "Test";
    EXPECT_EQ(builder.sendPositionBeacon(), kAprsQueued);
    // "Status " is 7 characters, so 70 'x' is cut to 55, giving the same 62-character status limit
    // as received reports.
    settings.StatusBeacon = cp("Статус ") + std::string(70, 'x');
    EXPECT_EQ(builder.sendStatusBeacon(), kAprsQueued);
    settings.PositionBeacon = std::string(50, 'p');
    own.latitude = -0.5;
    own.longitude = -0.25;
    EXPECT_EQ(builder.sendPositionBeacon(), kAprsQueued);
    const auto all = drain();
    ASSERT_EQ(all.size(), 3u);
    // Own position beacons use the "/" symbol table and symbol 'r', unlike the 'P' and 'a' of
    // gated objects.
    EXPECT_EQ(all[0].first, "N0CALL-PG>APCRVG,TCPIP*:/142213z5615.00N/03730.00ErTest");
    EXPECT_EQ(all[1].first, "N0CALL-PG>APCRVG,TCPIP*:>Status " + std::string(55, 'x'));
    // -0.5 and -0.25 print as 0030.00S and 00015.00W. The 50-character beacon text is cut to 43.
    EXPECT_EQ(all[2].first, "N0CALL-PG>APCRVG,TCPIP*:/142213z0030.00S/00015.00Wr" + std::string(43, 'p'));
    for (const auto& [packet, station] : all)
        EXPECT_EQ(station, 0) << packet;
}

TEST_F(BeaconTest, OwnPositionOffTheGlobeIsNotSent)
{
    initOwnFix(own, 91.0, 37.5);
    // An own fix off the globe or with a NaN coordinate gives kAprsNotUsable, not the
    // kAprsUnsafePosition that received positions get.
    EXPECT_EQ(builder.sendPositionBeacon(), kAprsNotUsable);
    initOwnFix(own, 56.25, std::nan(""));
    EXPECT_EQ(builder.sendPositionBeacon(), kAprsNotUsable);
    EXPECT_TRUE(queue.empty());
}

// Every builder, with input it would otherwise queue.
struct AllBuilders : BuilderTest {
    // Returns results in a fixed order: position gate, status, custom, position beacon, status
    // beacon. All five share one queue.
    std::vector<int> callEach()
    {
        const AirMessage gps = gpsMessage("Hello");
        const AirMessage status = textMessage("#;N0CALL-10;Test status");
        const AirMessage custom = textMessage("#:N0CALL-10:>x");
        return {gate(gps), builder.gateStatusReport(recordOf(status)),
                builder.gateCustomPacket(recordOf(custom)), builder.sendPositionBeacon(),
                builder.sendStatusBeacon()};
    }
};

TEST_F(AllBuilders, GateOff)
{
    settings.VeltrinEnabled = 0;
    EXPECT_EQ(callEach(), std::vector<int>(5, kAprsGateOff));
    // The main switch takes precedence: with custom packets also off, every builder still answers
    // kAprsGateOff.
    settings.CustomPacketEnabled = 0;
    EXPECT_EQ(callEach(), std::vector<int>(5, kAprsGateOff));
    EXPECT_TRUE(queue.empty());
}

TEST_F(AllBuilders, FullQueueRefusesWithoutOverwriting)
{
    for (int i = 0; i < AprsQueue::kMaxWaiting; ++i)
        ASSERT_TRUE(queue.push("waiting " + std::to_string(i), 100 + i));
    // Every builder refuses on a full queue. The checks below show the 14 waiting entries are kept
    // unchanged and in order.
    EXPECT_EQ(callEach(), std::vector<int>(5, kAprsQueueFull));
    EXPECT_EQ(queue.waiting(), 14);
    const auto all = drain();
    ASSERT_EQ(all.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(all[i].first, "waiting " + std::to_string(i));
        EXPECT_EQ(all[i].second, 100 + i);
    }
    // One free place again: the next packet is taken.
    ASSERT_TRUE(queue.push("x", 1));
    EXPECT_EQ(callEach()[0], kAprsQueued);
}

// Whatever arrives, every builder returns one of its results, and what it
// queues is printable ASCII without bar or tilde, within 254 characters.
TEST_F(AllBuilders, AnyBytesFromTheAir)
{
    // A fixed seed makes all 20000 rounds the same on every run, so any failure repeats.
    std::mt19937 rng(20240405);
    const auto byte = [&rng] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    const std::string starts[] = {"", "#;", "#:", "#;N0CALL-10;", "#:N0CALL-10:", "#;N0C-1"};
    for (int round = 0; round < 20000; ++round) {
        AirMessage m;
        for (auto& b : m.body)
            b = byte();
        const std::string& start = starts[rng() % std::size(starts)];
        const bool gpsBody = rng() & 1;
        // The chosen prefix goes at the start of the body, or just after the GPS payload for
        // GPS-shaped bodies, so name parsing is exercised on both layouts.
        const std::size_t at = gpsBody ? kGpsPayloadBytes : 0;
        std::copy(start.begin(), start.end(), m.body.begin() + static_cast<long>(at));
        if (gpsBody) {
            GpsPayload p = GpsPayload::fromBytes(m.body.data());
            // Half of the GPS bodies are resealed, so their checks pass and formatting is reached
            // rather than stopping at damaged checks.
            if (rng() & 1)
                p.sealChecks();
            p.toBytes(m.body.data());
        }
        m.header.length = byte();
        // One sender in three falls in 65000–65535, the range the rows above treat as demo
        // senders.
        m.header.sender = static_cast<std::uint16_t>(rng() % 3 == 0 ? 65000 + rng() % 536 : rng() & 0xFFFF);
        // Half the CRCs match the random length, so the body check passes about half the time.
        m.header.bodyCrc = (rng() & 1) ? crc16(m.body.data(), m.header.length) : static_cast<std::uint16_t>(rng());
        // Fault counts span -1 to 2, and error rates span -50.0 to 149.9 in steps of 0.1,
        // including negative values.
        const int faults = static_cast<int>(rng() % 4) - 1;
        const double rate = (rng() % 2000) / 10.0 - 50.0;
        settings.CustomPacketEnabled = static_cast<int>(rng() & 1);

        // All three gates see the same message, so every drained packet must carry this round's
        // sender.
        const int results[] = {builder.gatePositionReport(recordOf(m, rate, faults, "23Bd")),
                               builder.gateStatusReport(recordOf(m)), builder.gateCustomPacket(recordOf(m))};
        for (const int r : results)
            ASSERT_TRUE(r == kAprsQueued || r == kAprsNotUsable || r == kAprsWrongForm || r == kAprsDemoSender ||
                        r == kAprsQueueFull || r == kAprsUnsafePosition)
                << r;
        for (const auto& [packet, station] : drain()) {
            ASSERT_LE(packet.size(), 254u);
            ASSERT_EQ(station, m.header.sender);
            for (const char c : packet)
                ASSERT_TRUE(c >= 32 && c <= 126 && c != '|' && c != '~') << packet;
        }
    }
}

}  // namespace
}  // namespace veltrin::test
