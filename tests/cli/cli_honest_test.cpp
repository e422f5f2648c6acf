// What lumetra-cli tells a user who gives it damaged files, values of the wrong kind or
// destinations that need care: every case either does what was asked or says which file or
// setting is wrong and why, and nothing from the libraries underneath reaches the terminal
// in their own words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <system_error>
#include <sstream>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_export.h"
#include "tests/support/run_command.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using ::testing::HasSubstr;

const std::string kPhoto = std::string(LUMETRA_TEST_DATA) + "/astronaut.png";

testing::CommandResult cli(const std::vector<std::string>& arguments, const fs::path& cwd) {
    return testing::runCommand(LUMETRA_CLI, arguments, cwd);
}

// The first fraction of a file, as a download or copy cut short leaves it.
void writeCutShort(const TempDir& dir, const fs::path& whole, const std::string& name, double fraction) {
    const std::string bytes = readBytes(whole);
    dir.write(name, bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction)));
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every line on standard error is the program's own: an error or a warning.
void expectOnlyOwnLines(const std::string& err, const std::string& name) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line.starts_with("lumetra-cli: ") || line.starts_with("warning: "))
            << name << ": a line not in the program's own words: " << line;
    }
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;                      // a fragment of standard error; "" means it stays empty
    std::function<void(const TempDir&)> after = {};  // what must hold on disk afterwards
};

class CliHonesty : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kPhoto, dir / "small.png");
        const PhotoInput photo = decodePhoto(kPhoto);
        exportPhoto(photo.image, photo.alpha, kPhoto, dir / "whole.jpg", true, false);
        writeCutShort(dir, dir / "whole.jpg", "cut.jpg", 0.6);
        writeCutShort(dir, dir / "small.png", "cut.png", 0.6);

        dir.write("lutless.json", R"({"format": "prismlab.style", "params": {"lut": {"file": "gone.cube"}}})");
        dir.write("huge.json", R"({"format": "prismlab.style", "params": {"contrast": 1e400, "saturation": 5}})");
        dir.write("broken.json", "{\n  \"format\": \"prismlab.style\",\n  \"params\": {\"contrast\": 5,}\n}\n");

        dir.write("target.png", "old");
        fs::create_symlink("target.png", dir / "link.png");
        fs::create_symlink("small.png", dir / "alias.png");
        dir.write("locked.png", "keep");
        fs::permissions(dir / "locked.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        dir.write("private.png", "old");
        fs::permissions(dir / "private.png", fs::perms::owner_read | fs::perms::owner_write);
    }

    TempDir dir;
};

