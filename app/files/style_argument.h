#pragma once
// A style named the way people name one on a command line: a built-in style by its resource
// number (200..211) or by its stored name ("Amber Room"), anything else the path of a style
// file. To open a file whose name equals a built-in name, write it as a path ("./911").

#include <optional>
#include <string_view>

#include "app/files/grade_files.h"

namespace lumetra {

// Throws GradeFileError when the file cannot be read or is not a style.
LoadedStyle loadStyleArgument(std::string_view style);

// The resource number a style argument names (200..211), or nothing for a file.
std::optional<int> builtinStyleNumber(std::string_view style);

}  // namespace lumetra
