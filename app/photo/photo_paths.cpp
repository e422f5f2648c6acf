#include "app/photo/photo_paths.h"

#include "app/files/file_error.h"
#include "app/files/text_encoding.h"
#include "app/photo/photo_error.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

fs::path normalPath(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return (error ? path : full).lexically_normal();
}

}  // namespace

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    if (fs::exists(destination, error)) {
        const bool same = fs::equivalent(source, destination, error);
        return !error && same;
    }
    // Two names that differ only in letter case are two files here.
    return normalPath(source) == normalPath(destination);
}

PhotoFormat photoOutputFormat(const fs::path& source, const fs::path& destination) {
    const PhotoFormat format = photoFormatForExtension(destination);
    if (format == PhotoFormat::none) throw PhotoError(PhotoError::wrongType, utf8FromPath(destination));
    if (isSourcePhoto(source, destination)) throw PhotoError(PhotoError::sameAsSource, inFile(destination, "the input photo"));
    return format;
}

}  // namespace lumetra
