#pragma once
// The one command-line grammar of every program, over getopt_long: long
// options take their value as "--opt value" or "--opt=value", short aliases
// as "-o value"; "--" ends the options. Options are matched by their full
// name only (no abbreviations), so a new option never changes what an old
// command line means. Each program turns the tokens into its own settings
// and error texts.
#include <string>
#include <vector>

namespace veltrin {

// Exit status of a command line that cannot be used.
inline constexpr int kExitUsage = 64;

struct CommandOption {
    const char* name;        // the long name, without "--"
    char shortName = 0;      // a one-letter alias ('h' for -h), or 0
    bool takesValue = false;
};

struct CommandToken {
    enum class Kind {
        Option,           // a known option, with its value when it takes one
        Argument,         // not an option (a file, "/S48000", "-")
        Unknown,          // not an option of the table
        MissingValue,     // the option is last and wants a value
        UnexpectedValue,  // "--flag=value" for an option without a value
    };
    Kind kind = Kind::Argument;
    int option = -1;      // index into the table, for Option, MissingValue and UnexpectedValue
    std::string written;  // the option as written without "=value" ("--centre", "-o"), or the argument
    std::string value;

    // Errors of the grammar itself, which earn the usage text.
    bool isGrammarError() const { return kind != Kind::Option && kind != Kind::Argument; }
};

// The tokens of argv[1..argc-1] in their order on the line.
std::vector<CommandToken> readCommandLine(int argc, const char* const* argv, const std::vector<CommandOption>& options);

// A program's own table of options, each entry holding its CommandOption as
// the member `option`; token indices are indices into that table.
template <class Entry, std::size_t N>
std::vector<CommandToken> readCommandLine(int argc, const char* const* argv, const Entry (&table)[N])
{
    std::vector<CommandOption> options;
    options.reserve(N);
    for (const Entry& entry : table)
        options.push_back(entry.option);
    return readCommandLine(argc, argv, options);
}

// Says why the command line is refused on standard error: "program: error",
// then the usage text when given, else a pointer to --help. Returns kExitUsage.
int refuseCommandLine(const char* program, const std::string& error, const char* usage);

}  // namespace veltrin
