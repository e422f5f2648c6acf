#include "app/photo/photo_export.h"

#include "app/files/file_error.h"
#include "app/files/replacement_file.h"
#include "app/photo/photo_encode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void saveFailed(const fs::path& destination, const std::string& reason) {
    throw PhotoError(PhotoError::saveFailed, inFile(destination, reason));
}

void refuseTheSource(const fs::path& source, const fs::path& destination) {
    if (isSourcePhoto(source, destination)) {
        throw PhotoError(PhotoError::sameAsSource, inFile(destination, "the photo being graded"));
    }
}

}  // namespace

void exportPhoto(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha,
                 const fs::path& source, const fs::path& destination, bool jpeg, bool replace) {
    refuseTheSource(source, destination);
    if (graded.empty()) saveFailed(destination, "the picture is empty");
    if (!alpha.empty() && alpha.size() != graded.pixelCount()) saveFailed(destination, "the transparency does not fit");

    try {
        ReplacementFile file = ReplacementFile::create(destination);
        encodePhoto(file.fd(), graded, alpha, jpeg, destination);
        file.finish();
        // The destination may have become the source while encoding (a link made meanwhile).
        refuseTheSource(source, destination);
        // Without permission to replace, the move must refuse an existing file atomically: the
        // user was asked only about files that existed before.
        file.commit(replace ? ReplacementFile::Replace::allowed : ReplacementFile::Replace::refused);
    } catch (const FileError& error) {
        throw PhotoError(PhotoError::saveFailed, error.what());
    }
}

}  // namespace lumetra
