#pragma once
// The look given to the desktop program on its command line (--style, --lut), read before
// any window opens so that a file that cannot be read stops the program with a message.

#include <filesystem>
#include <optional>
#include <string>

#include "app/files/grade_files.h"
#include "app/texts/language.h"

namespace lumetra::ui {

struct StartupLook {
    std::optional<LoadedStyle> style;
    int builtinIndex = -1;              // the style's built-in button 0..11, or -1 for a style file
    std::filesystem::path styleFile;    // the style file, for My styles
    std::optional<LoadedLut> lut;
};

// A style file, or a built-in style by number or name; a .cube file. Throws GradeFileError,
// or UnknownStyleName for a style argument that names nothing.
StartupLook readStartupLook(const std::optional<std::string>& style, const std::optional<std::string>& lut);

// What a start-up look that could not be read is told with: the file error's text and its
// detail ("Could not read the file. mine.json: No such file or directory").
std::string startupLookError(const GradeFileError& error, Language language);

}  // namespace lumetra::ui
