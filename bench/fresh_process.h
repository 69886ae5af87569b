// Benchmarks whose every run is a process of its own (the first drawing, the
// read of a record: memory new to the process is part of what they time).
// The program starts itself again as `PROGRAM --once ARGUMENT`; that run
// prints its figures as numbers on one line.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pultara::bench {

// Gives Qt a runtime folder where the environment names none (Qt warns
// without one).
inline void SetRuntimeDir()
{
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr || *std::getenv("XDG_RUNTIME_DIR") == '\0')
        setenv("XDG_RUNTIME_DIR", ("/tmp/runtime-" + std::to_string(getuid())).c_str(), 1);
}

// This program's own file, to start it again.
inline std::string OwnProgram(const char *argv0)
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return length > 0 ? std::string(exe, std::size_t(length)) : std::string(argv0);
}

inline std::string ShellQuoted(const std::string &text)
{
    std::string out = "'";
    for (char ch : text)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// Runs `program --once argument` and reads the `count` numbers it prints;
// nothing when it printed fewer or failed.
inline std::optional<std::vector<double>> RunOnce(const std::string &program, const std::string &argument,
                                                  std::size_t count)
{
    const std::string command = ShellQuoted(program) + " --once " + ShellQuoted(argument);
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<double> values(count);
    std::size_t read = 0;
    while (read < count && std::fscanf(pipe, "%lf", &values[read]) == 1)
        ++read;
    const int status = pclose(pipe);
    if (read != count || status != 0)
        return std::nullopt;
    return values;
}

} // namespace pultara::bench
