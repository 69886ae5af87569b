// What the file benchmarks share: the peak resident memory of the process
// (reset, read) and the large input files they are given, built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace pultara::bench {

// Resets the process's peak resident memory (VmHWM) to its resident memory now.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A figure of /proc/self/status given in kB (key e.g. "VmHWM:"), in MB; 0 when
// there is none.
inline double StatusMegabytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

constexpr std::size_t MB = 1 << 20;

// Files of `size` bytes (about): line feeds only;
inline std::string LineFeeds(std::size_t size) { return std::string(size, '\n'); }

// one line of empty fields in UTF-16 (a byte order mark, then a comma per field);
inline std::string EmptyFieldsUtf16(std::size_t size)
{
    std::string text = "\xFF\xFE";
    text.reserve(size + 2);
    for (std::size_t i = 0; i + 2 <= size; i += 2)
        text.append(",\0", 2);
    return text;
}

// random bytes, the same each time (a picture or an archive picked by mistake);
inline std::string Garbage(std::size_t size)
{
    std::mt19937_64 random(42);
    std::string text(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t r = random();
        for (int k = 0; k < 8; ++k)
            text[i + std::size_t(k)] = char(r >> (8 * k));
    }
    return text;
}

// a quote before line feeds, so that the first line is joined with all others;
inline std::string QuoteThenLineFeeds(std::size_t size) { return "\"" + std::string(size, '\n'); }

// "1," and a quote before line feeds: a step text that runs to the end of the file.
inline std::string StepTextOfTheWholeFile(std::size_t size) { return "1,\"" + std::string(size, '\n'); }

} // namespace pultara::bench
