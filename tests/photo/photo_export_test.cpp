/*
 * Runs exportPhoto on real files in a temporary directory and judges it by what is left on disk:
 * the bytes and headers written, the picture decodePhoto reads back, file permissions and the
 * directory's list of names. Small pictures come from gradient or makeImage8, with alpha as a
 * separate vector that is empty for an opaque picture. Where the outcome itself is under test,
 * kindOfExport turns a thrown PhotoError into a number to compare. Tests that change the umask or
 * the working folder, which belong to the whole process, restore it before checking anything.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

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
using plab::pipeline::Image8;
using testing::describe;
using testing::makeImage8;
using testing::near;
using testing::readBytes;
using testing::Rgb;
using testing::rgbAt;
using testing::TempDir;
using ::testing::UnorderedElementsAreArray;

// Shares one integer range with the PhotoError kinds, so it has to differ from each of them.
constexpr std::int32_t kExported = -1;

// Gives success and failure as one value, so a test can go on after a refused export. Only
// PhotoError is caught; another exception escapes and fails the test.
std::int32_t kindOfExport(const Image8& graded, const std::vector<std::uint8_t>& alpha, const fs::path& source,
                          const fs::path& destination, bool jpeg, bool replace) {
    try {
        exportPhoto(graded, alpha, source, destination, jpeg, replace);
    } catch (const PhotoError& e) {
        return e.kind;
    }
    return kExported;
}

// Odd sizes: rows are not a multiple of four bytes.
Image8 gradient(int width = 5, int height = 3) {
    // At the default size red runs from 7 to 167 and green from 3 to 123, so no two pixels are
    // alike and swapped rows, columns or channels show up. From x = 7 or y = 5 on the values wrap
    // around in their byte.
    return makeImage8(width, height, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(40 * x + 7), static_cast<std::uint8_t>(60 * y + 3), 99};
    });
}

TEST(ExportPhoto, PngKeepsStraightAlphaOrIsTwentyFourBit) {
    TempDir dir;
    const Image8 graded = gradient();
    // One byte per pixel, row by row: 5 x 3 = 15. Index 7 is the pixel x = 2, y = 1, with colour
    // (87, 63, 99).
    std::vector<std::uint8_t> alpha(15, 255);
    alpha[0] = 0;
    alpha[7] = 1;  // premultiplying would have lost this pixel's colour
    alpha[14] = 130;

    // No source.png exists here, so exporting must also work when the source is missing.
    exportPhoto(graded, alpha, dir / "source.png", dir / "alpha.png", false, false);
    const std::string withAlpha = readBytes(dir / "alpha.png");
    EXPECT_EQ(testing::pngColourType(withAlpha), 6) << "RGBA";
    EXPECT_EQ(testing::pngBitDepth(withAlpha), 8);
    const PhotoInput back = decodePhoto(dir / "alpha.png");
    // Compares exactly, including pixel 0, whose colour must survive although its alpha is 0.
    EXPECT_EQ(back.image.pixels(), graded.pixels());
    EXPECT_EQ(back.alpha, alpha);

    // An empty alpha means an opaque picture, which is written without an alpha channel.
    exportPhoto(graded, {}, dir / "source.png", dir / "opaque.png", false, false);
    const std::string opaque = readBytes(dir / "opaque.png");
    EXPECT_EQ(testing::pngColourType(opaque), 2) << "RGB";
    EXPECT_EQ(testing::pngBitDepth(opaque), 8);
    EXPECT_EQ(decodePhoto(dir / "opaque.png").image.pixels(), graded.pixels());
}

TEST(ExportPhoto, TransparentPngBecomesJpegOverWhite) {
    TempDir dir;
    // Left third transparent blue, middle third half-transparent black, right third opaque red;
    // blocks of 16 pixels keep JPEG's colour subsampling out of the way.
    const Image8 graded = makeImage8(48, 16, [](int x, int) {
        return x < 16 ? Rgb{0, 0, 255} : x < 32 ? Rgb{0, 0, 0} : Rgb{255, 0, 0};
    });
    // Built in the same row-by-row order as the pixels, with the same borders at x = 16 and x =
    // 32.
    std::vector<std::uint8_t> alpha;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) alpha.push_back(x < 16 ? 0 : x < 32 ? 128 : 255);
    }
    exportPhoto(graded, alpha, dir / "source.png", dir / "flat.jpg", true, false);
    EXPECT_TRUE(readBytes(dir / "flat.jpg").starts_with("\xFF\xD8")) << "a JPEG file";

    const PhotoInput back = decodePhoto(dir / "flat.jpg");
    // Fatal, because rgbAt computes its offsets from the width and the samples below would mean
    // nothing with another one.
    ASSERT_EQ(back.image.width(), 48);
    EXPECT_TRUE(back.alpha.empty());
    // The samples at x = 8, 24 and 40 lie in the middle of the three blocks, away from the borders
    // where JPEG blurs. Blue with alpha 0 must leave no trace in the white.
    EXPECT_TRUE(near(rgbAt(back.image, 8, 8), {255, 255, 255}, 4)) << describe(rgbAt(back.image, 8, 8));
    // ((255 - 128) * 255 + 0 * 128 + 127) / 255 = 127
    EXPECT_TRUE(near(rgbAt(back.image, 24, 8), {127, 127, 127}, 4)) << describe(rgbAt(back.image, 24, 8));
    EXPECT_TRUE(near(rgbAt(back.image, 40, 8), {255, 0, 0}, 6)) << describe(rgbAt(back.image, 40, 8));
}

TEST(ExportPhoto, OntoTheSourceIsRefusedAndWritesNothing) {
    TempDir dir;
    const auto source = dir.write("Photo.png", "the original");
    fs::create_hard_link(source, dir / "hard.png");
    // Three spellings of one file: its own path, a detour through a subfolder and a second hard
    // link. Comparing path text alone would miss the hard link.
    std::vector<fs::path> destinations = {source, dir / "sub" / ".." / "Photo.png", dir / "hard.png"};
#if defined(_WIN32)
    // Windows' names do not tell letter case apart. Symbolic links need a privilege there,
    // and Wine makes none.
    destinations.insert(destinations.end(), {dir / "photo.PNG", dir / "PHOTO.png"});
#else
    fs::create_symlink(source, dir / "soft.png");
    destinations.push_back(dir / "soft.png");
#endif
    // Needed for the detour above: POSIX systems resolve "sub/.." only if sub exists.
    fs::create_directory(dir / "sub");
    // Taken after the links and the folder are made, so a later difference can only come from an
    // export.
    const std::vector<std::string> before = dir.names();

    for (const fs::path& destination : destinations) {
        for (bool jpeg : {false, true}) {
            for (bool replace : {false, true}) {
                // Permission to replace does not lift the refusal, and without it the answer is
                // still sameAsSource, not the saveFailed that another existing file gives.
                EXPECT_EQ(kindOfExport(gradient(), {}, source, destination, jpeg, replace), PhotoError::sameAsSource)
                    << destination << " jpeg " << jpeg << " replace " << replace;
            }
        }
    }
    EXPECT_EQ(readBytes(source), "the original");
    EXPECT_THAT(dir.names(), UnorderedElementsAreArray(before));
}

#if !defined(_WIN32)
// Where names tell letter case apart, a name differing from the source's only in case is
// another file, and writing it leaves the source alone.
TEST(ExportPhoto, ANameDifferingOnlyInCaseIsAnotherFile) {
    TempDir dir;
    const auto source = dir.write("small.png", "the original");
    // Replacing is off, so this succeeds only if SMALL.png does not count as an existing file.
    EXPECT_EQ(kindOfExport(gradient(), {}, source, dir / "SMALL.png", false, false), kExported);
    EXPECT_EQ(readBytes(source), "the original");
    EXPECT_EQ(decodePhoto(dir / "SMALL.png").image.width(), 5);
}
#endif

TEST(ExportPhoto, FailuresLeaveNoTemporaryFileAndTouchNothing) {
    TempDir dir;
    const auto source = dir.write("source.png", "the original");
    const auto existing = dir.write("existing.png", "keep me");
    const auto locked = dir.write("locked.png", "read-only");
    // Takes away write permission. On POSIX a rename over this file would still work, since that
    // depends on the folder's permissions, so the export has to respect the file's own.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir / "folder");
    const std::vector<std::string> before = dir.names();

    struct Case {
        const char* what;
        fs::path destination;
        bool replace;
    };
    const std::vector<Case> cases = {
        {"folder missing", dir / "missing" / "out.png", true},
        {"destination is a folder", dir / "folder", true},
        {"destination is a folder, no replacing", dir / "folder", false},
        {"existing file, no replacing", existing, false},
        {"read-only file", locked, true},
    };
    for (const Case& c : cases) {
        // One kind covers all of these cases; the source differs from each destination, so
        // sameAsSource does not come into play.
        EXPECT_EQ(kindOfExport(gradient(), {}, source, c.destination, false, c.replace), PhotoError::saveFailed)
            << c.what;
        EXPECT_THAT(dir.names(), UnorderedElementsAreArray(before)) << c.what;
        // Looks inside the folder too, where a temporary file could end up when the folder itself
        // is the destination.
        EXPECT_TRUE(fs::is_empty(dir / "folder")) << c.what;
    }
    // The list of names would not reveal overwritten contents, so these are compared as well.
    EXPECT_EQ(readBytes(existing), "keep me");
    EXPECT_EQ(readBytes(locked), "read-only");
    EXPECT_EQ(readBytes(source), "the original");
}

TEST(ExportPhoto, MalformedPictureIsRefusedBeforeWriting) {
    TempDir dir;
    // Three alpha bytes for 15 pixels: an alpha that is not empty must match the picture's size.
    EXPECT_EQ(kindOfExport(gradient(), std::vector<std::uint8_t>(3, 0), dir / "s.png", dir / "b.png", false, false),
              PhotoError::saveFailed);
    // A picture without pixels is refused even though its empty alpha is acceptable.
    EXPECT_EQ(kindOfExport(Image8{}, {}, dir / "s.png", dir / "c.png", true, false), PhotoError::saveFailed);
    EXPECT_TRUE(dir.names().empty());
}

#if !defined(_WIN32)
// A new file gets the permissions of any new document; a replaced one keeps its own, which
// its owner chose.
TEST(ExportPhoto, NewFilesGetOrdinaryPermissionsAndReplacedOnesKeepTheirs) {
    TempDir dir;
    const auto replaced = dir.write("out.jpg", "old contents");
    fs::permissions(replaced, fs::perms::owner_read | fs::perms::owner_write);
    // Makes the expected mode independent of the environment: 0666 without the bits of 027 is
    // 0640. The mask must be back in place before the ASSERT lines, which leave the function when
    // they fail.
    const mode_t previousMask = ::umask(027);
    const std::int32_t replacing = kindOfExport(gradient(), {}, dir / "source.png", replaced, true, true);
    const std::int32_t creating = kindOfExport(gradient(), {}, dir / "source.png", dir / "new.png", false, false);
    ::umask(previousMask);
    ASSERT_EQ(replacing, kExported);
    ASSERT_EQ(creating, kExported);
    EXPECT_EQ(decodePhoto(replaced).image.width(), 5);
    // Also shows that no temporary file stayed behind after either export.
    EXPECT_THAT(dir.names(), ::testing::UnorderedElementsAre("out.jpg", "new.png"));
    struct stat info {};
    ASSERT_EQ(::stat(replaced.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. A file treated as new would show
    // 0640 here.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the replaced file's own permissions";
    ASSERT_EQ(::stat((dir / "new.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the umask, not the temporary file's 0600";
}
#endif

TEST(ExportPhoto, RelativeDestinationIsWrittenBesideTheWorkingFolder) {
    TempDir dir;
    const fs::path previous = fs::current_path();
    // The destination below has no folder part, so its parent path is empty and the export must
    // still find the right folder to write in.
    fs::current_path(dir.path());
    const std::int32_t result = kindOfExport(gradient(), {}, "source.png", "plain.png", false, false);
    // Restored before the checks and before TempDir goes out of scope; Windows does not delete a
    // folder that is some process's working folder.
    fs::current_path(previous);
    EXPECT_EQ(result, kExported);
    EXPECT_THAT(dir.names(), ::testing::ElementsAre("plain.png"));
}

}  // namespace
}  // namespace lumetra
