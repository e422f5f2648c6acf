#pragma once
// The file layer between the interface and the style and LUT formats: reading files,
// replacing them atomically, and loading a style together with the LUT it refers to.
// Every failure is one exception type, GradeFileError.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lut/cube.h"
#include "engine/style/style.h"

namespace lumetra {

class GradeFileError : public std::runtime_error {
public:
    enum Kind : std::int32_t {
        dialogFailed = 0,
        readFailed = 1,
        writeFailed = 2,
        invalidStyle = 3,  // detail: the style reader's error
        invalidLut = 4,    // detail: the .cube reader's error
    };

    GradeFileError(std::int32_t kind, std::string detail);

    std::int32_t kind;
    std::string detail;
};

struct LoadedStyle {
    plab::style::StyleDocument document;
    // The LUT of the style's LUT section, from its embedded text or its file; null when the
    // style has none or its file was not found.
    std::shared_ptr<const plab::lut::CubeLut> lut;
    // What the style reader corrected while reading ("contrast: out of range, clamped").
    std::vector<std::string> warnings;
};

struct LoadedLut {
    plab::style::StyleLut reference;  // file name, amount 100 and the whole text
    std::shared_ptr<const plab::lut::CubeLut> lut;
};

inline constexpr std::uintmax_t kMaxGradeFileBytes = 64u * 1024u * 1024u;

// The whole file, unchanged. Refuses anything but a regular file of at most 64 MiB. Errors
// name the file and the system's reason ("look.cube: No such file or directory").
std::string readGradeFile(const std::filesystem::path& path);

// A style text with its LUT. A LUT referenced by file name is looked up beside the style
// and in its "LUTs" folder, only when styleDirectory is non-empty; its text is then
// embedded into the document so that a later save carries it. styleFile, when given, names
// the style in error details ("mine.json: not valid JSON (line 3, column 5: ...)"); a LUT
// file that cannot be read or parsed is named by its own path.
LoadedStyle parseGrade(std::string_view text, const std::filesystem::path& styleDirectory,
                       const std::filesystem::path& styleFile = {});

// A .cube text, with a leading UTF-8 byte-order mark skipped.
std::shared_ptr<const plab::lut::CubeLut> parseLut(std::string_view text);

LoadedStyle loadStyleFile(const std::filesystem::path& path);
LoadedLut loadLutFile(const std::filesystem::path& path);

// Writes a temporary file beside the target, flushes it to disk and renames it over the
// target, so the old file survives every failure and no temporary file is left behind.
// A symbolic link is followed and stays; a replaced file keeps its permissions; a
// read-only file is refused (see ReplacementFile).
void writeGradeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace lumetra
