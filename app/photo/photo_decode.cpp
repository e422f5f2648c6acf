#include "app/photo/photo_decode.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "app/photo/photo_error.h"
#include "app/files/unique_fd.h"

namespace lumetra {

namespace {

// Qt refuses to allocate decoded images above a process-wide limit (128 MiB by default),
// which a legal 64-megapixel photo exceeds. The largest buffer such a photo needs is a
// 16-bit RGBA PNG at 8 bytes per pixel; the header check keeps everything else below it.
constexpr int kDecodeLimitMiB = static_cast<int>((kMaxPhotoPixels * 8 + (1 << 20) - 1) >> 20);

void raiseDecodeLimit() {
    // The limit is global and shared with every other reader; set it once, before any decode.
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < kDecodeLimitMiB) QImageReader::setAllocationLimit(kDecodeLimitMiB);
        return true;
    }();
    (void)raised;
}

// Opens only regular files: a FIFO or a device would block the reader or have side effects.
// The type is checked before opening (a device is never opened) and again on the open
// descriptor (the name may have been replaced in between).
UniqueFd openRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw PhotoError(PhotoError::openFailed);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw PhotoError(PhotoError::openFailed);
    }
    return fd;
}

void checkPixelCount(const QSize& size) {
    if (!size.isValid()) throw PhotoError(PhotoError::openFailed);
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    if (pixels == 0 || pixels > kMaxPhotoPixels) throw PhotoError(PhotoError::tooLarge);
}

// Brings any decoded format to straight 8-bit RGBA in sRGB.
void toSrgbRgba(QImage& image) {
    // Palette and grey images are widened first: the colour transform would otherwise
    // convert them back to their own format afterwards, re-quantising a palette.
    if (image.depth() < 32) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    const QColorSpace space = image.colorSpace();
    // A failing conversion leaves the image as it was, which is the wanted fallback.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) image.convertToColorSpace(QColorSpace::SRgb);
    image.convertTo(QImage::Format_RGBA8888);
}

}  // namespace

PhotoInput decodePhoto(const std::filesystem::path& path) {
    raiseDecodeLimit();
    const UniqueFd fd = openRegularFile(path);
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw PhotoError(PhotoError::openFailed);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty()) throw PhotoError(PhotoError::openFailed);
    const bool png = format == "png";
    if (!png && format != "jpeg") throw PhotoError(PhotoError::wrongType);
    // The header size, before any pixel is decoded. Orientation may swap the sides later,
    // which leaves the pixel count unchanged.
    checkPixelCount(reader.size());

    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image) || image.isNull()) throw PhotoError(PhotoError::openFailed);
    checkPixelCount(image.size());
    const bool keepAlpha = png && image.hasAlphaChannel();
    toSrgbRgba(image);
    // Out of memory leaves a null image or the old format; both are unreadable here.
    if (image.format() != QImage::Format_RGBA8888) throw PhotoError(PhotoError::openFailed);

    PhotoInput input;
    input.image = plab::pipeline::Image8(image.width(), image.height());
    const std::size_t width = static_cast<std::size_t>(image.width());
    if (keepAlpha) input.alpha.resize(input.image.pixelCount());

    bool opaque = true;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* rgba = image.constScanLine(y);
        std::uint8_t* rgb = input.image.at(0, y);
        for (std::size_t x = 0; x < width; ++x) {
            rgb[3 * x] = rgba[4 * x];
            rgb[3 * x + 1] = rgba[4 * x + 1];
            rgb[3 * x + 2] = rgba[4 * x + 2];
        }
        if (keepAlpha) {
            std::uint8_t* alpha = input.alpha.data() + static_cast<std::size_t>(y) * width;
            for (std::size_t x = 0; x < width; ++x) {
                alpha[x] = rgba[4 * x + 3];
                opaque = opaque && alpha[x] == 255;
            }
        }
    }
    if (opaque) input.alpha = {};
    return input;
}

}  // namespace lumetra
