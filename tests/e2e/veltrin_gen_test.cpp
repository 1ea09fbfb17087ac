// veltrin-gen as a user runs it: WAV files it writes are decoded by the
// station's file decoding, and bad command lines are refused with exit 64.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/file_decoding.h"
#include "audio/wave_read.h"
#include "e2e/receiving_station.h"
#include "modem/decoder_test_util.h"
#include "modem/gps_payload.h"
#include "transmitter/wav_fixture.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the temp path, named from the process id and the test
// name, and TearDown removes it again.
class VeltrinGen : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("veltrin-gen-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Exit status of veltrin-gen with the arguments (each quoted for the shell).
    int run(const std::vector<std::string>& args)
    {
        // The program path and every argument are wrapped in single quotes, so spaces, commas and
        // non-ASCII letters reach the program as one argument each.
        std::string cmd = "'" + std::string(VELTRIN_BIN_DIR) + "/veltrin-gen'";
        for (const std::string& a : args)
            cmd += " '" + a + "'";
        // Standard output and standard error both go to out.txt, which each run overwrites.
        cmd += " >'" + (dir_ / "out.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        // A run that ends by a signal rather than an exit reports -1, which matches no expected
        // status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Every command line below must be refused with 64 and leave no output file; --help still exits 0,
// and an output path in a missing directory exits 73.
TEST_F(VeltrinGen, BadCommandLinesAreRefusedWithUsageStatus)
{
    const std::string out = path("x.wav");
    const std::vector<std::vector<std::string>> cases = {
        {"--text", "no output file"},
        {"-o", out, "--bogus", "1"},
        {"-o", out, "--speed"},
        {"-o", out, "--speed", "8"},
        {"-o", out, "--rate", "44100"},
        {"-o", out, "--bits", "24"},
        {"-o", out, "--snr", "loud"},
        {"-o", out, "--from", "65536"},
        {"-o", out, "--lat", "91"},
        {"-o", out, "--gps-time", "2024-13-01T00:00:00Z"},
        {"-o", out, "--body-hex", "ABC"},
        {"-o", out, "--block", "000102030405060708090a0b/0,3,5,16"},
        {"-o", out, "--text", std::string(253, 'x')},
        {"-o", out, "--type", "gps", "--text", std::string(229, 'x')},
        {"-o", out, "--type", "ack", "--text", "acks carry no text"},
        {"-o", out, "--signal-channel", "left"},
        {"-o", out, "--lsb=yes"},
        {"-o", out, "stray"},
        {"-o", out, "--fading", "0"},
        {"-o", out, "--fading", "10:"},
        {"-o", out, "--crashes", "5:0"},
        {"-o", out, "--carriers", "2.5"},
        {"-o", out, "--carriers", "17"},
        {"-o", out, "--corrupt-codeword", "0:4:1"},
        {"-o", out, "--corrupt-codeword", "1:2"},
        {"-o", out, "--corrupt-codeword", "1:2:0"},
        {"-o", out, "--corrupt-codeword", "22:0:1"},
    };
    for (const auto& args : cases) {
        std::string shown;
        // Long arguments, such as the 253-character text, are cut to 20 characters in the failure
        // message.
        for (const auto& a : args)
            shown += a.substr(0, 20) + " ";
        EXPECT_EQ(run(args), 64) << shown;
        // A refused command line writes no WAV file at all.
        EXPECT_FALSE(fs::exists(out)) << shown;
    }
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(run({"-o", (dir_ / "no-such-dir" / "x.wav").string()}), 73);
}

TEST_F(VeltrinGen, EightBitStereoFileAtTwelveKilohertzDecodes)
{
    const std::string wav = path("two.wav");
    // Two messages go into one file, split by --message, and the options after it apply to the
    // second: the text is sent at speed 16 from 31000, and the GPS report at speed 32 from 20202.
    ASSERT_EQ(run({"-o", wav, "--rate", "12000", "--bits", "8", "--channels", "2", "--signal-channel", "left",
                   "--speed", "16", "--from", "31000", "--to", "2", "--number", "42", "--text", "Привет, мир!",
                   "--message", "--type", "gps", "--speed", "32", "--from", "20202", "--to", "7", "--number", "43",
                   "--lat", "-33.5", "--lon", "-70.25", "--gps-time", "2024-04-05T19:34:38Z", "--gps-speed",
                   "36.2", "--gps-course", "271.5", "--gps-alt", "540", "--gps-accuracy", "4.8", "--text",
                   "Santiago"}),
              0);
    const test::WavData data = test::readWav(wav);
    ASSERT_TRUE(data.ok);
    EXPECT_EQ(data.rate, 12000);
    EXPECT_EQ(data.bits, 8);
    EXPECT_EQ(data.channels, 2);

    // The station keeps its default 48 kHz settings while the file is at 12 kHz; decodeWaveFile
    // must still finish and yield both messages in the order they were sent.
    test::ReceivingStation station;
    TWaveRead reader;
    ASSERT_EQ(decodeWaveFile(wav, reader, station.chain(), station.state()), FileDecodeResult::Finished);
    ASSERT_EQ(station.messages().size(), 2u);

    const ReceivedMessage& text = station.messages()[0];
    EXPECT_EQ(text.speed, 16);
    EXPECT_EQ(text.header.sender, 31000);
    EXPECT_EQ(text.header.msgNumber, 42);
    EXPECT_EQ(std::string(text.body.begin(), text.body.begin() + text.header.length),
              "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!");  // Windows-1251
    EXPECT_EQ(text.faultCount, 0);

    const ReceivedMessage& gps = station.messages()[1];
    EXPECT_EQ(gps.speed, 32);
    EXPECT_EQ(gps.header.type, 6);
    EXPECT_EQ(gps.header.flags, 0xA4);
    EXPECT_EQ(gps.header.length, 32);
    // The independent transmitter's payload for the same position.
    EXPECT_EQ(std::vector<std::uint8_t>(gps.body.begin(), gps.body.begin() + 24),
              test::fromHex("4e521066295c8fea713d0ad36a010e6a1c0230009f15bd95"));
    EXPECT_EQ(gpsPositionQuality(gps.body.data()), 2);
}

TEST_F(VeltrinGen, MessagesComeThroughFadingCrashesAndCarriers)
{
    const std::string wav = path("band.wav");
    // Noise, fading, crashes and interfering carriers are all mixed into one file that carries two
    // messages at different speeds.
    ASSERT_EQ(run({"-o", wav, "--snr", "8", "--fading", "6:6", "--crashes", "30:8000", "--carriers", "2:800",
                   "--speed", "32", "--text", "Through the static", "--message", "--speed", "16", "--number", "2",
                   "--text", "and the fading"}),
              0);
    test::ReceivingStation station;
    TWaveRead reader;
    ASSERT_EQ(decodeWaveFile(wav, reader, station.chain(), station.state()), FileDecodeResult::Finished);
    ASSERT_EQ(station.messages().size(), 2u);
    const char* const texts[] = {"Through the static", "and the fading"};
    for (int i = 0; i < 2; ++i) {
        const ReceivedMessage& m = station.messages()[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::string(m.body.begin(), m.body.begin() + m.header.length), texts[i]);
        EXPECT_EQ(m.faultCount, 0);
    }
}

// Four symbols of every header codeword and three of a data codeword sent
// wrong: both decoding modes correct them to the same message.
TEST_F(VeltrinGen, CorruptedCodewordsComeOutTheSameInBothModes)
{
    const std::string wav = path("crashed.wav");
    // The five --corrupt-codeword options make four corruptions of four symbols each and one of
    // three symbols.
    ASSERT_EQ(run({"-o", wav, "--rate", "12000", "--speed", "32", "--text", "Hit by static, still whole",
                   "--corrupt-codeword", "0:0:4", "--corrupt-codeword", "0:1:4", "--corrupt-codeword", "0:2:4",
                   "--corrupt-codeword", "0:3:4", "--corrupt-codeword", "2:1:3"}),
              0);
    // The same recording is decoded through decodeRecording once in each mode, not through the
    // ReceivingStation.
    for (const bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced" : "standard");
        test::RecordingSink sink;
        ASSERT_TRUE(test::decodeRecording(wav, enhanced, sink));
        ASSERT_EQ(sink.messages.size(), 1u);
        const ReceivedMessage& m = sink.messages[0];
        EXPECT_EQ(std::string(m.body.begin(), m.body.begin() + m.header.length), "Hit by static, still whole");
        EXPECT_EQ(m.faultCount, 0);
        // Every corrupted symbol is counted as corrected: 4 codewords × 4 symbols + 3 symbols =
        // 19.
        EXPECT_EQ(m.correctedErrors, 19);
    }
}

TEST_F(VeltrinGen, ClockErrorInTheFileIsCorrectedByTheCalibratedRate)
{
    const std::string wav = path("fast-card.wav");
    // The file is written the way a card running at 48012 Hz instead of 48000 Hz would record it,
    // with noise below the signal level and a fixed noise seed so the run repeats.
    ASSERT_EQ(run({"-o", wav, "--real-rate", "48012", "--snr", "-3", "--noise-seed", "7", "--speed", "4", "--text",
                   "From a sound card running at 48012 Hz", "--offset", "12.5"}),
              0);
    test::ReceiverOptions calibrated;
    calibrated.samplingFreq = 48012.0;
    // Giving the station the real rate sets its decimated rate to 48012 × 0.25 = 12003 Hz, which
    // matches the file's clock.
    test::ReceivingStation station(calibrated);
    TWaveRead reader;
    ASSERT_EQ(decodeWaveFile(wav, reader, station.chain(), station.state()), FileDecodeResult::Finished);
    ASSERT_EQ(station.messages().size(), 1u);
    const ReceivedMessage& m = station.messages()[0];
    EXPECT_EQ(std::string(m.body.begin(), m.body.begin() + m.header.length), "From a sound card running at 48012 Hz");
    EXPECT_EQ(m.faultCount, 0);
}

}  // namespace
}  // namespace veltrin
