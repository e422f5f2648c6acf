// lumetra-cli live and camera list on a stream that is awkward as a camera: a named pipe
// whose writer is late or never comes, and a mode asked for that is the stream's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;
using ::testing::HasSubstr;

// Every run here is bounded from outside: a run that hangs fails with timeout's own 124
// instead of holding the test up. The bound says nothing about how fast a run should be.
CommandResult boundedCli(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& pipedInput = std::nullopt) {
    std::vector<std::string> bounded{"30", LUMETRA_CLI};
    bounded.insert(bounded.end(), arguments.begin(), arguments.end());
    return runCommand("timeout", bounded, {}, pipedInput);
}

bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A YUV4MPEG2 test pattern of 64x48 at 25 frames a second made by ffmpeg.
std::filesystem::path testPattern(const TempDir& dir, int frames) {
    const std::filesystem::path file = dir / "pattern.y4m";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v " +
                                std::to_string(frames) + " -pix_fmt yuv420p -f yuv4mpegpipe " +
                                shellQuoted(file.string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
}

std::filesystem::path makeFifo(const TempDir& dir, const std::string& name) {
    const std::filesystem::path fifo = dir / name;
    EXPECT_EQ(std::system(("mkfifo " + shellQuoted(fifo.string())).c_str()), 0);
    return fifo;
}

// A named pipe that nothing ever opens for writing ends every command that reads it with
// the reason, as a silent standard input does, whatever limit the run was given; an
// existing output is left as it was. The runs go side by side, each on a pipe of its own.
TEST(CliStreamInput, ANamedPipeWithoutAWriterEndsWithTheReason) {
    TempDir dir;
    const std::string before = "the output of an earlier run\n";
    struct Case {
        std::vector<std::string> arguments;  // the pipe and the output are added
        bool live;
        int exitCode;
        std::string message;
    };
    const std::string noHeader = "sent no stream header within 8 seconds";
    const std::vector<Case> cases = {
        {{"live"}, true, 2, noHeader},
        {{"live", "--frames", "3"}, true, 2, noHeader},
        {{"live", "--mode", "64x48"}, true, 2, noHeader},
        // The run's own time ends first; the reason no frame came is still the stream's.
        {{"live", "--seconds", "2"}, true, 2, noHeader},
        // The camera is listed, its modes unknown, as one in use elsewhere would be.
        {{"camera", "list"}, false, 0, noHeader},
    };
    std::vector<std::future<CommandResult>> runs;
    std::vector<std::string> fifos;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& fifo = fifos.emplace_back(makeFifo(dir, "silent" + std::to_string(i) + ".y4m").string());
        std::vector<std::string> arguments = cases[i].arguments;
        if (cases[i].live) {
            const std::string out = dir.write("out" + std::to_string(i) + ".y4m", before).string();
            arguments.insert(arguments.begin() + 1, {"--input", fifo, "-o", out});
        } else {
            arguments.insert(arguments.end(), {"--input", fifo});
        }
        runs.push_back(std::async(std::launch::async, [arguments] { return boundedCli(arguments); }));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const CommandResult result = runs[i].get();
        const std::string name = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << name << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << name;
        if (c.live) {
            EXPECT_EQ(readBytes(dir / ("out" + std::to_string(i) + ".y4m")), before) << name;
        } else {
            EXPECT_EQ(result.out, fifos[i] + "\tsilent" + std::to_string(i) + ".y4m\n") << name;
        }
    }
}

// A writer that opens the pipe only after lumetra-cli has is read to its end, frame for
// frame as the same stream from a file.
TEST(CliStreamInput, ANamedPipeWhoseWriterComesLateIsReadWhole) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::filesystem::path pattern = testPattern(dir, 5);
    const std::filesystem::path fifo = makeFifo(dir, "late.y4m");
    const CommandResult fromFile = boundedCli({"live", "--input", pattern.string(), "-o", (dir / "file.y4m").string()});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    // The writer gives up after 30 seconds should no one read the pipe.
    const std::string command = "(sleep 1; timeout 30 dd status=none if=" + shellQuoted(pattern.string()) +
                                " of=" + shellQuoted(fifo.string()) + ") & timeout 30 " + shellQuoted(LUMETRA_CLI) +
                                " live --input " + shellQuoted(fifo.string()) + " -o " +
                                shellQuoted((dir / "pipe.y4m").string()) +
                                " 2>/dev/null; status=$?; wait; exit $status";
    ASSERT_EQ(std::system(("bash -c " + shellQuoted(command)).c_str()), 0);
    // Compared whole, not printed: a difference is megabytes of pixels.
    const std::string fromPipe = readBytes(dir / "pipe.y4m");
    EXPECT_TRUE(fromPipe == readBytes(dir / "file.y4m")) << fromPipe.size() << " bytes from the pipe";
}

// A stream offers one mode, the one its header gives and `camera list` shows. Asking for it,
// however it is written, grades every frame as a run without --mode does, from a file or a
// pipe; any other mode is refused with what the stream offers, and no output is made.
TEST(CliStreamInput, AStreamRunsInItsOwnModeAndRefusesAnyOther) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::filesystem::path pattern = testPattern(dir, 6);
    const CommandResult plain = boundedCli({"live", "--input", pattern.string(), "-o", (dir / "plain.y4m").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string expected = readBytes(dir / "plain.y4m");

    const CommandResult list = boundedCli({"camera", "list", "--input", pattern.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    ASSERT_EQ(list.out, pattern.string() + "\tpattern.y4m\n  64x48 @ 25/1 fps\n");
    struct Case {
        std::string mode;
        bool standardInput;
        int exitCode;
        std::string message;  // for a refusal
    };
    const Case cases[] = {
        {"64x48", false, 0, ""},
        {"64x48@25", false, 0, ""},
        {"64x48@25/1", false, 0, ""},
        {"64x48@25", true, 0, ""},
        {"32x48", false, 2, "the camera does not offer 32x48; it offers:"},
        {"64x48@30", false, 2, "the camera does not offer 64x48@30; it offers:"},
        {"64x48@30", true, 2, "the camera does not offer 64x48@30; it offers:"},
    };
    for (const Case& c : cases) {
        const std::string name = c.mode + (c.standardInput ? " from standard input" : " from a file");
        const std::filesystem::path out = dir / "out.y4m";
        std::filesystem::remove(out);
        const std::string input = c.standardInput ? "-" : pattern.string();
        const CommandResult result =
            boundedCli({"live", "--input", input, "--mode", c.mode, "-o", out.string()},
                       c.standardInput ? std::optional(readBytes(pattern)) : std::nullopt);
        EXPECT_EQ(result.exitCode, c.exitCode) << name << ": " << result.err;
        if (c.exitCode == 0) {
            const std::string graded = readBytes(out);
            EXPECT_TRUE(graded == expected) << name << ": " << graded.size() << " bytes, not the " << expected.size()
                                            << " of every frame graded as without --mode";
        } else {
            EXPECT_THAT(result.err, HasSubstr(c.message)) << name;
            EXPECT_THAT(result.err, HasSubstr("64x48 @ 25/1 fps")) << name;
            EXPECT_FALSE(std::filesystem::exists(out)) << name;
        }
    }
}

}  // namespace
}  // namespace lumetra
