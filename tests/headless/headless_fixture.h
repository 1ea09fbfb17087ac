#pragma once
// What the tests of the headless station share: a folder of each test's own
// (the station's working directory is work/ inside it), the station started
// as a child process with the test's options, and recordings made by
// veltrin-gen. The folder goes when the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "headless/child_process.h"

namespace veltrin::test {

class HeadlessRun : public ::testing::Test {
protected:
    static inline const std::string kBin = VELTRIN_BIN_DIR;

    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);  // a station that ends closes the pipes the tests write to
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrin-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" +
                info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(work());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path work() const { return dir_ / "work"; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // VELTRIN.INI in the working directory.
    void settings(const std::string& text) const { std::ofstream(work() / "VELTRIN.INI") << text; }

    // `veltrin --headless --workdir WORK` with the test's options; its
    // standard output and error go to out.txt and err.txt.
    std::unique_ptr<ChildProcess> station(const std::vector<std::string>& options,
                                          ChildInput input = ChildInput::DevNull) const
    {
        std::vector<std::string> args = {kBin + "/veltrin", "--headless", "--workdir", work().string()};
        args.insert(args.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(args, path("out.txt"), path("err.txt"), input);
    }

    // A recording made by veltrin-gen with the given message options.
    std::string generate(const std::string& name, const std::vector<std::string>& options) const
    {
        std::vector<std::string> args = {kBin + "/veltrin-gen", "-o", path(name), "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        ChildProcess gen(args, path("gen.out"), path("gen.err"));
        EXPECT_EQ(gen.wait(std::chrono::seconds(60)), 0) << gen.err();
        return path(name);
    }

    std::filesystem::path dir_;
};

}  // namespace veltrin::test
