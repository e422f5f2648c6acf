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
#include "app/files/style_argument.h"
#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"
#include "engine/style/style.h"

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

// The status text of a photo error followed by its detail, e.g.
// "Could not open this photo. cut.png: libpng error: Read Error".
std::string describe(const PhotoError& error);

// A photo decoded, with what the decoder said about a damaged file it still decoded printed
// as warnings naming the file ("warning: cut.jpg: Corrupt JPEG data: premature end of data
// segment").
PhotoInput decodePhotoReporting(const std::filesystem::path& path);

// A style argument loaded, with every warning of reading it printed to standard error: the
// reader's corrections, and a LUT file the style names but that was not found (the style is
// used without it, as the window does).
LoadedStyle loadStyleReporting(std::string_view style);

// Splits "path=value" at the first '='; a missing '=' or an empty path is a usage error.
std::pair<std::string, std::string> splitAssignment(std::string_view argument);

// Removes "-o FILE" (or "--output FILE") from the arguments and returns FILE; a usage error
// when it is missing and required.
std::filesystem::path takeOutput(std::vector<std::string>& arguments, bool required);

// Removes every "NAME VALUE" pair of one option and returns the values in order.
std::vector<std::string> takeOptionValues(std::vector<std::string>& arguments, std::string_view name);

// Text from a file as it may be printed to a terminal: control characters (C0, DEL and the
// C1 range of UTF-8), which could move the cursor, clear the screen or retitle the window,
// written as \x1B or \u009B instead. Line feeds and tabs stay: they only lay text out, and
// the program's own messages use them (a list of modes, one a line).
std::string terminalText(std::string_view text);

// Each warning on its own line of standard error, its control characters escaped.
void printWarnings(const std::vector<std::string>& warnings);

enum class SceneSettings { refused, applied };

// Applies "PATH=VALUE" overrides in order through the setting paths, printing the reader's
// warnings. The scene names (exposure, temperature, tint) set the scene correction when
// applied, and are refused where the result cannot hold them (a style file, a baked look).
void applyAssignments(LoadedStyle& loaded, plab::style::SceneCorrection& scene,
                      const std::vector<std::string>& assignments, SceneSettings sceneSettings);

// A whole number within [min, max] for option name, or a usage error naming the range.
int wholeNumberOption(std::string_view name, std::string_view text, int min, int max);

}  // namespace lumetra::cli
