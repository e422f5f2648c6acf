#include "app/photo/photo_export.h"

#include <optional>

#include "app/files/replacement_file.h"
#include "app/photo/photo_encode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void saveFailed() { throw PhotoError(PhotoError::saveFailed); }

bool isWellFormed(const plab::pipeline::Image8& image, const std::vector<std::uint8_t>& alpha) {
    if (image.empty()) return false;
    const std::size_t pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    return image.pixels.size() == pixelCount * 3 && (alpha.empty() || alpha.size() == pixelCount);
}

}  // namespace

void exportPhoto(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha,
                 const fs::path& source, const fs::path& destination, bool jpeg, bool replace) {
    if (isSourcePhoto(source, destination)) throw PhotoError(PhotoError::sameAsSource);
    if (!isWellFormed(graded, alpha)) saveFailed();

    std::optional<ReplacementFile> file = ReplacementFile::createIn(folderOf(destination));
    if (!file) saveFailed();
    encodePhoto(file->fd(), graded, alpha, jpeg);
    if (!file->finish()) saveFailed();

    // The destination may have become the source while encoding (a link made meanwhile).
    if (isSourcePhoto(source, destination)) throw PhotoError(PhotoError::sameAsSource);
    // Without permission to replace, the move must refuse an existing file atomically: the
    // user was asked only about files that existed before.
    if (!file->commit(destination, replace ? ReplacementFile::Replace::allowed : ReplacementFile::Replace::refused)) {
        saveFailed();
    }
}

}  // namespace lumetra
