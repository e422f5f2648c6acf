/*
 * Judges a photo's format by its file name alone, and refuses an export whose destination is the
 * source.
 */
#include "app/files/ascii_case.h"
#include "app/files/file_error.h"
#include "app/files/text_encoding.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"

namespace lumetra {

PhotoFormat photoFormatForExtension(const std::filesystem::path& path) {
    // Lower case first, so "IMG.JPG" counts as jpeg; a name without an extension ends as none.
    const std::string extension = asciiLowerCase(utf8FromPath(path.extension()));
    if (extension == ".png") return PhotoFormat::png;
    if (extension == ".jpg" || extension == ".jpeg") return PhotoFormat::jpeg;
    return PhotoFormat::none;
}

PhotoFormat photoOutputFormat(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const PhotoFormat format = photoFormatForExtension(destination);
    if (format == PhotoFormat::none) throw PhotoError(PhotoError::wrongType, utf8FromPath(destination));
    // Comes after the extension check, so an unsupported name reports wrongType even if it is the
    // source.
    if (isSourcePhoto(source, destination)) throw PhotoError(PhotoError::sameAsSource, inFile(destination, "the input photo"));
    return format;
}

}  // namespace lumetra
