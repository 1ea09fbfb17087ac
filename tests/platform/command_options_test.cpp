// The shared command-line grammar: each line read into its tokens, shown
// as "kind:written=value" for a compact table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_options.h"

namespace veltrin {
namespace {

const std::vector<CommandOption> kTable = {
    {"help", 'h'}, {"fast"}, {"workdir", 0, true}, {"output", 'o', true}, {"work-mode", 0, true},
};

std::string read(std::vector<const char*> args)
{
    args.insert(args.begin(), "program");
    std::string shown;
    for (const CommandToken& t : readCommandLine(static_cast<int>(args.size()), args.data(), kTable)) {
        static const char* const kKinds[] = {"opt", "arg", "unknown", "missing", "unexpected"};
        shown += std::string(shown.empty() ? "" : " ") + kKinds[static_cast<int>(t.kind)] + ":" + t.written;
        if (t.option >= 0)
            shown += std::string("#") + kTable[static_cast<std::size_t>(t.option)].name;
        if (!t.value.empty())
            shown += "=" + t.value;
    }
    return shown;
}

TEST(CommandOptions, ReadsEveryLineIntoItsTokensInOrder)
{
    struct Case {
        std::vector<const char*> args;
        const char* tokens;
    };
    const Case cases[] = {
        {{"--workdir", "/tmp/a", "--fast"}, "opt:--workdir#workdir=/tmp/a opt:--fast#fast"},
        {{"--workdir=/tmp/a", "--fast"}, "opt:--workdir#workdir=/tmp/a opt:--fast#fast"},
        {{"--workdir=a=b"}, "opt:--workdir#workdir=a=b"},
        {{"--workdir="}, "opt:--workdir#workdir"},  // empty: the program decides
        {{"--workdir", "--fast"}, "opt:--workdir#workdir=--fast"},  // a value may start with "-"
        {{"-o", "x.wav", "-ox.wav", "--output=x.wav"},
         "opt:-o#output=x.wav opt:-o#output=x.wav opt:--output#output=x.wav"},
        {{"/S48000", "file", "--fast", "-"}, "arg:/S48000 arg:file opt:--fast#fast arg:-"},
        {{"--", "--fast", "-h"}, "arg:--fast arg:-h"},
        {{"--bogus", "--fast"}, "unknown:--bogus opt:--fast#fast"},
        {{"--bogus=1"}, "unknown:--bogus"},
        {{"--work", "d"}, "unknown:--work arg:d"},  // ambiguous prefix
        {{"--workd", "d"}, "unknown:--workd"},      // unique prefix, still not the name
        {{"--workdir"}, "missing:--workdir#workdir"},
        {{"-o"}, "missing:-o#output"},
        {{"--fast=yes"}, "unexpected:--fast#fast"},
        {{"-x"}, "unknown:-x"},
        // Qt's "-platform" holds no "h" to be read as -h, nor an "o" to take a value.
        {{"-platform", "xcb", "--help"}, "unknown:-platform arg:xcb opt:--help#help"},
        {{"-stylesheet", "a.qss"}, "unknown:-stylesheet arg:a.qss"},
        {{"-h"}, "opt:-h#help"},
        {{""}, "arg:"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(a) + " ";
        EXPECT_EQ(read(c.args), c.tokens) << shown;
    }
}

}  // namespace
}  // namespace veltrin
