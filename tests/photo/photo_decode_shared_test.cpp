// Decoding tests that run with every photo layer (Qt's codecs on Linux, WIC on Windows):
// their files are assembled byte by byte or written by the layer's own encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/files/text_encoding.h"
#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/support/platform.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using plab::pipeline::Image8;
using testing::describe;
using testing::kDecoded;
using testing::kindOfDecoding;
using testing::makeImage8;
using testing::near;
using testing::readBytes;
using testing::Rgb;
using testing::rgbAt;
using testing::TempDir;

// The bytes of a photo file written by this system's encoder (JPEG at the export quality).
std::string encoded(const Image8& picture, bool jpeg) {
    TempDir dir;
    const fs::path file = dir / (jpeg ? "picture.jpg" : "picture.png");
    exportPhoto(picture, {}, dir / "none", file, jpeg, false);
    return readBytes(file);
}

// The header-only files have no pixels: passing the size check ends in a decoding failure
// (kind 0), while a refused size is reported as such, so the check comes first.
TEST(DecodePhoto, SizeIsCheckedFromTheHeaderBeforeDecoding) {
    struct Case {
        std::uint32_t width, height;
        std::int32_t kind;
    };
    const std::vector<Case> cases = {
        {8000, 8000, PhotoError::openFailed},  // exactly 64,000,000 pixels: allowed
        {8001, 8000, PhotoError::tooLarge},
        {8000, 8001, PhotoError::tooLarge},
        {64001, 1000, PhotoError::tooLarge},
        {65536, 65536, PhotoError::tooLarge},  // 2^32 pixels: 0 in 32-bit arithmetic
        {1, 1, PhotoError::openFailed},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto path = dir.write("header.png", testing::pngHeaderOnly(c.width, c.height));
        EXPECT_EQ(kindOfDecoding(path), c.kind) << c.width << " x " << c.height;
    }
}

// 51 bytes whose side chunk claims 2 GB are refused with that reason before any decoder
// allocates the claim, by every photo layer.
TEST(DecodePhoto, ASideChunkClaimingMoreThanTheFileIsRefusedFirst) {
    const std::string header = testing::pngHeaderOnly(4, 4);
    const std::string signatureAndIhdr = header.substr(0, 8 + 25);
    TempDir dir;
    for (const char* type : {"tEXt", "zTXt", "iCCP"}) {
        std::string bytes = signatureAndIhdr;
        testing::appendBigEndian32(bytes, 0x7FFFFFF0);
        bytes += std::string(type) + "aaaaaaaaaa";
        const auto path = dir.write("claims.png", bytes);
        try {
            decodePhoto(path);
            ADD_FAILURE() << type << ": decoded";
        } catch (const PhotoError& error) {
            EXPECT_EQ(error.kind, PhotoError::openFailed) << type;
            EXPECT_EQ(error.detail, utf8FromPath(path) + ": the " + type +
                                        " chunk claims 2147483632 bytes, more than the file holds")
                << type;
        }
    }
}

TEST(DecodePhoto, ExifOrientationSixIsTurnedUpright) {
    if (testing::runningUnderWine()) GTEST_SKIP() << "Wine's imaging component reads no EXIF metadata from JPEG";
    // Stored sideways: 64 x 32 with a red square in the top-left corner. Orientation 6 means
    // "turn 90 degrees clockwise to view", which carries that corner to the top right.
    const Image8 stored = makeImage8(64, 32, [](int x, int y) {
        return x < 16 && y < 16 ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
    });
    TempDir dir;
    const PhotoInput input = decodePhoto(dir.write("phone.jpg", testing::withExifOrientation(encoded(stored, true), 6)));
    ASSERT_EQ(input.image.width(), 32);
    ASSERT_EQ(input.image.height(), 64);
    EXPECT_TRUE(near(rgbAt(input.image, 24, 8), {255, 0, 0}, 12)) << describe(rgbAt(input.image, 24, 8));
    EXPECT_TRUE(near(rgbAt(input.image, 8, 8), {255, 255, 255}, 12)) << describe(rgbAt(input.image, 8, 8));
    EXPECT_TRUE(near(rgbAt(input.image, 24, 56), {255, 255, 255}, 12)) << describe(rgbAt(input.image, 24, 56));
    EXPECT_TRUE(input.alpha.empty());
}

// The detail names the file and gives the system's reason, in the same words everywhere.
TEST(DecodePhoto, AMissingFileIsNamedWithTheReason) {
    TempDir dir;
    try {
        decodePhoto(dir / "missing.png");
        ADD_FAILURE() << "a missing file decoded";
    } catch (const PhotoError& error) {
        EXPECT_EQ(error.kind, PhotoError::openFailed);
        EXPECT_EQ(error.detail, utf8FromPath(dir / "missing.png") + ": No such file or directory");
    }
}

TEST(DecodePhoto, NonAsciiFileName) {
    TempDir dir;
    const Image8 picture = makeImage8(3, 2, [](int x, int y) { return Rgb{1, 2, static_cast<std::uint8_t>(x + y)}; });
    const PhotoInput input = decodePhoto(dir.write("Фото été ✓.png", encoded(picture, false)));
    EXPECT_EQ(input.image.pixels(), picture.pixels());
}

}  // namespace
}  // namespace lumetra
