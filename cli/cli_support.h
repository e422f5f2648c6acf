#pragma once
// What every lumetra-cli command shares: its two failure kinds, the STYLE argument,
// and printing errors in the program's own words.

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/grade_files.h"

namespace lumetra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitBadInput = 2;

// Wrong arguments: exit 1 with the message and a pointer to --help.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bad input or a failed read or write: exit 2 with the message.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Arguments = std::span<const std::string>;

// The interface's text for a file error followed by its detail, e.g.
// "Could not load the LUT. line 7: expected three numbers".
std::string describe(const GradeFileError& error);

// A built-in by resource number (200..211) or by its stored name, otherwise a style file.
LoadedStyle loadStyleArgument(std::string_view style);

// Splits "path=value" at the first '='; a missing '=' or an empty path is a usage error.
std::pair<std::string, std::string> splitAssignment(std::string_view argument);

// Removes "-o FILE" (or "--output FILE") from the arguments and returns FILE; a usage error
// when it is missing and required.
std::filesystem::path takeOutput(std::vector<std::string>& arguments, bool required);

// Removes every "NAME VALUE" pair of one option and returns the values in order.
std::vector<std::string> takeOptionValues(std::vector<std::string>& arguments, std::string_view name);

void printWarnings(const std::vector<std::string>& warnings);

}  // namespace lumetra::cli
