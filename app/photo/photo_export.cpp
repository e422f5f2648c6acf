#include "app/photo/photo_export.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <optional>
#include <string>

#include "app/files/replacement_file.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void saveFailed() { throw PhotoError(PhotoError::saveFailed); }

// The picture handed to the encoder. Without alpha it is a view of the graded pixels, which
// saves a full-size copy of a large photo.
QImage encoderImage(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg) {
    const int width = graded.width();
    const int height = graded.height();
    if (alpha.empty()) {
        return QImage(graded.data(), width, height, qsizetype{width} * 3, QImage::Format_RGB888);
    }
    QImage image(width, height, jpeg ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    if (image.isNull()) saveFailed();
    for (int y = 0; y < height; ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint8_t* rgb = graded.data() + rowStart * 3;
        const std::uint8_t* a = alpha.data() + rowStart;
        std::uint8_t* out = image.scanLine(y);
        for (int x = 0; x < width; ++x, rgb += 3) {
            if (jpeg) {
                // JPEG has no transparency: transparent areas become white.
                const unsigned opacity = a[x];
                for (int c = 0; c < 3; ++c) {
                    *out++ = static_cast<std::uint8_t>(((255 - opacity) * 255 + rgb[c] * opacity + 127) / 255);
                }
            } else {
                out[0] = rgb[0];
                out[1] = rgb[1];
                out[2] = rgb[2];
                out[3] = a[x];
                out += 4;
            }
        }
    }
    return image;
}

void encodeInto(int fd, const QImage& image, bool jpeg) {
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) saveFailed();
    QImageWriter writer(&file, jpeg ? "jpeg" : "png");
    if (jpeg) writer.setQuality(kPhotoJpegQuality);
    if (!writer.write(image) || !file.flush() || file.error() != QFileDevice::NoError) saveFailed();
}

bool isWellFormed(const plab::pipeline::Image8& image, const std::vector<std::uint8_t>& alpha) {
    if (image.empty()) return false;
    return alpha.empty() || alpha.size() == image.pixelCount();
}

}  // namespace

void exportPhoto(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha,
                 const fs::path& source, const fs::path& destination, bool jpeg, bool replace) {
    if (isSourcePhoto(source, destination)) throw PhotoError(PhotoError::sameAsSource);
    if (!isWellFormed(graded, alpha)) saveFailed();

    std::optional<ReplacementFile> file = ReplacementFile::createIn(folderOf(destination));
    if (!file) saveFailed();
    encodeInto(file->fd(), encoderImage(graded, alpha, jpeg), jpeg);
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
