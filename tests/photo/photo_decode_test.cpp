/*
 * Exercises decodePhoto on Linux with fixtures made through Qt. A test usually paints a small
 * QImage, encodes it to a byte string, sometimes cuts or splices those bytes, writes them into its
 * own TempDir and decodes the file. Success is judged by the returned pixels, alpha and warnings,
 * failure by the kind and detail of the thrown PhotoError. Where only the outcome matters,
 * kindOfDecoding turns both into one number, with kDecoded for success. The tests share no state,
 * so they can run in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QColorSpace>
#include <string>
#include <vector>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/photo/qt_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using testing::describe;
using testing::kDecoded;
using testing::kindOfDecoding;
using testing::encodeImage;
using testing::near;
using testing::Rgb;
using testing::rgbAt;
using testing::TempDir;

QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    // A new QImage holds uninitialised pixels, so the fill is what makes the fixture the same on
    // each run.
    image.fill(colour);
    return image;
}

// Two kinds of refusal are kept apart: a complete picture in another format (GIF, BMP, TIFF) is
// wrongType, while bytes that are damaged, unrecognisable or absent are openFailed. The misleading
// extensions show that the name decides neither.
TEST(DecodePhoto, FormatIsJudgedByContentNotByName) {
    const QImage picture = filled(4, 3, Qt::red);
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t kind;
    };
    // The PNG cut to 40 bytes keeps its signature and IHDR (8 + 25 = 33) and ends 7 bytes into the
    // next chunk, so it is recognisable but has no pixels.
    const std::vector<Case> cases = {
        {"png-named.gif", encodeImage(picture, "png"), kDecoded},
        {"jpeg-named.png", encodeImage(picture, "jpeg"), kDecoded},
        {"gif.png", testing::tinyGif(), PhotoError::wrongType},
        {"bmp.jpg", encodeImage(picture, "bmp"), PhotoError::wrongType},
        {"tiff.png", encodeImage(picture, "tiff"), PhotoError::wrongType},
        {"truncated.png", encodeImage(picture, "png").substr(0, 40), PhotoError::openFailed},
        {"truncated.jpg", encodeImage(picture, "jpeg").substr(0, 30), PhotoError::openFailed},
        {"text.png", "not a picture at all\n", PhotoError::openFailed},
        {"empty.png", "", PhotoError::openFailed},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(kindOfDecoding(dir.write(c.name, c.bytes)), c.kind) << c.name;
    }
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a
// regression here may show up as a hanging test instead of a failed expectation.
TEST(DecodePhoto, OnlyRegularFilesAreReadSoNothingBlocks) {
    TempDir dir;
    const auto fifo = dir / "fifo.png";
    // Must be an ASSERT: without the FIFO the path would simply be missing, which also gives
    // openFailed, and the check below would pass without testing anything.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = dir / "link.png";
    std::filesystem::create_symlink(dir.write("real.png", encodeImage(filled(2, 2, Qt::blue), "png")), link);

    EXPECT_EQ(kindOfDecoding(dir / "missing.png"), PhotoError::openFailed);
    EXPECT_EQ(kindOfDecoding(dir.path()), PhotoError::openFailed) << "a folder";
    EXPECT_EQ(kindOfDecoding(fifo), PhotoError::openFailed) << "a FIFO with no writer";
    EXPECT_EQ(kindOfDecoding("/dev/zero"), PhotoError::openFailed) << "a device";
    EXPECT_EQ(kindOfDecoding(link), kDecoded) << "a link to a regular file is that file";
}

// A picture cut short in its pixel data: a JPEG still decodes (its missing rows grey) and
// says so; a PNG does not decode, and the error carries the file and libpng's own words.
TEST(DecodePhoto, DamagedFilesAreReportedWithTheDecodersWords) {
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        // Varied pixels keep the compressed data large compared with the headers, so a cut at two
        // thirds lands in the pixel data. A flat colour would compress to almost nothing.
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    }
    const std::string jpeg = encodeImage(picture, "jpeg");
    const std::string png = encodeImage(picture, "png");
    TempDir dir;

    // The uncut file is the control: it gives no warnings, so the one expected below comes from
    // the cut.
    const PhotoInput whole = decodePhoto(dir.write("whole.jpg", jpeg));
    EXPECT_TRUE(whole.warnings.empty());
    const PhotoInput cut = decodePhoto(dir.write("cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3)));
    EXPECT_EQ(cut.image.width(), 64);
    EXPECT_THAT(cut.warnings, ::testing::Not(::testing::IsEmpty()));

    const auto cutPng = dir.write("cut.png", png.substr(0, png.size() * 2 / 3));
    try {
        decodePhoto(cutPng);
        ADD_FAILURE() << "a PNG cut short decoded";
    } catch (const PhotoError& error) {
        EXPECT_EQ(error.kind, PhotoError::openFailed);
        // Only the start is compared, because the rest of the message is libpng's own wording.
        EXPECT_THAT(error.detail, ::testing::StartsWith(cutPng.string() + ": libpng error: "));
    }
}

// A chunk that claims more than the file holds is refused before the decoder allocates it;
// side data within the limits costs the photo nothing.
TEST(DecodePhoto, PngChunksClaimingMoreThanTheFileAreRefusedFirst) {
    const std::string png = encodeImage(filled(4, 4, Qt::green), "png");
    const std::string header = png.substr(0, 8 + 25);  // signature and IHDR
    // 0x7FFFFFF0 is 2147483632, the number expected in the error detail. Only ten bytes of data
    // follow the chunk type.
    const auto claiming = [&](const char* type) {
        std::string file = header;
        testing::appendBigEndian32(file, 0x7FFFFFF0);
        return file + type + "aaaaaaaaaa";  // 51 bytes in all
    };
    const auto withText = [&](std::size_t bytes) {
        // The explicit length 8 keeps the NUL that separates a tEXt keyword from its text; a plain
        // literal would stop before it. The chunk data is therefore 8 bytes longer than asked:
        // 8,000,000 gives 8,000,008, just over the limit.
        const std::string text = std::string("Comment\0", 8) + std::string(bytes, 'a');
        // Inserts into a copy, right after IHDR at offset 33, so that png stays unchanged for the
        // next case.
        return std::string(png).insert(header.size(), testing::pngChunk("tEXt", text));
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* detail;  // after the file name; empty when the photo decodes
    } cases[] = {
        {"tEXt claiming 2 GB", claiming("tEXt"), "the tEXt chunk claims 2147483632 bytes, more than the file holds"},
        {"zTXt claiming 2 GB", claiming("zTXt"), "the zTXt chunk claims 2147483632 bytes, more than the file holds"},
        {"a megabyte of text", withText(1'000'000), ""},
        {"too much text", withText(8'000'000), "its text, profile and metadata chunks hold more than 8000000 bytes"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir.write("chunks.png", c.bytes);
        // Both outcomes check detail, so neither can pass by mistake: a decoded photo needs it
        // empty, and a thrown error must match it in full after the file name.
        try {
            EXPECT_EQ(decodePhoto(path).image.width(), 4) << c.name;
            EXPECT_STREQ(c.detail, "") << c.name;
        } catch (const PhotoError& error) {
            EXPECT_EQ(error.kind, PhotoError::openFailed) << c.name;
            EXPECT_EQ(error.detail, path.string() + ": " + c.detail) << c.name;
        }
    }
}

TEST(DecodePhoto, SixtyFourMegapixelPhotoDecodes) {
    TempDir dir;
    const auto path = dir / "large.png";
    {
        QImage picture = filled(8000, 8000, QColor(10, 20, 30), QImage::Format_RGB888);
        // Marking the very last pixel shows that the picture arrives complete and with its rows in
        // place.
        picture.setPixelColor(7999, 7999, QColor(200, 100, 50));
        ASSERT_TRUE(QImageWriter(QString::fromStdString(path.string()), "png").write(picture));
    }
    const PhotoInput input = decodePhoto(path);
    EXPECT_EQ(input.image.width(), 8000);
    EXPECT_EQ(input.image.height(), 8000);
    EXPECT_EQ(rgbAt(input.image, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(rgbAt(input.image, 7999, 7999), (Rgb{200, 100, 50}));
    EXPECT_TRUE(input.alpha.empty());
}

// Every kind of PNG Qt can hand back ends as 8-bit RGB plus alpha where some pixel is
// transparent. Pixel (0, 0) and (1, 0) of each 2 x 1 picture are compared.
TEST(DecodePhoto, PngPixelFormatsBecomeRgbAndStraightAlpha) {
    struct Case {
        const char* name;
        QImage picture;
        std::vector<std::uint8_t> rgb;    // both pixels
        std::vector<std::uint8_t> alpha;  // empty when opaque
    };
    auto twoPixels = [](QImage::Format format, QColor first, QColor second) {
        QImage image(2, 1, format);
        image.setPixelColor(0, 0, first);
        image.setPixelColor(1, 0, second);
        return image;
    };
    // For indexed pictures setPixel takes a table index, not a colour. Pixel 0 uses entry 1 and
    // pixel 1 uses entry 0, so indices in order cannot be mistaken for looked-up colours. The mono
    // picture does the same.
    QImage palette(2, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(0, 0, 255, 0), qRgba(250, 128, 6, 255)});
    palette.setPixel(0, 0, 1);
    palette.setPixel(1, 0, 0);
    QImage mono(2, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.setPixel(0, 0, 1);
    mono.setPixel(1, 0, 0);
    // Each 16-bit value repeats one byte, so it has an exact 8-bit equivalent: 0x8080 / 257 = 128
    // and 0x1414 / 257 = 20. Rounding and dropping the low byte agree.
    QImage deep(2, 1, QImage::Format_RGBA64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(0xFFFF, 0x8080, 0x0000, 0xFFFF));
    deep.setPixelColor(1, 0, QColor::fromRgba64(0x1414, 0x2828, 0x3C3C, 0x8080));

    // The "argb" case tells straight from premultiplied alpha: premultiplied, 200 at alpha 64
    // would be about 50, and the fully transparent (1, 2, 3) would become black.
    const std::vector<Case> cases = {
        {"rgb", twoPixels(QImage::Format_RGB32, QColor(1, 2, 3), QColor(250, 128, 6)), {1, 2, 3, 250, 128, 6}, {}},
        {"argb", twoPixels(QImage::Format_ARGB32, QColor(200, 100, 50, 64), QColor(1, 2, 3, 0)),
         {200, 100, 50, 1, 2, 3}, {64, 0}},
        {"argb opaque", twoPixels(QImage::Format_ARGB32, QColor(9, 8, 7), QColor(6, 5, 4)), {9, 8, 7, 6, 5, 4}, {}},
        {"grey", twoPixels(QImage::Format_Grayscale8, QColor(77, 77, 77), QColor(200, 200, 200)),
         {77, 77, 77, 200, 200, 200}, {}},
        {"palette with transparency", palette, {250, 128, 6, 0, 0, 255}, {255, 0}},
        {"one bit", mono, {255, 255, 255, 0, 0, 0}, {}},
        {"16-bit", deep, {255, 128, 0, 20, 40, 60}, {255, 128}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string png = encodeImage(c.picture, "png");
        const PhotoInput input = decodePhoto(dir.write("picture.png", png));
        EXPECT_EQ(input.image.width(), 2) << c.name;
        EXPECT_EQ(input.image.height(), 1) << c.name;
        EXPECT_EQ(input.image.pixels(), c.rgb) << c.name;
        EXPECT_EQ(input.alpha, c.alpha) << c.name;
        // Had the encoder reduced the picture to 8 bits, the expectations above would still hold
        // without a 16-bit file ever being decoded.
        if (std::string_view(c.name) == "16-bit") {
            EXPECT_EQ(testing::pngBitDepth(png), 16) << "the fixture";
        }
    }
}

TEST(DecodePhoto, JpegHasNoAlpha) {
    TempDir dir;
    // JPEG is lossy even at quality 100, hence the small tolerance below.
    const std::string jpeg = encodeImage(filled(8, 8, QColor(30, 60, 90)), "jpeg", 100);
    const PhotoInput input = decodePhoto(dir.write("photo.jpg", jpeg));
    EXPECT_TRUE(near(rgbAt(input.image, 3, 3), {30, 60, 90}, 3)) << describe(rgbAt(input.image, 3, 3));
    EXPECT_TRUE(input.alpha.empty());
}

TEST(DecodePhoto, EmbeddedProfileIsConvertedToSrgb) {
    // Display P3 (200, 100, 100) is about (215, 92, 96) in sRGB: a wider-gamut red.
    QImage wide = filled(2, 2, QColor(200, 100, 100));
    // setColorSpace only labels the pixels and leaves their numbers alone, so the file stores
    // (200, 100, 100) with a P3 profile. A decoder ignoring the profile would return red 200
    // instead of 215, well outside the tolerance of 3.
    wide.setColorSpace(QColorSpace::DisplayP3);
    const std::string png = encodeImage(wide, "png");
    ASSERT_EQ(QImage::fromData(QByteArray::fromStdString(png)).colorSpace(), QColorSpace(QColorSpace::DisplayP3))
        << "the fixture carries its profile";

    TempDir dir;
    const PhotoInput input = decodePhoto(dir.write("p3.png", png));
    EXPECT_TRUE(near(rgbAt(input.image, 1, 1), {215, 92, 96}, 3)) << describe(rgbAt(input.image, 1, 1));

    QImage plain = filled(2, 2, QColor(200, 100, 100));
    plain.setColorSpace(QColorSpace::SRgb);
    // Compared exactly, without tolerance, so even a rounding error from a needless conversion
    // would fail.
    const PhotoInput srgb = decodePhoto(dir.write("srgb.png", encodeImage(plain, "png")));
    EXPECT_EQ(rgbAt(srgb.image, 1, 1), (Rgb{200, 100, 100})) << "sRGB stays exactly as it is";
}

}  // namespace
}  // namespace lumetra
