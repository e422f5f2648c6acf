#pragma once
// Runs a program with arguments and collects its exit status and both output streams.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace lumetra::testing {

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

}  // namespace lumetra::testing

#if defined(_WIN32)
#include "tests/support/windows/run_command.h"
#else
#include <sys/wait.h>

namespace lumetra::testing {

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& workingDirectory = {},
                                const std::optional<std::string>& pipedInput = std::nullopt) {
    TempDir capture;
    std::string command;
    if (!workingDirectory.empty()) command = "cd " + shellQuoted(workingDirectory.string()) + " && ";
    if (pipedInput) command += "cat " + shellQuoted(capture.write("in", *pipedInput).string()) + " | ";
    command += shellQuoted(program);
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    command += " >" + shellQuoted((capture / "out").string()) + " 2>" + shellQuoted((capture / "err").string());
    if (!pipedInput) command += " </dev/null";
    const int status = std::system(command.c_str());
    CommandResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readBytes(capture / "out");
    result.err = readBytes(capture / "err");
    return result;
}

}  // namespace lumetra::testing
#endif
