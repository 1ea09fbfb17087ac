#pragma once
// What a headless run leaves behind and how a test waits for it: the stored
// message files of a working directory, the samples of a generated
// recording, and a bounded wait for a condition.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "headless/child_process.h"

namespace veltrin::test {

// Relative path -> bytes of every stored message and KML file.
using FileTree = std::map<std::string, std::string>;

inline FileTree storedFiles(const std::filesystem::path& workdir)
{
    namespace fs = std::filesystem;
    FileTree tree;
    const fs::path data = workdir / "VeltrinData";
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data, ec)) {
        const std::string folder = e.path().parent_path().filename().string();
        if (e.is_regular_file() && folder.rfind("MESSAGES.", 0) == 0)
            tree[fs::relative(e.path(), data).string()] = ChildProcess::slurp(e.path().string());
    }
    return tree;
}

inline std::string names(const FileTree& tree)
{
    std::string s;
    for (const auto& [name, bytes] : tree)
        s += name + "\n";
    return s;
}

// The 16-bit samples of a WAV file written by veltrin-gen (44-byte header).
inline std::vector<char> pcmOf(const std::string& wav)
{
    const std::string bytes = ChildProcess::slurp(wav);
    if (bytes.size() < 44 || bytes.compare(36, 4, "data") != 0)
        return {};
    return std::vector<char>(bytes.begin() + 44, bytes.end());
}

// A capture file's header against its size: the RIFF and data sizes it
// claims, and what the file really holds after them.
struct WavSizes {
    std::uint32_t riff = 0, data = 0;
    std::size_t riffActual = 0, dataActual = 0;
};
inline WavSizes wavSizes(const std::string& path)
{
    const std::string wav = ChildProcess::slurp(path);
    WavSizes s;
    if (wav.size() < 44)
        return s;
    std::memcpy(&s.riff, wav.data() + 4, 4);
    std::memcpy(&s.data, wav.data() + 40, 4);
    s.riffActual = wav.size() - 8;
    s.dataActual = wav.size() - 44;
    return s;
}

template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace veltrin::test
