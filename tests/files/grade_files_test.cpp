/*
 * Exercises reading, parsing and writing of grade files, mostly against real files in a temporary
 * folder that each such test creates for itself. Loading a style reads the file, parses the JSON
 * and then settles its LUT, either from embedded text or from a .cube file named by the style and
 * looked up near it. Failures arrive as GradeFileError, whose kind says which stage failed and
 * whose detail says why. The write tests also list the folder afterwards, since a save must not
 * leave a temporary file behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

#include <functional>

#include <nlohmann/json.hpp>

#include "app/files/grade_files.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using testing::readBytes;
using testing::TempDir;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

#if defined(_WIN32)
constexpr bool kFileNamesIgnoreCase = true;  // Windows finds a file under its name in any case
#else
constexpr bool kFileNamesIgnoreCase = false;
#endif

// Size 2 needs 2 * 2 * 2 = 8 rows, with red changing fastest. The body carries no TITLE so that a
// test can put its own in front and tell two otherwise equal tables apart.
const std::string kCubeBody = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
const std::string kCube = "TITLE \"Two\"\n" + kCubeBody;

// lutJson is pasted in as it is, so it must already be valid JSON with its quotes and backslashes
// escaped.
std::string styleWithLut(const std::string& lutJson) {
    return R"({"format": "prismlab.style", "params": {"lut": )" + lutJson + "}}";
}

// Runs f and returns the kind of the GradeFileError it throws, or -1 when it returns normally.
// Other exception types are not caught here, so they fail the calling test.
template <typename F>
int32_t kindThrownBy(F&& f) {
    try {
        f();
    } catch (const GradeFileError& e) {
        return e.kind;
    }
    return -1;
}

TEST(ReadGradeFile, SizeLimitIsSixtyFourMebibytes) {
    TempDir dir;
    const auto exact = dir / "exact.bin";
    const auto over = dir / "over.bin";
    // resize_file needs an existing file, hence the empty write first. It then sets the length
    // without the test having to build 64 MiB of content.
    std::filesystem::resize_file(dir.write("exact.bin", ""), kMaxGradeFileBytes);
    std::filesystem::resize_file(dir.write("over.bin", ""), kMaxGradeFileBytes + 1);
    // The limit is inclusive: exactly kMaxGradeFileBytes is read, one byte more is refused.
    EXPECT_EQ(readGradeFile(exact).size(), kMaxGradeFileBytes);
    EXPECT_EQ(kindThrownBy([&] { readGradeFile(over); }), GradeFileError::readFailed);
}

TEST(ReadGradeFile, FailuresAreKindOne) {
    TempDir dir;
    EXPECT_EQ(kindThrownBy([&] { readGradeFile(dir / "missing.json"); }), GradeFileError::readFailed);
    EXPECT_EQ(kindThrownBy([&] { readGradeFile(dir.path()); }), GradeFileError::readFailed) << "a folder";
#if defined(_WIN32)
    EXPECT_EQ(kindThrownBy([&] { readGradeFile("NUL"); }), GradeFileError::readFailed) << "a device";
#else
    // /dev/zero never reports an end, so a reader that simply read until the end of the file would
    // not return.
    EXPECT_EQ(kindThrownBy([&] { readGradeFile("/dev/zero"); }), GradeFileError::readFailed) << "a device";
#endif
    // The length 5 is passed explicitly because a plain C string would end at the NUL. The bytes
    // must come back unchanged, with CR LF not turned into LF.
    EXPECT_EQ(readGradeFile(dir.write("bin", std::string("a\0b\r\n", 5))), std::string("a\0b\r\n", 5));
}

TEST(ParseLut, ByteOrderMarkIsSkipped) {
    const auto plain = parseLut(kCube);
    const auto marked = parseLut(std::string("\xEF\xBB\xBF") + kCube);
    // A mark left in the text would sit in front of the TITLE keyword on the first line.
    EXPECT_EQ(marked->title, plain->title);
    EXPECT_EQ(marked->size, 2);
    try {
        parseLut("LUT_3D_SIZE 2\n0.1 0.2\n");
        FAIL();
    } catch (const GradeFileError& e) {
        EXPECT_EQ(e.kind, GradeFileError::invalidLut);
        EXPECT_EQ(e.detail, "line 2: expected three numbers");
    }
}

TEST(ParseGrade, InvalidStyleIsKindThreeWithTheReadersError) {
    try {
        // "[]" is valid JSON, so this reaches the check of the root's type instead of failing in
        // the JSON parser.
        parseGrade("[]", {});
        FAIL();
    } catch (const GradeFileError& e) {
        EXPECT_EQ(e.kind, GradeFileError::invalidStyle);
        EXPECT_EQ(e.detail, "a style file must be a JSON object");
    }
}

TEST(ParseGrade, EmbeddedLutIsParsedAndBrokenOneIsKindFour) {
    // dump() escapes the quotes and line breaks of the cube text, which styleWithLut does not do.
    nlohmann::json lut = {{"file", "x.cube"}, {"data", kCube}};
    // With no folder given, the table can only come from the embedded data.
    const LoadedStyle loaded = parseGrade(styleWithLut(lut.dump()), {});
    ASSERT_TRUE(loaded.lut);
    EXPECT_EQ(loaded.lut->title, "Two");
    lut["data"] = "LUT_3D_SIZE 1\n";
    EXPECT_EQ(kindThrownBy([&] { parseGrade(styleWithLut(lut.dump()), {}); }), GradeFileError::invalidLut);
}

TEST(ParseGrade, FileReferencesAreLookedUpOnlyAsBareCubeNames) {
    TempDir dir;
    dir.write("beside.cube", kCube);
    dir.write("LUTs/inlut.cube", kCube);
    dir.write("upper.CUBE", kCube);
    // The content is a valid cube, so only the extension can rule this file out; likewise
    // looks/deep.cube exists and is ruled out by the folder in its name.
    dir.write("notes.txt", kCube);
    dir.write("looks/deep.cube", kCube);
    dir.write("broken.cube", "LUT_3D_SIZE 99\n");
    const struct {
        const char* file;
        bool found;
    } cases[] = {
        {"beside.cube", true},  {"inlut.cube", true},        {"upper.CUBE", true},
        {"UPPER.cube", kFileNamesIgnoreCase},  {"notes.txt", false},        {"looks/deep.cube", false},
        {"../x.cube", false},   {"missing.cube", false},     {"LUTs", false},
        {"/etc/x.cube", false}, {"looks\\\\deep.cube", false},
    };
    // A reference that is not found is no error: the style loads without a table and keeps its
    // reference with empty data. The backslash case is escaped twice, for C++ and for JSON, so the
    // name the reader sees is looks\deep.cube.
    for (const auto& c : cases) {
        const std::string text = styleWithLut(std::string(R"({"file": ")") + c.file + "\"}");
        const LoadedStyle loaded = parseGrade(text, dir.path());
        EXPECT_EQ(static_cast<bool>(loaded.lut), c.found) << c.file;
        ASSERT_TRUE(loaded.document.style.lut) << c.file;
        EXPECT_EQ(loaded.document.style.lut->data.empty(), !c.found) << "the found text is embedded: " << c.file;
    }
    EXPECT_FALSE(parseGrade(styleWithLut(R"({"file": "beside.cube"})"), {}).lut) << "no folder, no look-up";
    // A file that is found but does not parse is an error, unlike one that is missing.
    EXPECT_EQ(kindThrownBy([&] { parseGrade(styleWithLut(R"({"file": "broken.cube"})"), dir.path()); }),
              GradeFileError::invalidLut);
}

TEST(ParseGrade, BesideTheStyleWinsOverTheLutsFolder) {
    TempDir dir;
    dir.write("look.cube", "TITLE \"beside\"\n" + kCubeBody);
    dir.write("LUTs/look.cube", "TITLE \"folder\"\n" + kCubeBody);
    dir.write("style.json", styleWithLut(R"({"file": "look.cube"})"));
    // Both files have the same name and the same rows, so the title is what shows which one was
    // taken.
    EXPECT_EQ(loadStyleFile(dir / "style.json").lut->title, "beside");
}

TEST(LoadLutFile, ReferenceCarriesNameAmountAndText) {
    TempDir dir;
    const auto path = dir.write("Warm Look.cube", kCube);
    const LoadedLut loaded = loadLutFile(path);
    EXPECT_EQ(loaded.reference.file, "Warm Look.cube");
    EXPECT_EQ(loaded.reference.amount, 100);
    EXPECT_EQ(loaded.reference.data, kCube);
    EXPECT_EQ(loaded.lut->size, 2);
}

TEST(WriteGradeFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto target = dir.write("style.json", "old");
    writeGradeFile(target, "new text");
    EXPECT_EQ(readBytes(target), "new text");
    // Covers a target that does not exist yet, and empty text, which still has to create a file.
    writeGradeFile(dir / "fresh.json", "");
    EXPECT_THAT(dir.names(), UnorderedElementsAre("style.json", "fresh.json"));
}

TEST(WriteGradeFile, FailedMoveKeepsTheOldTarget) {
    TempDir dir;
    // A folder with something in it cannot be replaced by a file, so the save fails at its last
    // step, after the new text has been written elsewhere.
    dir.write("target.json/inside", "a folder stands where the file should go");
    EXPECT_EQ(kindThrownBy([&] { writeGradeFile(dir / "target.json", "text"); }), GradeFileError::writeFailed);
    EXPECT_THAT(dir.names(), ElementsAre("target.json"));
    EXPECT_EQ(readBytes(dir / "target.json/inside"), "a folder stands where the file should go");
    // Missing parent folders are not created; the save fails.
    EXPECT_EQ(kindThrownBy([&] { writeGradeFile(dir / "no/such/folder/x.json", "text"); }),
              GradeFileError::writeFailed);
}

#if !defined(_WIN32)
// A save keeps what is not the program's to change: a symbolic link stays a link and the
// file it names gets the new text; the replaced file keeps its permission bits; a file that
// nobody may write is refused and left as it was.
TEST(WriteGradeFile, FollowsLinksKeepsPermissionsAndRefusesReadOnlyFiles) {
    namespace fs = std::filesystem;
    TempDir dir;
    const auto target = dir.write("looks/target.json", "old");
    // A relative link target counts from the link's own folder, not from the working directory.
    fs::create_symlink("looks/target.json", dir / "link.json");
    // This link names a file that does not exist yet, so saving through it has to create new.json
    // inside looks.
    fs::create_symlink(dir / "looks" / "new.json", dir / "dangling.json");
    const auto privateFile = dir.write("private.json", "old");
    // Owner-only access is narrower than what new files usually get, so a replacement made with
    // default permissions would show up below.
    fs::permissions(privateFile, fs::perms::owner_read | fs::perms::owner_write);
    const auto readOnly = dir.write("read-only.json", "keep");
    // Replacing a file by a rename needs write access to the folder, not to the file, so the
    // system alone would not refuse this target.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    writeGradeFile(dir / "link.json", "through the link");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(readBytes(target), "through the link");
    writeGradeFile(dir / "dangling.json", "made where the link points");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
    EXPECT_EQ(readBytes(dir / "looks" / "new.json"), "made where the link points");

    writeGradeFile(privateFile, "still private");
    EXPECT_EQ(readBytes(privateFile), "still private");
    EXPECT_EQ(fs::status(privateFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    try {
        writeGradeFile(readOnly, "new");
        // Not FAIL, which would return from the test before the content of the file is checked.
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const GradeFileError& error) {
        EXPECT_EQ(error.kind, GradeFileError::writeFailed);
        EXPECT_EQ(error.detail, readOnly.string() + ": the file is read-only");
    }
    EXPECT_EQ(readBytes(readOnly), "keep");
    EXPECT_THAT(dir.names(), UnorderedElementsAre("looks", "link.json", "dangling.json", "private.json",
                                                  "read-only.json"));
}
#endif

// Every failure names the file and the cause.
TEST(GradeFiles, ErrorsNameTheFileAndTheCause) {
    TempDir dir;
    const auto broken = dir.write("broken.json", "{\n  \"format\": \"prismlab.style\",\n}");
    const auto badLut = dir.write("bad.cube", "LUT_3D_SIZE 2\n0 0\n");
    // The style itself is valid; the expected detail names the LUT file it refers to, not the
    // style.
    dir.write("with-bad-lut.json", styleWithLut(R"({"file": "bad.cube"})"));
    const struct {
        std::function<void()> load;
        int32_t kind;
        // Compared as a prefix, because the JSON parser's own wording follows the position.
        std::string detail;
    } cases[] = {
        {[&] { loadStyleFile(dir / "missing.json"); }, GradeFileError::readFailed,
         (dir / "missing.json").string() + ": No such file or directory"},
        {[&] { loadStyleFile(dir.path()); }, GradeFileError::readFailed, dir.path().string() + ": a folder, not a file"},
        {[&] { loadStyleFile(broken); }, GradeFileError::invalidStyle,
         broken.string() + ": not valid JSON (line 3, column 1: "},
        {[&] { loadLutFile(badLut); }, GradeFileError::invalidLut, badLut.string() + ": line 2: expected three numbers"},
        {[&] { loadStyleFile(dir / "with-bad-lut.json"); }, GradeFileError::invalidLut,
         badLut.string() + ": line 2: expected three numbers"},
        {[&] { writeGradeFile(dir / "no" / "x.json", "text"); }, GradeFileError::writeFailed,
         (dir / "no" / "x.json").string() + ": cannot create a file in its folder: No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            c.load();
            ADD_FAILURE() << c.detail << ": no error";
        } catch (const GradeFileError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.detail;
            EXPECT_THAT(error.detail, ::testing::StartsWith(c.detail));
        }
    }
}

#if !defined(_WIN32)
// A file-size limit makes the write itself fail part of the way through, as a full
// disk would.
TEST(WriteGradeFile, WriteFailingMidwayLeavesTheOldFileByteIdentical) {
    TempDir dir;
    const std::string old = "{\"format\": \"prismlab.style\"}\n";
    const auto target = dir.write("style.json", old);

    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. 100000 bytes do not fit into 4096, so the write fails after a part
    // of them.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit and the signal handler are restored, so
    // that the limit does not affect the test program's own output.
    const int32_t kind = kindThrownBy([&] { writeGradeFile(target, std::string(100000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(kind, GradeFileError::writeFailed);
    EXPECT_EQ(readBytes(target), old);
    EXPECT_THAT(dir.names(), ElementsAre("style.json"));
}
#endif

}  // namespace
}  // namespace lumetra
