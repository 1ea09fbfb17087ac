// The disk failing under a running headless station: the message folder
// turning read-only, the disk filling up, a file that takes no byte, and a
// settings file that cannot be read. Each fault gives its "File Error" box
// on standard error; the station keeps receiving, every file written before
// stays as it was, and the message after the fault is stored again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless_fixture.h"
#include "headless/station_files.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildInput;
using test::ChildProcess;
using test::FileTree;
using test::names;
using test::pcmOf;
using test::storedFiles;
using test::waitFor;

const std::string kStart = "2026-03-01 10:00:00";
const char* const kTexts[] = {"Before the fault", "During the fault", "After the fault"};

// A file system mounted by the test (root only); unmounted however the test
// ends, so a failed assertion leaves no mount behind.
class TestMount {
public:
    // A small tmpfs at dir.
    static bool tmpfs(const fs::path& dir, const char* size, TestMount& into)
    {
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        into.dir_ = dir;
        return true;
    }
    // dir bound onto itself read-only: what is there stays readable, nothing
    // new can be written.
    static bool readOnlyView(const fs::path& dir, TestMount& into)
    {
        if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        into.dir_ = dir;
        return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~TestMount() { release(); }
    void release()
    {
        if (!dir_.empty())
            ::umount2(dir_.c_str(), MNT_DETACH);
        dir_.clear();
    }

private:
    fs::path dir_;
};

// Writes into a new file until the file system refuses; true when it did
// with ENOSPC.
bool fillUp(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'x');
    int error = 0;
    for (int i = 0; i < 1 << 20; ++i)
        if (::write(fd, block.data(), block.size()) < 0) {
            error = errno;
            break;
        }
    ::close(fd);
    return error == ENOSPC;
}

class HeadlessDiskFaults : public test::HeadlessRun {
protected:
    static void SetUpTestSuite()
    {
        shared_ = fs::temp_directory_path() / ("veltrin-disk-faults-" + std::to_string(::getpid()));
        fs::remove_all(shared_);
        fs::create_directories(shared_);
        // Three short texts at 47 Bd, each followed by silence, so the
        // station has finished one before the next begins.
        std::string all = "sox";
        for (int i = 0; i < 3; ++i) {
            ChildProcess gen({kBin + "/veltrin-gen", "-o", part(i), "--quiet", "--trail", "2", "--speed", "32",
                              "--from", std::to_string(301 + i), "--to", "7", "--text", kTexts[i]},
                             (shared_ / "gen.out").string(), (shared_ / "gen.err").string());
            ASSERT_EQ(gen.wait(60s), 0) << gen.err();
            all += " '" + part(i) + "'";
        }
        const std::string whole = (shared_ / "all.wav").string();
        ASSERT_EQ(std::system((all + " '" + whole + "'").c_str()), 0);
        ChildProcess decode({kBin + "/veltrin-decode", "--store", (shared_ / "reference").string(), "--utc",
                             "--start-time", kStart, whole},
                            (shared_ / "decode.out").string(), (shared_ / "decode.err").string());
        ASSERT_EQ(decode.wait(60s), 0) << decode.err();
        for (const auto& [name, bytes] : storedFiles(shared_ / "reference"))
            reference_.push_back({name, bytes});
        ASSERT_EQ(reference_.size(), 3u) << decode.out();
    }
    static void TearDownTestSuite() { fs::remove_all(shared_); }

    void SetUp() override
    {
        HeadlessRun::SetUp();
        fs::create_directories(work() / "VeltrinData");
        settings("[General]\r\nuseUtc=1\r\n");
    }

    static std::string part(int i) { return (shared_ / ("part" + std::to_string(i) + ".wav")).string(); }
    // Where the station keeps the day's text messages (the day of kStart).
    fs::path textFolder() const { return work() / "VeltrinData" / "260301" / "MESSAGES.TXT"; }
    static fs::path fileOf(int i) { return reference_[static_cast<std::size_t>(i)].first; }

    // Plays the three messages through standard input: the fault comes
    // after the first is stored, goes after the second has met it.
    void receiveThroughFault(const std::function<void()>& fault, const std::function<void()>& repair,
                             const std::string& box)
    {
        auto run = station({"--utc", "--start-time", kStart, "--audio", "stdin"}, ChildInput::Pipe);
        auto play = [&](int i) {
            const std::vector<char> pcm = pcmOf(part(i));
            return !pcm.empty() && run->write(pcm.data(), pcm.size());
        };
        ASSERT_TRUE(play(0));
        ASSERT_TRUE(waitFor([&] { return storedFiles(work()).size() == 1; }, 60s)) << run->err();
        const FileTree before = storedFiles(work());
        fault();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(play(1));
        ASSERT_TRUE(waitFor([&] { return run->err().find(box) != std::string::npos; }, 60s))
            << "expected " << box << "\n" << run->err();
        repair();
        ASSERT_TRUE(play(2));
        run->closeInput();
        ASSERT_EQ(run->wait(60s), 0) << run->err();

        // Nothing written before the fault changed; the message after it is
        // stored as the reference stores it; the one that met the fault is
        // not passed off as complete.
        const FileTree after = storedFiles(work());
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_EQ(after.at(name), bytes) << name;
        }
        for (int i : {0, 2}) {
            ASSERT_TRUE(after.count(fileOf(i))) << fileOf(i) << "\n--- stored:\n" << names(after);
            EXPECT_EQ(after.at(fileOf(i)), reference_[static_cast<std::size_t>(i)].second);
        }
        if (after.count(fileOf(1))) {
            EXPECT_NE(after.at(fileOf(1)), reference_[1].second);
        }
        // The receive window shows every message, the faulty store's too.
        for (const char* text : kTexts)
            EXPECT_NE(run->out().find(text), std::string::npos) << text << "\n" << run->out();
    }

    static inline fs::path shared_;
    static inline std::vector<std::pair<std::string, std::string>> reference_;
};

