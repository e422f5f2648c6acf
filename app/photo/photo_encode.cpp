#include "app/photo/photo_encode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <string>
#include <string_view>

#include "app/files/file_error.h"
#include "app/files/write_all.h"
#include "app/photo/blend_over.h"
#include "app/photo/codec_messages.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void saveFailed(const fs::path& destination, const std::string& reason) {
    throw PhotoError(PhotoError::saveFailed, inFile(destination, reason));
}

// The picture handed to the encoder. Without alpha it is a view of the graded pixels, which
// saves a full-size copy of a large photo.
QImage encoderImage(const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg) {
    const int width = graded.width();
    const int height = graded.height();
    if (alpha.empty()) return QImage(graded.data(), width, height, qsizetype{width} * 3, QImage::Format_RGB888);
    QImage image(width, height, jpeg ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    if (image.isNull()) return image;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* rgb = graded.at(0, y);
        const std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t* out = image.scanLine(y);
        for (int x = 0; x < width; ++x, rgb += 3) {
            if (jpeg) {
                // JPEG has no transparency: transparent areas become white.
                for (int c = 0; c < 3; ++c) *out++ = blendOver(rgb[c], a[x], 255);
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

// Encoded in memory first, then written: the encoder never meets a failing write (its PNG
// writer leaks when one stops it part-way), and a failed write says what the system said
// ("No space left on device") rather than what the image library made of it.
void encodeInto(int fd, const QImage& image, bool jpeg, const fs::path& destination) {
    if (image.isNull()) saveFailed(destination, "not enough memory for the encoder's copy");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const char* format = jpeg ? "jpeg" : "png";
    QImageWriter writer(&buffer, format);
    if (jpeg) writer.setQuality(kPhotoJpegQuality);
    CodecMessages messages(format);
    const bool written = writer.write(image);
    const std::vector<std::string> said = messages.take();
    if (!written) saveFailed(destination, CodecMessages::joined(said, writer.errorString().toStdString()));
    if (!writeAll(fd, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())))) {
        saveFailed(destination, systemReason());
    }
}

}  // namespace

void encodePhoto(int fd, const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg,
                 const fs::path& destination) {
    encodeInto(fd, encoderImage(graded, alpha, jpeg), jpeg, destination);
}

}  // namespace lumetra
