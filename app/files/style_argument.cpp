/*
 * Turns the text of a style argument into a loaded style. A path that exists is taken first, then
 * a number, then a name compared with letter case folded; an argument that matches none of these
 * ends in UnknownStyleName. loadStyleArgument leaves that choice to resolveStyleArgument and picks
 * the loader by whether the builtin number is set.
 */
#include "app/files/style_argument.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/files/builtin_styles.h"
#include "app/files/text_encoding.h"
#include "app/texts/text_ref.h"

namespace lumetra {

namespace {

// The whole text has to be a number in the built-in range. "205x" stops before the end and an
// empty or overflowing text gives an error, so they all fall through to the comparison by name.
std::optional<int> resourceNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (number < kFirstBuiltinStyle || number > kLastBuiltinStyle) return std::nullopt;
    return number;
}

// The result is a view into the caller's characters and lives no longer than they do; blank text
// gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string builtinList() {
    std::string list;
    for (int number = kFirstBuiltinStyle; number <= kLastBuiltinStyle; ++number) {
        if (!list.empty()) list += ", ";
        list += std::to_string(number) + " " + builtinStyleShownName(number, Language::english);
    }
    return list;
}

}  // namespace

UnknownStyleName::UnknownStyleName(std::string_view name)
    : std::runtime_error("no built-in style or style file named \"" + std::string(name) +
                         "\"; the built-in styles are " + builtinList()) {}

std::string foldCase(std::string_view utf8) {
    const std::u16string wide = wideText(utf8);
    if (wide.empty()) return std::string(utf8);  // not UTF-8: compared as it is
    std::u16string folded = wide;
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 0x20);
        } else if (c >= 0x0410 && c <= 0x042F) {  // А..Я
            // One unit becomes one unit, so surrogate pairs and lengths are untouched: А (0x0410)
            // becomes а (0x0430).
            c = static_cast<char16_t>(c + 0x20);
        } else if (c >= 0x0400 && c <= 0x040F) {  // Ѐ..Џ, Ё among them
            // This row's small letters lie 0x50 further on, not 0x20: Ё (0x0401) becomes ё
            // (0x0451).
            c = static_cast<char16_t>(c + 0x50);
        }
    }
    return utf8Text(folded);
}

std::string builtinStyleShownName(int number, Language language) {
    // Relies on the GradeText names standing in style number order from builtinStyle1 on; number
    // is not checked here, so it has to be in the built-in range.
    const auto slot = static_cast<std::size_t>(GradeText::builtinStyle1) + static_cast<std::size_t>(number - kFirstBuiltinStyle);
    return TextRef(static_cast<GradeText>(slot)).in(language);
}

std::optional<int> builtinStyleNumber(std::string_view style) {
    const std::string_view name = trimmed(style);
    if (const std::optional<int> number = resourceNumber(name)) return number;
    const std::string wanted = foldCase(name);
    for (const BuiltinStyleResource& resource : builtinStyleResources()) {
        // The list is built whole before the first comparison, so each style tried is loaded for
        // its stored name even when a shown name matches. The first match in resource order wins.
        for (const std::string& candidate :
             {loadBuiltinStyle(resource.number).document.name, builtinStyleShownName(resource.number, Language::english),
              builtinStyleShownName(resource.number, Language::russian)}) {
            if (foldCase(candidate) == wanted) return resource.number;
        }
    }
    return std::nullopt;
}

NamedStyle resolveStyleArgument(std::string_view style) {
    // A file that exists wins over a built-in name; it is read (and its errors told) as a file.
    const std::filesystem::path file = pathFromUtf8(style);
    // With an error code, exists() answers false instead of throwing, so a text that cannot be
    // looked up as a path still gets its try as a built-in name.
    std::error_code error;
    if (!style.empty() && std::filesystem::exists(file, error)) return {std::nullopt, file};
    if (const std::optional<int> number = builtinStyleNumber(style)) return {number, {}};
    throw UnknownStyleName(style);
}

LoadedStyle loadStyleArgument(std::string_view style) {
    const NamedStyle named = resolveStyleArgument(style);
    return named.builtin ? loadBuiltinStyle(*named.builtin) : loadStyleFile(named.file);
}

}  // namespace lumetra
