#pragma once
// Strict conversions between UTF-8 and UTF-16: invalid input (bad sequences, overlong
// forms, surrogates in UTF-8, unpaired surrogates in UTF-16) gives an empty result.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumetra {

std::u16string wideText(std::string_view utf8);
std::string utf8Text(std::u16string_view utf16);

// The path a UTF-8 name (from the command line, a style file) stands for. A std::string
// alone would be read in the system's narrow code page on Windows, which cannot spell most
// names; on Linux the bytes are the name as they are.
std::filesystem::path pathFromUtf8(std::string_view utf8);

// A path's name in UTF-8, for messages and style files: the reverse of pathFromUtf8.
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace lumetra
