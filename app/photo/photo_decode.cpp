#include "app/photo/photo_decode.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <optional>

#include "app/files/file_error.h"
#include "app/files/regular_file.h"
#include "app/photo/codec_messages.h"
#include "app/photo/photo_error.h"
#include "app/photo/png_chunks.h"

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

// What the decoder said, less what says nothing about the picture: libpng recognises the
// widespread broken copy of the sRGB profile and decodes the picture as sRGB all the same.
std::vector<std::string> aboutThePicture(std::vector<std::string> messages) {
    std::erase_if(messages, [](const std::string& message) {
        return message.ends_with("iCCP: known incorrect sRGB profile");
    });
    return messages;
}

void checkPixelCount(const QSize& size, const std::filesystem::path& path, const std::string& reason) {
    if (!size.isValid()) throw PhotoError(PhotoError::openFailed, inFile(path, reason));
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    if (pixels == 0 || pixels > kMaxPhotoPixels) {
        throw PhotoError(PhotoError::tooLarge, inFile(path, std::to_string(size.width()) + " × " +
                                                                std::to_string(size.height()) + " pixels"));
    }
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

// A PNG whose chunk list would make the decoder allocate what the file does not hold is
// refused before the decoder sees it. Leaves the file at its start.
void refusePngWithHostileChunks(QFile& file, std::uint64_t size, const std::filesystem::path& path) {
    const auto readAt = [&file](std::uint64_t offset, unsigned char* out, std::size_t count) {
        const auto wanted = static_cast<qint64>(count);
        return file.seek(static_cast<qint64>(offset)) && file.read(reinterpret_cast<char*>(out), wanted) == wanted;
    };
    unsigned char signature[8] = {};
    const bool png = readAt(0, signature, sizeof(signature)) && isPngSignature(signature);
    const std::optional<std::string> problem = png ? pngChunkProblem(size, readAt) : std::nullopt;
    if (problem) throw PhotoError(PhotoError::openFailed, inFile(path, *problem));
    if (!file.seek(0)) throw PhotoError(PhotoError::openFailed, inFile(path, file.errorString().toStdString()));
}

// The decoded picture in the file's own format, and what the decoder said while reading it.
// A picture the decoder could not produce at all throws, with the decoder's reason.
QImage readImage(const std::filesystem::path& path, std::vector<std::string>& warnings) {
    RegularFile opened;
    try {
        opened = openRegularFile(path);
    } catch (const FileError& error) {
        throw PhotoError(PhotoError::openFailed, error.what());
    }
    QFile file;
    if (!file.open(opened.fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw PhotoError(PhotoError::openFailed, inFile(path, file.errorString().toStdString()));
    }
    refusePngWithHostileChunks(file, opened.size, path);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty()) throw PhotoError(PhotoError::openFailed, inFile(path, "not a picture the decoders know"));
    if (format != "png" && format != "jpeg") {
        throw PhotoError(PhotoError::wrongType, inFile(path, "a " + format.toUpper().toStdString() + " picture"));
    }

    CodecMessages messages(format.toStdString());
    // The header size, before any pixel is decoded. Orientation may swap the sides later,
    // which leaves the pixel count unchanged.
    const QSize headerSize = reader.size();
    if (!headerSize.isValid()) {
        const std::string reason =
            CodecMessages::joined(aboutThePicture(messages.take()), reader.errorString().toStdString());
        throw PhotoError(PhotoError::openFailed, inFile(path, reason));
    }
    checkPixelCount(headerSize, path, {});

    reader.setAutoTransform(true);
    QImage image;
    const bool read = reader.read(&image) && !image.isNull();
    warnings = aboutThePicture(messages.take());
    if (!read) {
        throw PhotoError(PhotoError::openFailed,
                         inFile(path, CodecMessages::joined(warnings, reader.errorString().toStdString())));
    }
    checkPixelCount(image.size(), path, "the decoded picture has no size");
    return image;
}

}  // namespace

PhotoInput decodePhoto(const std::filesystem::path& path) {
    raiseDecodeLimit();
    PhotoInput input;
    QImage image = readImage(path, input.warnings);
    const bool keepAlpha = image.hasAlphaChannel();
    toSrgbRgba(image);
    // Out of memory leaves a null image or the old format; both are unreadable here.
    if (image.format() != QImage::Format_RGBA8888) {
        throw PhotoError(PhotoError::openFailed, inFile(path, "not enough memory to convert the picture"));
    }

    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    input.image = plab::pipeline::Image8(width, height);
    if (keepAlpha) input.alpha.resize(input.image.pixelCount());

    bool opaque = true;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* rgba = image.constScanLine(y);
        std::uint8_t* rgb = input.image.at(0, y);
        for (std::int32_t x = 0; x < width; ++x) {
            rgb[3 * x] = rgba[4 * x];
            rgb[3 * x + 1] = rgba[4 * x + 1];
            rgb[3 * x + 2] = rgba[4 * x + 2];
        }
        if (keepAlpha) {
            std::uint8_t* alpha = input.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (std::int32_t x = 0; x < width; ++x) {
                alpha[x] = rgba[4 * x + 3];
                opaque = opaque && alpha[x] == 255;
            }
        }
    }
    if (opaque) input.alpha = {};
    return input;
}

}  // namespace lumetra
