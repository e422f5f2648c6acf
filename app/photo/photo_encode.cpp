#include "app/photo/photo_encode.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"

namespace lumetra {

namespace {

[[noreturn]] void saveFailed() { throw PhotoError(PhotoError::saveFailed); }

// The picture handed to the encoder. Without alpha it is a view of the graded pixels, which
// saves a full-size copy of a large photo.
QImage encoderImage(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg) {
    const int width = graded.width;
    const int height = graded.height;
    if (alpha.empty()) {
        return QImage(graded.pixels.data(), width, height, qsizetype{width} * 3, QImage::Format_RGB888);
    }
    QImage image(width, height, jpeg ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    if (image.isNull()) saveFailed();
    for (int y = 0; y < height; ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint8_t* rgb = graded.pixels.data() + rowStart * 3;
        const std::uint8_t* a = alpha.data() + rowStart;
        std::uint8_t* out = image.scanLine(y);
        for (int x = 0; x < width; ++x, rgb += 3) {
            if (jpeg) {
                for (int c = 0; c < 3; ++c) *out++ = overWhite(rgb[c], a[x]);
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

}  // namespace

void encodePhoto(int fd, const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg) {
    encodeInto(fd, encoderImage(graded, alpha, jpeg), jpeg);
}

}  // namespace lumetra
