// The three programs as a new user first meets them, on a machine without a
// display: --help and --version answer without loading Qt, and the window
// without a display says how to run the station instead of aborting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/version.h"
#include "platform/command_options.h"
#include "headless/child_process.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

const std::string kBin = VELTRIN_BIN_DIR;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

std::string commandText(const std::string& program, const std::vector<std::string>& args)
{
    std::string shown = program;
    for (const std::string& a : args)
        shown += " " + a;
    return shown;
}

class ProgramInfo : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("veltrin-info-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The child runs with DISPLAY and WAYLAND_DISPLAY unset; no Qt
        // platform that needs no display may stand in for them either.
        ::unsetenv("QT_QPA_PLATFORM");
    }
    void TearDown() override { fs::remove_all(dir_); }

    ProgramRun run(const std::string& program, const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {kBin + "/" + program};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, (dir_ / "out.txt").string(), (dir_ / "err.txt").string());
        const int status = child.wait(20s);
        return {status, child.out(), child.err()};
    }

    fs::path dir_;
};

TEST_F(ProgramInfo, HelpAndVersionAnswerWithoutADisplay)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        bool version;  // else help
    };
    const Case cases[] = {
        {"veltrin", {"--help"}, false},
        {"veltrin", {"-h"}, false},
        {"veltrin", {"--headless", "--help"}, false},
        {"veltrin", {"-platform", "xcb", "--help"}, false},  // Qt's option ahead of it
        {"veltrin", {"--version"}, true},
        {"veltrin", {"--headless", "--version"}, true},
        {"veltrin", {"--audio", "udp:7355", "--version"}, true},
        {"veltrin-decode", {"--help"}, false},
        {"veltrin-decode", {"--version"}, true},
        {"veltrin-gen", {"--help"}, false},
        {"veltrin-gen", {"--version"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandText(c.program, c.args));
        if (!fs::exists(kBin + "/" + c.program))
            continue;  // built without the window
        const ProgramRun r = run(c.program, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (c.version) {
            EXPECT_EQ(r.out, std::string(c.program) + " " + kVeltrinVersion + "\n");
        } else {
            EXPECT_EQ(r.out.rfind("Usage: " + std::string(c.program) + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos);
        }
    }
}

TEST_F(ProgramInfo, StationHelpIsOneTextForTheWindowAndTheHeadlessStation)
{
    if (!fs::exists(kBin + "/veltrin"))
        GTEST_SKIP() << "built without the window";
    const ProgramRun r = run("veltrin", {"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* text : {"Usage: veltrin [OPTION]", "veltrin --headless [OPTION]", "--audio SOURCE", "--fast",
                             "--enhanced", "--workdir", "--list-audio", "--record", "/S<rate>", "-platform", " 69 "})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(ProgramInfo, WindowWithoutADisplaySaysSoAndPointsToTheHeadlessStation)
{
    if (!fs::exists(kBin + "/veltrin"))
        GTEST_SKIP() << "built without the window";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--audio", "udp:7355"},
        {"/S48012.5"},
        {"-platform", "xcb"},
        {"--bogus"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(commandText("veltrin", args));
        const ProgramRun r = run("veltrin", args);
        EXPECT_EQ(r.status, 69) << r.err;
        EXPECT_EQ(r.out, "");
        // One line: that there is no display, the way without one, the help.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("veltrin --headless"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("veltrin --help"), std::string::npos) << r.err;
    }
}

// A DISPLAY that names no running X server (an SSH session whose forwarding
// is gone) gets the same kind of line instead of Qt's abort.
TEST_F(ProgramInfo, WindowWithADisplayThatCannotBeReachedSaysSo)
{
    if (!fs::exists(kBin + "/veltrin"))
        GTEST_SKIP() << "built without the window";
    const std::string display = ":" + std::to_string(40000 + ::getpid() % 20000);
    ChildProcess child({"/usr/bin/env", "DISPLAY=" + display, kBin + "/veltrin"}, (dir_ / "out.txt").string(),
                       (dir_ / "err.txt").string());
    EXPECT_EQ(child.wait(20s), 69) << child.err();
    const std::string err = child.err();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("DISPLAY=" + display + " cannot be reached"), std::string::npos) << err;
    EXPECT_NE(err.find("veltrin --headless"), std::string::npos) << err;
}

// One grammar in the three programs: "--opt value" and "--opt=value" mean the
// same; an unknown option or a missing value gets the usage text and 64.
TEST_F(ProgramInfo, EveryProgramReadsOneCommandLineGrammar)
{
    const std::string wav = std::string(VELTRIN_TEST_DATA) + "/known_gps_s32.wav";
    const std::string out = (dir_ / "gen.wav").string();
    const std::string work = (dir_ / "work").string();
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* shown;  // in standard output with 0, else in standard error
    };
    const Case cases[] = {
        {"veltrin", {"--headless", "--workdir", work, "--list-ports"}, 0, "COM"},
        {"veltrin", {"--headless", "--workdir=" + work, "--list-ports"}, 0, "COM"},
        {"veltrin", {"--headless", "--audio=tape:1"}, 64, "unknown audio source"},
        {"veltrin", {"--headless", "--bogus"}, 64, "unknown argument '--bogus'"},
        {"veltrin", {"--headless", "--work", work}, 64, "unknown argument '--work'"},  // no abbreviations
        {"veltrin", {"--headless", "--fast=yes"}, 64, "option '--fast' takes no value"},
        {"veltrin", {"--headless", "--workdir"}, 64, "option '--workdir' needs a value"},
        {"veltrin", {"--headless", "--workdir="}, 64, "option '--workdir' needs a value"},
        {"veltrin-decode", {"--centre", "1700", "--sampling-freq", "48000", wav}, 0, "CRC OK"},
        {"veltrin-decode", {"--centre=1700", "--sampling-freq=48000", wav}, 0, "CRC OK"},
        {"veltrin-decode", {"--json", "--", wav}, 0, "\"crcOk\":true"},
        {"veltrin-decode", {"--bogus", wav}, 64, "unknown option --bogus"},
        {"veltrin-decode", {wav, "--centre"}, 64, "--centre needs a value"},
        {"veltrin-gen", {"-o", out, "--speed", "16", "--text", "a b"}, 0, "speed 16, type 5"},
        {"veltrin-gen", {"--output=" + out, "--speed=16", "--text=a b"}, 0, "speed 16, type 5"},
        {"veltrin-gen", {"-o", out, "--bogus", "1"}, 64, "unknown option --bogus"},
        {"veltrin-gen", {"-o", out, "--speed"}, 64, "option --speed: needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandText(c.program, c.args));
        if (!fs::exists(kBin + "/" + c.program))
            continue;  // built without the window
        const ProgramRun r = run(c.program, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.shown), std::string::npos) << r.out << r.err;
        if (c.status == kExitUsage) {
            EXPECT_NE(r.err.find("Usage: " + std::string(c.program) + " "), std::string::npos) << r.err;
        }
    }
    if (fs::exists(kBin + "/veltrin")) {  // the headless cases made it
        EXPECT_TRUE(fs::is_directory(work));
    }
}

}  // namespace
}  // namespace veltrin
