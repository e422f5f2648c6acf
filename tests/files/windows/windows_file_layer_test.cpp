// The Windows file layer: saving through a temporary file that MoveFileExW puts in place,
// reading with sharing, UTF-16 paths, and failures that read as on Linux.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "app/files/file_error.h"
#include "app/files/grade_files.h"
#include "app/files/replacement_file.h"
#include "app/files/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

constexpr const char* kOld = "{\"format\": \"prismlab.style\", \"name\": \"old\"}\n";

// Holds a file open the way another program may: reading it, and sharing nothing.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~ExclusiveHold() { release(); }
    void release() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE handle_;
};

void setReadOnly(const fs::path& path, bool readOnly) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
}

GradeFileError saveFailure(const fs::path& target, std::string_view text) {
    try {
        writeGradeFile(target, text);
    } catch (const GradeFileError& error) {
        return error;
    }
    return GradeFileError(-1, "the save succeeded");
}

TEST(WindowsSave, ReplacesAnExistingFileUnderANonAsciiName) {
    TempDir dir;
    const fs::path target = dir.write("Стиль été ✓.json", kOld);
    writeGradeFile(target, "new text");
    EXPECT_EQ(readBytes(target), "new text");
    EXPECT_EQ(readGradeFile(target), "new text");
    EXPECT_THAT(dir.names(), ElementsAre("Стиль été ✓.json")) << "no temporary file stays behind";
}

// What belongs to the file and not to its content stays, as after saving over it in place.
TEST(WindowsSave, TheReplacedFileKeepsItsAttributes) {
    TempDir dir;
    const fs::path target = dir.write("hidden.json", kOld);
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    writeGradeFile(target, "new text");
    EXPECT_EQ(readBytes(target), "new text");
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// Every failure names the cause in the same words as on Linux and leaves the old file
// byte-identical, with no temporary file beside it.
TEST(WindowsSave, FailuresKeepTheOldFileByteIdentical) {
    struct Case {
        const char* name;
        bool readOnly;
        bool heldWithoutSharing;  // another program has it open: a sharing violation
        const char* reason;
    };
    const Case cases[] = {
        {"read-only target", true, false, ": the file is read-only"},
        {"target held open without sharing", false, true, ": Permission denied"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path target = dir.write("style.json", kOld);
        if (c.readOnly) setReadOnly(target, true);
        std::optional<ExclusiveHold> hold;
        if (c.heldWithoutSharing) hold.emplace(target);
        const GradeFileError error = saveFailure(target, "new text");
        hold.reset();
        setReadOnly(target, false);
        EXPECT_EQ(error.kind, GradeFileError::writeFailed) << c.name;
        EXPECT_EQ(error.detail, utf8FromPath(target) + c.reason) << c.name;
        EXPECT_EQ(readBytes(target), kOld) << c.name;
        EXPECT_THAT(dir.names(), ElementsAre("style.json")) << c.name;
    }
}

TEST(WindowsSave, AMissingFolderIsReportedAndNothingIsMade) {
    TempDir dir;
    const GradeFileError error = saveFailure(dir / "no such folder" / "x.json", "text");
    EXPECT_EQ(error.kind, GradeFileError::writeFailed);
    EXPECT_THAT(error.detail, HasSubstr(": cannot create a file in its folder: No such file or directory"));
    EXPECT_TRUE(dir.names().empty());
}

// Exports must never replace a file the user was not asked about: the move itself refuses.
TEST(WindowsReplacementFile, RefusedReplacingLeavesTheExistingFile) {
    TempDir dir;
    const fs::path existing = dir.write("photo.png", kOld);
    for (const fs::path& destination : {existing, dir / "fresh.png"}) {
        ReplacementFile file = ReplacementFile::create(destination);
        EXPECT_EQ(_write(file.fd(), "new", 3), 3);
        bool committed = true;
        try {
            file.commit(ReplacementFile::Replace::refused);
        } catch (const FileError& error) {
            committed = false;
            EXPECT_EQ(std::string(error.what()), utf8FromPath(destination) + ": File exists");
        }
        EXPECT_EQ(committed, destination != existing) << destination;
    }
    EXPECT_EQ(readBytes(existing), kOld);
    EXPECT_EQ(readBytes(dir / "fresh.png"), "new");
    EXPECT_THAT(dir.names(), UnorderedElementsAre("photo.png", "fresh.png"));
}

TEST(WindowsRead, AFileHeldWithoutSharingIsReportedLikeARefusal) {
    TempDir dir;
    const fs::path path = dir.write("style.json", kOld);
    const ExclusiveHold hold(path);
    try {
        readGradeFile(path);
        FAIL() << "read a file held without sharing";
    } catch (const GradeFileError& error) {
        EXPECT_EQ(error.kind, GradeFileError::readFailed);
        EXPECT_EQ(error.detail, utf8FromPath(path) + ": Permission denied");
    }
}

TEST(WindowsRead, FilesOthersKeepOpenForWritingAreStillRead) {
    TempDir dir;
    const fs::path path = dir.write("style.json", kOld);
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readGradeFile(path), kOld);
    CloseHandle(writer);
}

// A style's LUT named in UTF-8 inside the style is found beside it under its UTF-16 name.
TEST(WindowsRead, NonAsciiStyleAndLutNames) {
    TempDir dir;
    dir.write("Тёплый.cube", "TITLE \"warm\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    const fs::path style =
        dir.write("Мой стиль.json", R"({"format": "prismlab.style", "params": {"lut": {"file": "Тёплый.cube"}}})");
    const LoadedStyle loaded = loadStyleFile(style);
    ASSERT_TRUE(loaded.lut);
    EXPECT_EQ(loaded.lut->title, "warm");
    EXPECT_EQ(loadLutFile(pathFromUtf8((dir.path().string() + "/Тёплый.cube"))).reference.file, "Тёплый.cube");
}

}  // namespace
}  // namespace lumetra
