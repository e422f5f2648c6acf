#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/photo/photo_error.h"
#include "app/photo/photo_paths.h"
#include "app/texts/photo_texts.h"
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

TEST(IsSourcePhoto, SameNameInAnyCaseOrSameFileUnderAnotherName) {
    TempDir dir;
    const auto source = dir.write("Été.png", "photo");
    dir.write("other.png", "another photo");
    fs::create_hard_link(source, dir / "hard.png");
#if !defined(_WIN32)  // symbolic links need a privilege on Windows, and Wine makes none
    fs::create_symlink(source, dir / "soft.png");
#endif
    fs::create_directory(dir / "sub");
    // Relative to the working folder, which must be on the source's drive on Windows.
    const fs::path previousFolder = fs::current_path();
    fs::current_path(dir / "sub");
    const fs::path relative = fs::relative(source);

    struct Case {
        fs::path destination;
        bool same;
    };
    std::vector<Case> cases = {
        {source, true},
        {dir / "été.PNG", true},  // case folding beyond ASCII; this name does not exist on disk
        {dir / "ÉTÉ.png", true},
        {dir / "sub/.././Été.png", true},
        {relative, true},
        {dir / "hard.png", true},
        {dir / "other.png", false},
        {dir / "new.png", false},
        {dir / "Été.png.png", false},
        {dir / "sub/Été.png", false},
    };
#if !defined(_WIN32)
    cases.push_back({dir / "soft.png", true});
#endif
    for (const Case& c : cases) EXPECT_EQ(isSourcePhoto(source, c.destination), c.same) << c.destination;
    EXPECT_FALSE(isSourcePhoto(dir / "gone.png", dir / "also-gone.png")) << "errors count as different files";
    fs::current_path(previousFolder);
}

TEST(PhotoError, KindSelectsTheEnglishText) {
    for (PhotoError::Kind kind : {PhotoError::openFailed, PhotoError::tooLarge, PhotoError::wrongType,
                                  PhotoError::saveFailed, PhotoError::sameAsSource}) {
        const PhotoError error(kind);
        EXPECT_EQ(error.kind, kind);
        EXPECT_STREQ(error.what(), kPhotoEnglish[10 + static_cast<std::size_t>(kind)]);
    }
    EXPECT_STREQ(PhotoError(PhotoError::tooLarge).what(), "The photo is too large. Use an image up to 64 megapixels.");
}

}  // namespace
}  // namespace lumetra
