#pragma once
// The twelve styles that ship inside the program, kept under their resource numbers.

#include <string_view>
#include <vector>

#include "app/files/grade_files.h"

namespace lumetra {

inline constexpr int kFirstBuiltinStyle = 200;
inline constexpr int kLastBuiltinStyle = 211;

struct BuiltinStyleResource {
    int number;
    std::string_view text;  // the style file's UTF-8 bytes
};

// Every embedded style, in resource-number order.
const std::vector<BuiltinStyleResource>& builtinStyleResources();

// Parses resource n like a style file without a folder (so its LUT is never looked up on
// disk). An unknown number throws GradeFileError kind 1.
LoadedStyle loadBuiltinStyle(int resource);

}  // namespace lumetra