TEST_F(CliHonesty, EveryCaseDoesWhatWasAskedOrSaysWhyNot) {
    const auto untouched = [](const char* name, const char* bytes) {
        return [=](const TempDir& d) { EXPECT_EQ(readBytes(d / name), bytes) << name; };
    };
    const auto absent = [](const char* name) {
        return [=](const TempDir& d) { EXPECT_FALSE(fs::exists(d / name)) << name << " was written"; };
    };
    const auto isPhoto = [](const char* name) {
        return [=](const TempDir& d) { EXPECT_EQ(decodePhoto(d / name).image.width(), 512) << name; };
    };
    const std::string smallBytes = readBytes(dir / "small.png");

    const Case cases[] = {
        // A JPEG cut short still decodes (its missing part grey): graded, with the decoder's words.
        {"truncated JPEG", {"grade", "cut.jpg", "-o", "from-cut.png"}, 0,
         "warning: cut.jpg: Corrupt JPEG data: premature end of data segment", isPhoto("from-cut.png")},
        // A PNG cut short does not decode at all: an error, and libpng's own line stays inside.
        {"truncated PNG", {"grade", "cut.png", "-o", "from-cut-png.png"}, 2,
         "lumetra-cli: Could not open this photo. cut.png: libpng error: ", absent("from-cut-png.png")},
        {"missing photo", {"grade", "nothere.png", "-o", "x.png"}, 2,
         "lumetra-cli: Could not open this photo. nothere.png: No such file or directory", absent("x.png")},
        {"missing LUT file", {"grade", "small.png", "--style", "lutless.json", "-o", "lutless.png"}, 0,
         "warning: Missing LUT file · gone.cube", isPhoto("lutless.png")},
        {"bool for a whole number", {"grade", "small.png", "--set", "contrast=true", "-o", "typed.png"}, 2,
         "lumetra-cli: contrast: expected a whole number, got \"true\"", absent("typed.png")},
        {"fraction for a whole number", {"grade", "small.png", "--set", "contrast=12.5", "-o", "typed.png"}, 2,
         "lumetra-cli: contrast: expected a whole number, got \"12.5\"", absent("typed.png")},
        {"number for a colour", {"style", "set", "204", "makeup.lips.color=5", "-o", "typed.json"}, 2,
         "lumetra-cli: makeup.lips.color: expected [r, g, b], got \"5\"", absent("typed.json")},
        {"number for a flag", {"bake", "208", "--set", "grain.forStream=2", "-o", "typed.cube"}, 2,
         "lumetra-cli: grain.forStream: expected true or false (or 1 or 0), got \"2\"", absent("typed.cube")},
        // What "style get 211 skinProtection" prints (0) sets the flag back.
        {"bool round trip", {"style", "set", "208", "skinProtection=0", "-o", "round.json"}, 0, "",
         [](const TempDir& d) {
             const auto got = cli({"style", "get", "round.json", "skinProtection"}, d.path());
             EXPECT_EQ(got.exitCode, 0) << got.err;
             EXPECT_EQ(got.out, "0\n");
         }},
        {"1e400 in a style file", {"style", "get", "huge.json", "saturation"}, 0,
         "warning: params.contrast: value is not a usable number, ignored"},
        {"broken JSON", {"style", "show", "broken.json"}, 2,
         "lumetra-cli: Could not read the style. broken.json: not valid JSON (line 3, column "},
        // On a disk that tells case apart, SMALL.png is another file.
        {"-o differing only in case", {"grade", "small.png", "-o", "SMALL.png"}, 0, "",
         [&](const TempDir& d) {
             EXPECT_EQ(readBytes(d / "small.png"), smallBytes);
             EXPECT_EQ(decodePhoto(d / "SMALL.png").image.width(), 512);
         }},
        {"-o a link to the source", {"grade", "small.png", "-o", "alias.png"}, 2,
         "lumetra-cli: Choose a different name to preserve the original. alias.png: the input photo",
         [&](const TempDir& d) { EXPECT_EQ(readBytes(d / "small.png"), smallBytes); }},
        {"-o through a symbolic link", {"grade", "small.png", "-o", "link.png"}, 0, "",
         [](const TempDir& d) {
             EXPECT_TRUE(fs::is_symlink(d / "link.png")) << "the link stays";
             EXPECT_EQ(decodePhoto(d / "target.png").image.width(), 512) << "the file it names is written";
         }},
        {"read-only destination", {"grade", "small.png", "-o", "locked.png"}, 2,
         "lumetra-cli: Could not save the photo. locked.png: the file is read-only", untouched("locked.png", "keep")},
        {"read-only style destination", {"style", "set", "208", "contrast=1", "-o", "locked.png"}, 2,
         "lumetra-cli: Could not save the file. locked.png: the file is read-only", untouched("locked.png", "keep")},
        {"0600 file keeps its mode", {"grade", "small.png", "-o", "private.png"}, 0, "",
         [](const TempDir& d) {
             EXPECT_EQ(modeOf(d / "private.png"), 0600u);
             EXPECT_EQ(decodePhoto(d / "private.png").image.width(), 512);
         }},
        {"failing photo among several for auto", {"auto", "small.png", "cut.png", "small.png"}, 2,
         "lumetra-cli: Could not open this photo. cut.png: libpng error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = cli(c.args, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_THAT(r.err, HasSubstr(c.err));
        }
        expectOnlyOwnLines(r.err, c.name);
        if (c.after) c.after(dir);
    }
    for (const std::string& name : dir.names()) EXPECT_FALSE(name.starts_with("lmt")) << "left behind: " << name;
}

// A write that fails part-way (a full disk; here the file size limit, which fails the same
// way on any machine) names the system's reason, leaves the earlier output as it was and
// leaves nothing half-written beside it, for both encoders.
TEST(CliGrade, AFailingWriteSaysWhyAndKeepsTheEarlierOutput) {
    TempDir dir;
    for (const std::string name : {"out.png", "out.jpg"}) {
        const std::string earlier = "the output of an earlier run";
        dir.write(name, earlier);
        // The limit is in blocks of 1,024 bytes; an ignored SIGXFSZ turns the excess into EFBIG.
        const std::string script = "trap '' XFSZ; ulimit -f 16; exec " + testing::shellQuoted(LUMETRA_CLI) +
                                   " grade " + testing::shellQuoted(kPhoto) + " -o " + name;
        const auto r = testing::runCommand("/bin/sh", {"-c", script}, dir.path());
        EXPECT_EQ(r.exitCode, 2) << name << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr("Could not save the photo.")) << name;
        EXPECT_THAT(r.err, HasSubstr(std::generic_category().message(EFBIG))) << name;
        EXPECT_EQ(readBytes(dir / name), earlier) << name;
        EXPECT_EQ(dir.names().size(), 1u) << name << ": nothing is left beside it";
        std::filesystem::remove(dir / name);
    }
}

}  // namespace
}  // namespace lumetra
