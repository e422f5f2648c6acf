#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(PhotoFormatForExtension, PngAndJpegInAnyLetterCase) {
    struct Case {
        const char* path;
        PhotoFormat format;
    };
    const std::vector<Case> cases = {
        {"a.png", PhotoFormat::png},       {"a.PNG", PhotoFormat::png},       {"dir.jpg/a.Png", PhotoFormat::png},
        {"a.jpg", PhotoFormat::jpeg},      {"a.JPEG", PhotoFormat::jpeg},     {"a.b.jPeG", PhotoFormat::jpeg},
        {"a.jpe", PhotoFormat::none},      {"a.png.gif", PhotoFormat::none},  {"a", PhotoFormat::none},
        {"a.pngx", PhotoFormat::none},     {"a.", PhotoFormat::none},         {"png", PhotoFormat::none},
    };
    for (const Case& c : cases) EXPECT_EQ(photoFormatForExtension(c.path), c.format) << c.path;
}

// An existing destination is the source when it is the same file, whatever the name; one that
// does not exist yet only under the source's own (normalised) name. Whether letter case makes
// a different name is the file system's rule: Linux's tell case apart, Windows' do not.
TEST(IsSourcePhoto, SameFileUnderAnyName) {
    TempDir dir;
    const auto source = dir.write("Été.png", "photo");
    dir.write("other.png", "another photo");
    fs::create_hard_link(source, dir / "hard.png");
    fs::create_directory(dir / "sub");
#if !defined(_WIN32)  // symbolic links need a privilege on Windows, and Wine makes none
    dir.write("ÉTÉ.png", "a different file whose name differs only in case");
    fs::create_symlink(source, dir / "soft.png");
    fs::create_symlink(dir / "nowhere.png", dir / "dangling.png");
    fs::create_directory_symlink(dir.path(), dir / "sub" / "up");
#endif
    // Relative to the working folder, which must be on the source's drive on Windows.
    const fs::path previousFolder = fs::current_path();
    fs::current_path(dir / "sub");
    const fs::path relative = fs::relative(source);

    struct Case {
        fs::path destination;
        bool same;
    };
    const std::vector<Case> cases = {
        {source, true},
        {dir / "sub/.././Été.png", true},  // one step: TempDir reads the name as UTF-8
        {relative, true},
        {dir / "hard.png", true},
        {dir / "other.png", false},
        {dir / "new.png", false},
        {dir / "Été.png.png", false},
        {dir / "sub/Été.png", false},
#if defined(_WIN32)
        {dir / "été.PNG", true},  // case folding beyond ASCII
        {dir / "ÉTÉ.png", true},
#else
        {dir / "soft.png", true},
        {dir / "sub/up/Été.png", true},
        {dir / "été.PNG", false},  // no such file: only the exact name would be the source
        {dir / "ÉTÉ.png", false},  // exists, and is another file
        {dir / "dangling.png", false},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(isSourcePhoto(source, c.destination), c.same) << c.destination;
    EXPECT_FALSE(isSourcePhoto(dir / "gone.png", dir / "also-gone.png")) << "errors count as different files";
    EXPECT_TRUE(isSourcePhoto(dir / "gone.png", dir / "sub" / ".." / "gone.png")) << "a missing source by its name";
    fs::current_path(previousFolder);
}

TEST(PhotoError, KindSelectsTheEnglishText) {
    const struct {
        PhotoError::Kind kind;
        const char* text;
    } cases[] = {
        {PhotoError::openFailed, "Could not open this photo."},
        {PhotoError::tooLarge, "The photo is too large. Use an image up to 64 megapixels."},
        {PhotoError::wrongType, "Choose a PNG or JPEG file."},
        {PhotoError::saveFailed, "Could not save the photo."},
        {PhotoError::sameAsSource, "Choose a different name to preserve the original."},
    };
    for (const auto& c : cases) {
        const PhotoError error(c.kind, "x.png: why");
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_STREQ(error.what(), c.text);
        EXPECT_EQ(error.detail, "x.png: why");
    }
}

}  // namespace
}  // namespace lumetra
