#include <algorithm>
#include <string>
#include <string_view>

#include "app/photo/photo_paths.h"

namespace lumetra {

namespace {

bool equalIgnoringAsciiCase(const std::string& text, std::string_view lowerCase) {
    return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

PhotoFormat photoFormatForExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (equalIgnoringAsciiCase(extension, ".png")) return PhotoFormat::png;
    if (equalIgnoringAsciiCase(extension, ".jpg") || equalIgnoringAsciiCase(extension, ".jpeg")) {
        return PhotoFormat::jpeg;
    }
    return PhotoFormat::none;
}

}  // namespace lumetra
