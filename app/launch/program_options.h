#pragma once
// The desktop program's command line: where the pictures come from and whether the OBS
// output window opens at start. The program runs without any of it.

#include <optional>
#include <string>
#include <vector>

namespace lumetra::launch {

struct ProgramOptions {
    bool demo = false;                 // the demo camera instead of the machine's cameras
    std::optional<std::string> input;  // a YUV4MPEG2 file, or "-" for standard input
    bool once = false;                 // a file input stops at its end instead of playing again
    bool openObsOutput = false;
    std::optional<std::string> style;  // a built-in style by name or number, or a style file
    std::optional<std::string> lut;    // a .cube file
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. Anything unknown, a missing value or a
// repeated option is an error: the message says which.
struct ParsedOptions {
    ProgramOptions options;
    std::optional<std::string> error;
};
ParsedOptions parseProgramOptions(const std::vector<std::string>& arguments);

std::string programUsage();

}  // namespace lumetra::launch
