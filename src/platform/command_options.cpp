#include "platform/command_options.h"

#include <getopt.h>

#include <cstdio>

namespace veltrin {

namespace {

// Long options report themselves above every character a short one can be.
constexpr int kLongBase = 256;

std::string withoutValue(const std::string& element)
{
    return element.rfind("--", 0) == 0 ? element.substr(0, element.find('=')) : element;
}

}  // namespace

std::vector<CommandToken> readCommandLine(int argc, const char* const* argv, const std::vector<CommandOption>& options)
{
    // "-": arguments come back in their place on the line, never moved
    // behind the options; ":": a missing value is told apart from an
    // unknown option.
    std::string shortSpec = "-:";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const CommandOption& o = options[i];
        longOptions.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr,
                               kLongBase + static_cast<int>(i)});
        if (o.shortName) {
            shortSpec += o.shortName;
            if (o.takesValue)
                shortSpec += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    auto shortIndex = [&](int c) {
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].shortName == c)
                return static_cast<int>(i);
        return -1;
    };

    // getopt_long never writes to the strings; with arguments in order it
    // does not reorder the array either.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);

    std::vector<CommandToken> tokens;
    // getopt keeps its state in globals: 0 starts it afresh; it prints nothing.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int at = optind == 0 ? 1 : optind;  // the element this call reads (first of a cluster too)
        const int c = getopt_long(argc, args.data(), shortSpec.c_str(), longOptions.data(), nullptr);
        if (c == -1)
            break;
        const std::string element = at < argc ? argv[at] : "";
        CommandToken token;
        if (c == 1) {
            token.written = optarg ? optarg : "";
            tokens.push_back(std::move(token));
            continue;
        }
        const int code = c == '?' || c == ':' ? optopt : c;
        const bool isLong = element.rfind("--", 0) == 0;
        token.kind = c == '?' ? CommandToken::Kind::Unknown
                     : c == ':' ? CommandToken::Kind::MissingValue
                                : CommandToken::Kind::Option;
        token.option = code >= kLongBase ? code - kLongBase : isLong ? -1 : shortIndex(code);
        token.written = isLong || token.option < 0 ? withoutValue(element) : std::string("-") + static_cast<char>(code);
        if (c == '?' && isLong && token.option >= 0)
            token.kind = CommandToken::Kind::UnexpectedValue;  // "--flag=value"
        // getopt_long takes a unique abbreviation; this grammar does not.
        if (isLong && token.option >= 0 && token.written != std::string("--") + options[token.option].name)
            token.option = -1;
        if (token.option < 0) {
            token.kind = CommandToken::Kind::Unknown;
            // The rest of an unknown cluster ("-platform") is not a row of
            // short options.
            while (!isLong && optind == at &&
                   getopt_long(argc, args.data(), shortSpec.c_str(), longOptions.data(), nullptr) != -1) {
            }
        } else if (token.kind == CommandToken::Kind::Option && optarg) {
            token.value = optarg;
        }
        tokens.push_back(std::move(token));
    }
    // What follows "--".
    for (int i = optind; i < argc; ++i) {
        CommandToken token;
        token.written = argv[i];
        tokens.push_back(std::move(token));
    }
    return tokens;
}

int refuseCommandLine(const char* program, const std::string& error, const char* usage)
{
    if (usage)
        std::fprintf(stderr, "%s: %s\n\n%s", program, error.c_str(), usage);
    else
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, error.c_str(), program);
    return kExitUsage;
}

}  // namespace veltrin
