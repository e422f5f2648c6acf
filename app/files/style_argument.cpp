#include "app/files/style_argument.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "app/files/builtin_styles.h"
#include "app/files/text_encoding.h"

namespace lumetra {

namespace {

std::optional<int> resourceNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (number < kFirstBuiltinStyle || number > kLastBuiltinStyle) return std::nullopt;
    return number;
}

}  // namespace

std::optional<int> builtinStyleNumber(std::string_view style) {
    if (const std::optional<int> number = resourceNumber(style)) return number;
    for (const BuiltinStyleResource& resource : builtinStyleResources()) {
        if (loadBuiltinStyle(resource.number).document.name == style) return resource.number;
    }
    return std::nullopt;
}

LoadedStyle loadStyleArgument(std::string_view style) {
    if (const std::optional<int> number = builtinStyleNumber(style)) return loadBuiltinStyle(*number);
    return loadStyleFile(pathFromUtf8(style));
}

}  // namespace lumetra
