/*
 * Runs the built lumetra-cli as a child process and checks what a user would see: exit code,
 * standard output, standard error and the files left behind. The tests cover the style, lut and
 * bake commands and the general usage errors, and most walk a table of argument lists with the
 * expected results. Files go into a temporary directory that each test makes for itself, so no
 * test depends on another having run. Across the tables, exit code 1 goes with a malformed command
 * line, and 2 with a well-formed one whose style, setting or file is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/files/builtin_styles.h"
#include "app/runtime/ui_language.h"
#include "engine/style/json.h"
#include "tests/support/run_command.h"

namespace lumetra {
namespace {

using testing::readBytes;
using testing::TempDir;
using ::testing::HasSubstr;

// Tests that give relative names, such as "x.json", have to pass their temporary directory as cwd,
// or the program would look for and write those files elsewhere.
testing::CommandResult cli(const std::vector<std::string>& arguments, const std::filesystem::path& cwd = {}) {
    return testing::runCommand(LUMETRA_CLI, arguments, cwd);
}

// The program and this test read the same interface language from the same environment.
TEST(CliStyle, ListShowsEveryBuiltinWithItsNumberShownNameAndStoredName) {
    const auto r = cli({"style", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The third column appears only where the shown name differs from the stored one. In English
    // "Standard" needs it; otherwise the two are equal and the line ends after the first name.
    // "Кино 303 + макияж" keeps it in both branches, because the stored name has no spaces around
    // the plus.
    if (userInterfaceLanguage() == Language::english) {
        EXPECT_THAT(r.out, HasSubstr("200\tStandard\tСтандартный\n"));
        EXPECT_THAT(r.out, HasSubstr("204\tKino 303 + Makeup\tКино 303+макияж\n"));
    } else {
        EXPECT_THAT(r.out, HasSubstr("200\tСтандартный\n"));
        EXPECT_THAT(r.out, HasSubstr("204\tКино 303 + макияж\tКино 303+макияж\n"));
    }
    EXPECT_THAT(r.out, HasSubstr("208\tAmber Room\n"));
    // Counts lines, one per style with no heading, so this number has to change along with the set
    // of built-in styles.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 12);
}

// A style may be given by number, by name or as a file path. The rows show that names match
// whatever their case and outer spaces, in either language, while a misspelling such as "Standart"
// is not guessed at. Asking for a group (hsl.red) or an unknown path is refused with 2, and
// leaving out the path altogether is a usage error, 1.
TEST(CliStyle, GetResolvesNumbersNamesAndFiles) {
    TempDir dir;
    // The value -7 differs from the 24 expected of style 208, so a result shows which source was
    // read.
    dir.write("mine.json", R"({"format": "prismlab.style", "params": {"contrast": -7}})");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* out;
    } cases[] = {
        {{"style", "get", "208", "contrast"}, 0, "24\n"},
        {{"style", "get", "Amber Room", "contrast"}, 0, "24\n"},
        {{"style", "get", " amber room ", "contrast"}, 0, "24\n"},
        {{"style", "get", "Standard", "exposure"}, 0, "0\n"},
        {{"style", "get", "КИНО 303", "skinProtection"}, 0, "1\n"},
        {{"style", "get", "Standart", "contrast"}, 2, ""},
        {{"style", "get", "211", "skinProtection"}, 0, "0\n"},
        {{"style", "get", "200", "exposure"}, 0, "0\n"},
        {{"style", "get", (dir / "mine.json").string(), "contrast"}, 0, "-7\n"},
        {{"style", "get", "208", "hsl.red"}, 2, ""},
        {{"style", "get", "208", "no.such"}, 2, ""},
        {{"style", "get", (dir / "missing.json").string(), "contrast"}, 2, ""},
        {{"style", "get", "208"}, 1, ""},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[2] << " " << r.err;
        // Compared whole: a success prints the bare value and a newline, and a failure must leave
        // standard output empty, so that a script never takes a message for a value.
        EXPECT_EQ(r.out, c.out) << c.args[2];
    }
}

TEST(CliStyle, ANameOfNothingSaysSoAndAFileOfThatNameWins) {
    const auto unknown = cli({"style", "show", "Standart"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.err, HasSubstr("lumetra-cli: no built-in style or style file named \"Standart\"; the built-in "
                                       "styles are 200 Standard, 201 Soft Base"));
    TempDir dir;
    dir.write("911", R"({"format": "prismlab.style", "params": {"contrast": -7}})");
    // The file is found through the working directory and has no extension, so its name alone
    // looks like a style number; -7 shows that its contents were used.
    const auto file = cli({"style", "get", "911", "contrast"}, dir.path());
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, "-7\n");
}

// An out-of-range value is a warning, not a failure: 150 is stored as 100 and the run still exits
// with 0. The value -5 is within range and is written as given.
TEST(CliStyle, SetClampsWithTheReadersWarningAndWritesTheFile) {
    TempDir dir;
    const auto r = cli({"style", "set", "200", "contrast=150", "hsl.red.h=-5", "-o", "x.json"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("params.contrast: 150 is outside [-100, 100], set to 100"));
    const auto json = plab::style::Json::parse(readBytes(dir / "x.json"));
    EXPECT_EQ(json["params"]["contrast"], 100);
    EXPECT_EQ(json["params"]["hsl"]["red"]["h"], -5);
    EXPECT_EQ(json["params"]["toneCompression"], 100) << "unknown keys survive";
    // The stored name goes into the file whatever the interface language, unlike the shown name
    // that the list prints.
    EXPECT_EQ(json["name"], "Стандартный");
}

// Every command that reads a style says what the reader corrected, and names a LUT file the
// style refers to but that is not there; the command still succeeds, without that LUT.
TEST(CliStyle, ReaderWarningsReachStandardError) {
    TempDir dir;
    dir.write("odd.json", R"({"format": "prismlab.style", "params": {"contrast": 400}})");
    dir.write("lutless.json",
              R"({"format": "prismlab.style", "params": {"lut": {"file": "gone.cube", "amount": 80}}})");
    const std::string odd = (dir / "odd.json").string();
    const std::string lutless = (dir / "lutless.json").string();
    const std::string escaped =
        dir.write("escaped.json",
                  R"({"format": "prismlab.style", "params": {"lut": {"file": "gone\u001b[2J\u0007.cube"}}})")
            .string();
    // A repeated key is legal enough to read: the last value wins, with a warning.
    const std::string twice =
        dir.write("twice.json", R"({"format": "prismlab.style", "params": {"contrast": 1, "contrast": 2}})").string();
    const std::string photo = std::string(LUMETRA_TEST_DATA) + "/astronaut.png";
    const struct {
        std::vector<std::string> args;
        const char* warning;
    } cases[] = {
        {{"style", "show", odd}, "warning: params.contrast: 400 is outside [-100, 100], set to 100"},
        {{"style", "get", odd, "contrast"}, "warning: params.contrast"},
        {{"style", "set", odd, "saturation=5", "-o", (dir / "out.json").string()}, "warning: params.contrast"},
        {{"bake", odd, "--size", "2", "-o", (dir / "odd.cube").string()}, "warning: params.contrast"},
        {{"grade", photo, "--style", odd, "-o", (dir / "odd.png").string()}, "warning: params.contrast"},
        {{"style", "show", lutless}, "warning: Missing LUT file · gone.cube"},
        {{"style", "show", escaped}, "warning: Missing LUT file · gone\\x1B[2J\\x07.cube\n"},
        {{"style", "show", twice}, "warning: params.contrast: given more than once, the last one is used\n"},
        {{"bake", lutless, "--size", "2", "-o", (dir / "lutless.cube").string()}, "warning: Missing LUT file · gone.cube"},
        {{"grade", photo, "--style", lutless, "-o", (dir / "lutless.png").string()}, "warning: Missing LUT file"},
        {{"live", "--demo", "--style", lutless, "--frames", "1", "-o", (dir / "l.y4m").string()}, "warning: Missing LUT file"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << " " << c.args[1] << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.warning)) << c.args[0] << " " << c.args[1];
    }
}

// The output exists beforehand with contents that are not a style, so any write to it would show.
// The rows fail at different stages: reading the arguments, applying a setting, and saving into a
// directory that does not exist.
TEST(CliStyle, FailedSetLeavesTheOldOutputAlone) {
    TempDir dir;
    const auto out = dir.write("out.json", "precious");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"style", "set", "200", "nothing=1", "-o", out.string()}, 2, "unknown setting \"nothing\""},
        {{"style", "set", "200", "toning=1", "-o", out.string()}, 2, "\"toning\" is a group, set one of its fields"},
        {{"style", "set", "200", "contrast=abc", "-o", out.string()}, 2,
         "contrast: expected a number or true/false, got \"abc\""},
        {{"style", "set", "200", "exposure=5", "-o", out.string()}, 2, "scene correction"},
        {{"style", "set", "200", "contrast", "-o", out.string()}, 1, "expected PATH=VALUE"},
        {{"style", "set", "200", "contrast=1"}, 1, "missing -o"},
        {{"style", "set", "200", "contrast=1", "-o", (dir / "no/dir/x.json").string()}, 2, "Could not save the file."},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[3] << " " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    // Checked once after all the runs, since damage done by any one of them would still be there.
    EXPECT_EQ(readBytes(out), "precious");
    EXPECT_EQ(dir.names().size(), 1u) << "no temporary file is left";
}

// Compares the text exactly, so key order and number formatting must be stable too. The empty
// standard error means that a built-in style, once saved, reads back without a single correction.
TEST(CliStyle, ShowOfEveryBuiltinRoundTripsThroughAFile) {
    TempDir dir;
    for (const BuiltinStyleResource& resource : builtinStyleResources()) {
        const auto shown = cli({"style", "show", std::to_string(resource.number)});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        const auto file = dir.write("shown.json", shown.out);
        const auto again = cli({"style", "show", file.string()});
        EXPECT_EQ(again.out, shown.out) << resource.number;
        EXPECT_EQ(again.err, "") << resource.number;
    }
}

// The input is valid JSON of the wrong kind, so the message has to come from the style reader and
// must carry both the path and the reason.
TEST(CliStyle, ShowReportsTheReadersError) {
    TempDir dir;
    const auto bad = dir.write("bad.json", "[]");
    const auto r = cli({"style", "show", bad.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("Could not read the style. " + bad.string() + ": a style file must be a JSON object"));
}

TEST(CliLut, CheckPrintsSizeAndTitleOrTheExactError) {
    TempDir dir;
    const struct {
        std::string file;
        int exitCode;
        const char* text;
    } cases[] = {
        {std::string(LUMETRA_TEST_DATA) + "/cube/Colour_Correct.cube", 0, "size: 4\ntitle: Generated by Foundry::LUT\n"},
        {std::string(LUMETRA_TEST_DATA) + "/cube/Three_Dimensional_Table_With_Shaper.cube", 2,
         "a 1D LUT: only 3D tables (LUT_3D_SIZE) are supported"},
        {dir.write("short.cube", "LUT_3D_SIZE 2\n0 0 0\n").string(), 2, "LUT_3D_SIZE 2 needs 8 values, the file has 1"},
        {dir.write("line.cube", "# x\nLUT_3D_SIZE 2\n\n\n\n\n0.1 0.2\n").string(), 2, "line 7: expected three numbers"},
        {dir.write("big.cube", "LUT_3D_SIZE 66\n").string(), 2, "line 1: LUT_3D_SIZE must be a whole number from 2 to 65"},
        {(dir / "missing.cube").string(), 2, "Could not read the file."},
        {dir.write("twice.cube", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n").string(), 2,
         "line 2: LUT_3D_SIZE given more than once"},
        // A title that would retitle the terminal, clear it and colour what follows.
        {dir.write("escape.cube", "TITLE \"\x1b]0;owned\x07\x1b[2J\x1b[31mred\xc2\x9b\"\nLUT_3D_SIZE 2\n"
                                  "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n")
             .string(),
         0, "title: \\x1B]0;owned\\x07\\x1B[2J\\x1B[31mred\\u009B\n"},
    };
    for (const auto& c : cases) {
        const auto r = cli({"lut", "check", c.file});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.file;
        // The description goes to standard output and errors to standard error, so the expected
        // exit code decides which stream is searched.
        EXPECT_THAT(c.exitCode == 0 ? r.out : r.err, HasSubstr(c.text)) << c.file;
    }
}

// Feeds each baked cube back through lut check, so writer and reader are held to the same format.
// The first row gives no --size and so pins the default of 33.
TEST(CliBake, WritesCubesThatTheReaderAccepts) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* check;
    } cases[] = {
        {{"bake", "200", "-o", "look.cube"}, "size: 33\n"},
        {{"bake", "211", "--size", "17", "-o", "s.cube"}, "size: 17\n"},
        {{"bake", "Amber Room", "--set", "contrast=-20", "--size", "2", "-o", "a.cube"},
         "size: 2\n"},
    };
    for (const auto& c : cases) {
        const auto bake = cli(c.args, dir.path());
        ASSERT_EQ(bake.exitCode, 0) << bake.err;
        // The output name must stay the last argument of each row, because it is picked up from
        // there.
        const auto check = cli({"lut", "check", c.args.back()}, dir.path());
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_THAT(check.out, HasSubstr(c.check));
    }
}

// With no settings each grid point must map to itself. Red runs fastest, then green, then blue:
// entry 38 of a size 5 cube has indices 3, 2 and 1, so it must read 0.75 0.5 0.25.
TEST(CliBake, StyleFileWithoutSettingsBakesTheIdentity) {
    TempDir dir;
    dir.write("plain.json", R"({"format": "prismlab.style", "params": {}})");
    const auto bake = cli({"bake", "plain.json", "--size", "5", "-o", "id.cube"}, dir.path());
    ASSERT_EQ(bake.exitCode, 0) << bake.err;
    const std::string text = readBytes(dir / "id.cube");
    std::istringstream lines(text);
    std::string line;
    int entry = 0;
    while (std::getline(lines, line)) {
        float r = 0, g = 0, b = 0;
        // Skips the title, size and other lines that do not start with three numbers; they do not
        // count as entries.
        if (std::sscanf(line.c_str(), "%f %f %f", &r, &g, &b) != 3) continue;
        EXPECT_NEAR(r, static_cast<float>(entry % 5) / 4, 1e-6f) << line;
        EXPECT_NEAR(g, static_cast<float>(entry / 5 % 5) / 4, 1e-6f) << line;
        EXPECT_NEAR(b, static_cast<float>(entry / 25) / 4, 1e-6f) << line;
        ++entry;
    }
    // 5 x 5 x 5 entries. Without this check a file with no data rows would pass, as the loop would
    // compare nothing.
    EXPECT_EQ(entry, 125);
}

// The size limits are the ones the cube reader accepts, 2 to 65, and a fraction is refused, not
// rounded. Exposure can be read with style get, but bake refuses to set it.
TEST(CliBake, BadArgumentsAndSettings) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"bake", "200", "--size", "1", "-o", "x.cube"}, 1, "--size must be a whole number from 2 to 65"},
        {{"bake", "200", "--size", "66", "-o", "x.cube"}, 1, "--size must be a whole number from 2 to 65"},
        {{"bake", "200", "--size", "9.5", "-o", "x.cube"}, 1, "--size must be a whole number from 2 to 65"},
        {{"bake", "200", "--set", "exposure=10", "-o", "x.cube"}, 2, "scene correction"},
        {{"bake", "200", "--set", "nothing=1", "-o", "x.cube"}, 2, "unknown setting \"nothing\""},
        {{"bake", "200"}, 1, "missing -o"},
        {{"bake", "-o", "x.cube"}, 1, "usage: bake"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    // Has to come before the next run, which succeeds and writes w.cube into the same directory.
    EXPECT_TRUE(dir.names().empty()) << "nothing is written on failure";
    const auto warned = cli({"bake", "200", "--set", "contrast=150", "--size", "2", "-o", "w.cube"}, dir.path());
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_THAT(warned.err, HasSubstr("params.contrast: 150 is outside [-100, 100], set to 100"));
}

TEST(CliUsage, HelpAndWrongArguments) {
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("style set STYLE PATH=VALUE"));
    // The empty list stands for a run with no arguments at all, which is why the message below
    // tests for it before using args[0]. Unlike --help itself, these runs fail, and point to
    // --help on standard error.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"paint"}, {"style"}, {"style", "list", "x"}, {"lut", "look.cube"}}) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << (args.empty() ? "" : args[0]);
        EXPECT_THAT(r.err, HasSubstr("--help"));
    }
}

}  // namespace
}  // namespace lumetra