TEST_F(HeadlessDiskFaults, FolderTurningReadOnly)
{
    // Root writes through permissions, so it needs a read-only mount.
    const bool root = ::geteuid() == 0;
    if (root) {
        TestMount probe;
        fs::create_directory(dir_ / "probe");
        if (!TestMount::readOnlyView(dir_ / "probe", probe))
            GTEST_SKIP() << "no read-only bind mount here: " << std::strerror(errno);
    }
    TestMount view;
    receiveThroughFault(
        [&] {
            if (!root)
                fs::permissions(textFolder(), fs::perms::owner_read | fs::perms::owner_exec);
            else
                ASSERT_TRUE(TestMount::readOnlyView(textFolder(), view)) << std::strerror(errno);
        },
        [&] {
            view.release();
            fs::permissions(textFolder(), fs::perms::owner_all);
        },
        "File Error: File Open Error!\n");
}

TEST_F(HeadlessDiskFaults, DiskFillingUp)
{
    TestMount disk;
    if (!TestMount::tmpfs(work() / "VeltrinData", "1m", disk))
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const fs::path filler = work() / "VeltrinData" / "filler";
    receiveThroughFault([&] { ASSERT_TRUE(fillUp(filler)); }, [&] { fs::remove(filler); },
                        "File Error: File Write Error!\n");
}

// Any machine: the second message's file name leads to /dev/full, which
// opens but refuses every byte with ENOSPC.
TEST_F(HeadlessDiskFaults, FileThatTakesNoByte)
{
    receiveThroughFault([&] { fs::create_symlink("/dev/full", work() / "VeltrinData" / fileOf(1)); },
                        [&] { fs::remove(work() / "VeltrinData" / fileOf(1)); },
                        "File Error: File Write Error!\n");
}

// The capture file fills its disk: the box, the file closed with a header
// that tells what it holds, and reception going on undisturbed.
TEST_F(HeadlessDiskFaults, CaptureFileOnAFullDisk)
{
    fs::create_directories(dir_ / "capture");
    TestMount disk;
    if (!TestMount::tmpfs(dir_ / "capture", "256k", disk))
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const fs::path capture = dir_ / "capture" / "rec.wav";
    auto run = station({"--utc", "--start-time", kStart, "--audio", "stdin", "--record", capture.string()},
                       ChildInput::Pipe);
    for (int i = 0; i < 3; ++i) {
        const std::vector<char> pcm = pcmOf(part(i));
        ASSERT_TRUE(run->write(pcm.data(), pcm.size()));
    }
    run->closeInput();
    ASSERT_EQ(run->wait(60s), 0) << run->err();
    EXPECT_NE(run->err().find("File Error: Wave capture file write error!\n"), std::string::npos) << run->err();
    EXPECT_NE(run->err().find("File Error: There was errors in wave capture file!\n"), std::string::npos)
        << run->err();
    FileTree expected;
    for (const auto& [name, bytes] : reference_)
        expected[name] = bytes;
    EXPECT_EQ(storedFiles(work()), expected) << names(storedFiles(work()));

    const test::WavSizes sizes = test::wavSizes(capture.string());
    EXPECT_EQ(sizes.riff, sizes.riffActual);
    EXPECT_EQ(sizes.data, sizes.dataActual);
    EXPECT_GT(sizes.data, 100000u);
}

// The settings file cannot be read: the station runs on the defaults and
// stores what it receives.
TEST_F(HeadlessDiskFaults, UnreadableSettingsFile)
{
    const fs::path ini = work() / "VELTRIN.INI";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(ini); }, false},
        {"binary garbage without line ends",
         [&] {
             std::ofstream out(ini, std::ios::binary);
             for (unsigned i = 0; i < 300000; ++i)
                 out.put(static_cast<char>((i * 7919u) >> 3));
         },
         false},
        {"no read permission",
         [&] {
             std::ofstream(ini) << "[General]\r\nuseUtc=1\r\n";
             fs::permissions(ini, fs::perms::none);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;
        fs::remove_all(ini);
        fs::remove_all(work() / "VeltrinData");
        c.make();
        auto run = station({"--start-time", kStart, "--audio", "wav:" + part(0), "--fast"});
        EXPECT_EQ(run->wait(60s), 0) << c.what << "\n" << run->err();
        EXPECT_EQ(storedFiles(work()).size(), 1u) << c.what << "\n" << run->err();
        EXPECT_NE(run->out().find(kTexts[0]), std::string::npos) << c.what << "\n" << run->out();
        fs::permissions(ini, fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace veltrin
