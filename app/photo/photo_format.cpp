#include "app/files/ascii_case.h"
#include "app/files/text_encoding.h"
#include "app/photo/photo_paths.h"

namespace lumetra {

PhotoFormat photoFormatForExtension(const std::filesystem::path& path) {
    const std::string extension = asciiLowerCase(utf8FromPath(path.extension()));
    if (extension == ".png") return PhotoFormat::png;
    if (extension == ".jpg" || extension == ".jpeg") return PhotoFormat::jpeg;
    return PhotoFormat::none;
}

}  // namespace lumetra
