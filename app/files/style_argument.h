#pragma once
// A style named the way people name one on a command line: a style file that exists (it
// wins), or a built-in style by its resource number (200..211), by its stored name, or by the
// name the interface shows for it in either language ("Standard", "Стандартный",
// "kino 303"), letter case and surrounding spaces ignored.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/files/grade_files.h"
#include "app/texts/language.h"

namespace lumetra {

// Neither a style file nor a built-in style: what() names the argument and lists the
// built-in styles.
class UnknownStyleName : public std::runtime_error {
public:
    explicit UnknownStyleName(std::string_view name);
};

// What a style argument names: a built-in style's number, or a style file.
struct NamedStyle {
    std::optional<int> builtin;
    std::filesystem::path file;
};
// Throws UnknownStyleName when the argument names nothing.
NamedStyle resolveStyleArgument(std::string_view style);

// Throws GradeFileError when the file cannot be read or is not a style, UnknownStyleName
// when the argument names nothing.
LoadedStyle loadStyleArgument(std::string_view style);

// The resource number a style argument names (200..211), or nothing. Files are not looked at.
std::optional<int> builtinStyleNumber(std::string_view style);

// A built-in style's name as the interface shows it in a language.
std::string builtinStyleShownName(int number, Language language);

// "Standard", "Стандартный", "ABC": letter case folded for the Latin and Cyrillic letters.
std::string foldCase(std::string_view utf8);

}  // namespace lumetra
