#include "app/cameras/v4l2/v4l2_names.h"

#include "engine/core/utf8.h"

#include <cstddef>
#include <cstdint>

namespace lumetra {
namespace {

constexpr const char* kWhiteSpace = " \t\n\r\v\f";

}  // namespace

std::string validUtf8(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        const int length = plsh::utf8SequenceLength(bytes);
        if (length < 0) break;
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            text += bytes.substr(0, static_cast<std::size_t>(length));
            bytes.remove_prefix(static_cast<std::size_t>(length));
        }
    }
    return text;
}

std::string cameraName(std::string_view card, const std::string& fallback) {
    const std::string name = validUtf8(card);
    const std::size_t first = name.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return fallback;
    const std::size_t last = name.find_last_not_of(kWhiteSpace);
    return name.substr(first, last - first + 1);
}

}  // namespace lumetra
