// Decoding through the Windows Imaging Component: what only this layer decides. Its files
// are written by the Windows encoder or assembled byte by byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using testing::kDecoded;
using testing::kindOfDecoding;
using testing::makeImage8;
using testing::readBytes;
using testing::Rgb;
using testing::TempDir;

// Makes real file contents by exporting a one-colour opaque picture and reading it back, so a test
// can store the same bytes under another name. The source path "none" does not exist, and a failed
// export throws out of here and fails the calling test.
std::string encodedFlat(int width, int height, Rgb colour, bool jpeg) {
    TempDir dir;
    const fs::path file = dir / (jpeg ? "flat.jpg" : "flat.png");
    exportPhoto(makeImage8(width, height, [&](int, int) { return colour; }), {}, dir / "none", file, jpeg, false);
    return readBytes(file);
}

TEST(WicDecodePhoto, FormatIsJudgedByContentNotByName) {
    TempDir dir;
    const std::string png = encodedFlat(4, 3, {255, 0, 0}, false);
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t kind;
    };
    // A GIF is recognised but not accepted, which gives wrongType whatever its name; bytes that
    // are no picture give openFailed. The cut PNG still begins with a valid signature, so it shows
    // that damage further on is reported as openFailed too.
    const std::vector<Case> cases = {
        {"png.png", png, kDecoded},
        {"png-named.jpg", png, kDecoded},
        {"jpeg-named.png", encodedFlat(8, 8, {30, 60, 90}, true), kDecoded},
        {"tiny.gif", testing::tinyGif(), PhotoError::wrongType},
        {"gif-named.png", testing::tinyGif(), PhotoError::wrongType},
        {"text.png", "not a picture at all", PhotoError::openFailed},
        {"empty.jpg", "", PhotoError::openFailed},
        {"cut.png", png.substr(0, png.size() / 2), PhotoError::openFailed},
    };
    for (const Case& c : cases) EXPECT_EQ(kindOfDecoding(dir.write(c.name, c.bytes)), c.kind) << c.name;
    EXPECT_EQ(kindOfDecoding(dir / "missing.png"), PhotoError::openFailed);
}

TEST(WicDecodePhoto, OnlyFilesOnDiskAreRead) {
    TempDir dir;
    // The extension makes the folder look like a photo by name.
    fs::create_directory(dir / "folder.png");
    EXPECT_EQ(kindOfDecoding(dir / "folder.png"), PhotoError::openFailed);
    // Windows reserves these names for devices, so they open something even though no such file
    // exists. Reading from the console could wait for input forever.
    EXPECT_EQ(kindOfDecoding("NUL"), PhotoError::openFailed) << "a device";
    EXPECT_EQ(kindOfDecoding("CON"), PhotoError::openFailed) << "the console";
}

}  // namespace
}  // namespace lumetra
