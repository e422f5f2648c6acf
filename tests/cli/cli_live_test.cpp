// lumetra-cli camera list and live, on the demo camera and on YUV4MPEG2 streams made by
// ffmpeg; what comes out is read back by ffprobe, as a user's tools would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;
using ::testing::HasSubstr;

// Arguments go to runCommand as separate strings, with no shell quoting here. Tests that need
// pipes, redirection or background jobs build a shell line of their own with shellQuoted instead.
CommandResult cli(const std::vector<std::string>& arguments) { return runCommand(LUMETRA_CLI, arguments); }

// Both tools must be found, since ffmpeg makes the input streams and ffprobe counts what came out.
// Tests that need them skip instead of failing when either is absent.
bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

// Runs a shell command line and returns its standard output.
std::string shellOutput(const std::string& command) {
    // Stays empty if popen fails. The command's exit status is dropped too, so a failed ffprobe
    // shows up as text that doesn't match the expected line.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // The byte count from fread bounds the append, because the buffer has no terminating null
        // and the output may hold any byte.
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// "WIDTH,HEIGHT,FRAMES,PIX_FMT,RATE" of the first video stream, as ffprobe counts them.
std::string probe(const std::filesystem::path& file) {
    // -count_frames decodes the whole stream, so the count is of frames really present. ffprobe
    // prints fields in its own order, not the order asked for: width, height, pixel format, rate,
    // then frame count, with a newline at the end, as in "640,480,yuv420p,30/1,12\n".
    return shellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,nb_read_frames,pix_fmt,r_frame_rate -of csv=p=0 " +
                       shellQuoted(file.string()));
}

// A YUV4MPEG2 test pattern made by ffmpeg.
std::filesystem::path testPattern(const TempDir& dir, const std::string& size, int frames, const std::string& pixFmt) {
    // The name holds the size and pixel format but not the frame count, so a second call with the
    // same two in one folder overwrites the first file; -y lets ffmpeg do so without asking.
    const std::filesystem::path file = dir / ("pattern-" + size + "-" + pixFmt + ".y4m");
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " +
                                std::to_string(frames) + " -pix_fmt " + pixFmt + " -f yuv4mpegpipe " +
                                shellQuoted(file.string());
    // ASSERT_EQ can't be used in a function that returns a value, so after a failure here the
    // caller still gets the path and runs on.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
}

TEST(CliCamera, ListShowsTheDemoCameraAndItsModes) {
    const CommandResult result = cli({"camera", "list", "--demo"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The whole text is compared, so tabs, the two-space indent and the order of modes are fixed.
    // With --demo the camera's line has no "(built-in demo camera)" mark, unlike the plain list in
    // the next test.
    EXPECT_EQ(result.out, "demo\tLumetra demo camera\n  1280x720 @ 30/1 fps\n  640x480 @ 30/1 fps\n");
}

// The machine's cameras (none on a test machine), then the demo camera, marked as such. It
// is used when asked for by its id, never in place of a camera that is missing.
TEST(CliCamera, TheDemoCameraIsListedLastAndUsedOnlyByName) {
    const CommandResult list = cli({"camera", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Only the end is matched, because a machine with cameras of its own lists them first.
    EXPECT_THAT(list.out, ::testing::EndsWith("demo\tLumetra demo camera\t(built-in demo camera)\n  1280x720 @ 30/1 fps\n"
                                              "  640x480 @ 30/1 fps\n"));
    TempDir dir;
    const CommandResult named = cli({"live", "--camera", "demo", "--frames", "2", "-o", (dir / "demo.y4m").string()});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    // The list begins with the demo camera only when nothing was listed before it. The check below
    // depends on that: with a real camera attached, live without --demo would have a camera to use
    // and the expected error wouldn't come.
    const bool machineHasACamera = !list.out.starts_with("demo\t");
    if (!machineHasACamera) {
        const CommandResult none = cli({"live", "--frames", "2", "-o", (dir / "none.y4m").string()});
        EXPECT_EQ(none.exitCode, 2);
        EXPECT_THAT(none.err, HasSubstr("no camera found; connect one, or use --demo or --input"));
        EXPECT_FALSE(std::filesystem::exists(dir / "none.y4m"));
    }
}

TEST(CliLive, DemoFramesAreGradedAndReadable) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const CommandResult result = cli({"live", "--demo", "--style", "208", "--frames", "12", "-o", (dir / "demo.y4m").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("lumetra-cli: live\n"));
    // No --mode is given, yet the height is 480. The demo camera therefore ran in its 640x480
    // mode: its 1280x720 mode would have come out as 640x360, as the next test shows.
    EXPECT_EQ(probe(dir / "demo.y4m"), "640,480,yuv420p,30/1,12\n");
}

TEST(CliLive, ChosenModeIsFittedToTheWorkingSize) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const CommandResult result =
        cli({"live", "--demo", "--mode", "1280x720@30", "--frames", "3", "--format", "y4m", "-o", (dir / "hd.y4m").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 1280x720 is halved on both sides to 640x360, which keeps the 16:9 shape, and the mode's 30
    // frames a second are carried into the output header.
    EXPECT_EQ(probe(dir / "hd.y4m"), "640,360,yuv420p,30/1,3\n");
}

TEST(CliLive, StreamsComeOutFrameForFrame) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    struct Case {
        std::string size;
        std::string pixFmt;
        std::string expected;
    };
    // The first case is shrunk to 640 wide, while the two smaller ones keep their size and are not
    // enlarged. The three inputs differ in chroma sampling, but yuv420p comes out each time. There
    // is no --frames, so a count of 40 means that no frame was dropped or repeated up to the end
    // of the file.
    const Case cases[] = {
        {"1280x720", "yuv420p", "640,360,yuv420p,25/1,40\n"},
        {"320x240", "yuv422p", "320,240,yuv420p,25/1,40\n"},
        {"160x90", "yuv444p", "160,90,yuv420p,25/1,40\n"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path input = testPattern(dir, c.size, 40, c.pixFmt);
        const std::filesystem::path output = dir / ("out-" + c.size + ".y4m");
        const CommandResult result = cli({"live", "--input", input.string(), "--style", "200", "-o", output.string()});
        ASSERT_EQ(result.exitCode, 0) << c.size << ": " << result.err;
        EXPECT_EQ(probe(output), c.expected) << c.size;
    }
}

// A file stops at its end unless --loop, which plays it again from its first frame.
TEST(CliLive, AFileEndsOrLoops) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::filesystem::path input = testPattern(dir, "64x48", 5, "yuv420p");
    const CommandResult once = cli({"live", "--input", input.string(), "-o", (dir / "once.y4m").string()});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    EXPECT_EQ(probe(dir / "once.y4m"), "64,48,yuv420p,25/1,5\n");
    // With --loop the end of the file no longer stops the run, so --frames does. Twelve frames
    // from a file of five are two full passes and the first two frames of a third.
    const CommandResult looped =
        cli({"live", "--input", input.string(), "--loop", "--frames", "12", "-o", (dir / "looped.y4m").string()});
    ASSERT_EQ(looped.exitCode, 0) << looped.err;
    EXPECT_EQ(probe(dir / "looped.y4m"), "64,48,yuv420p,25/1,12\n");
    // Frame 6 is frame 1 again: the pattern's first picture.
    const std::string bytes = readBytes(dir / "looped.y4m");
    // In 4:2:0 each pixel has one luma byte, and the two chroma planes add a quarter of that each:
    // 64 * 48 * 3 / 2 = 4608, and 4614 with the marker. This holds only while the frame line has
    // no parameters.
    const std::size_t frameBytes = 6 + 64 * 48 * 3 / 2;  // "FRAME\n" and the pixels
    // The search skips the stream header, whose length isn't assumed here.
    const std::size_t first = bytes.find("FRAME\n");
    // Must stop the test: substr would throw if it were given npos as its start.
    ASSERT_NE(first, std::string::npos);
    // Frame 6 starts 5 * 4614 = 23070 bytes after frame 1. testsrc changes as it plays, so equal
    // bytes show a restart from the first picture and not a held last frame.
    EXPECT_EQ(bytes.substr(first, frameBytes), bytes.substr(first + 5 * frameBytes, frameBytes));
}

TEST(CliLive, StandardInputToStandardOutput) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::filesystem::path output = dir / "piped.y4m";
    // A pipeline's status is that of its last command, so the check below sees the CLI's exit code
    // and not ffmpeg's. Standard output must carry the stream alone, since any message mixed into
    // it would end up in the file ffprobe reads. The rate of 10 differs from the demo camera's 30,
    // so it can only have come from the input header.
    const std::string command = "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10 -frames:v 25 -pix_fmt yuv420p "
                                "-f yuv4mpegpipe - | " +
                                shellQuoted(LUMETRA_CLI) + " live --input - -o - 2>/dev/null > " + shellQuoted(output.string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(probe(output), "320,240,yuv420p,10/1,25\n");
}

TEST(CliLive, ANamedPipeIsWrittenInPlaceNotReplaced) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::filesystem::path fifo = dir / "frames.fifo";
    const std::filesystem::path received = dir / "received.y4m";
    ASSERT_EQ(std::system(("mkfifo " + shellQuoted(fifo.string())).c_str()), 0);
    // The reader is there first, as a player or an encoder waiting on the pipe would be (and
    // gives up after a while should nothing ever open the pipe).
    const std::string command = "timeout 20 cat " + shellQuoted(fifo.string()) + " > " + shellQuoted(received.string()) + " & " +
                                shellQuoted(LUMETRA_CLI) + " live --demo --frames 3 -o " + shellQuoted(fifo.string()) +
                                " 2>/dev/null; status=$?; wait; exit $status";
    // Opening a FIFO blocks until the other end is opened, hence the reader in the background. The
    // CLI's status is saved before wait would overwrite it, and wait lets cat finish so that
    // received.y4m is complete when it is probed.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Writing to a temporary file and renaming it over the destination would leave a regular file
    // here.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the pipe is still a pipe";
    EXPECT_EQ(probe(received), "640,480,yuv420p,30/1,3\n");
}

// Any destination that can be written takes the frames as they come; what cannot be written
// is refused before the camera starts, with the reason. A reader that stops reading ends the
// run as its end, with the count.
TEST(CliLive, OutputGoesToAnyWritableDestination) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const std::string cliPath = shellQuoted(LUMETRA_CLI);
    // The cases share this file, but each 2> empties it first, so the messages read back belong to
    // the case just run.
    const std::string errors = shellQuoted((dir / "errors.txt").string());
    struct Case {
        std::string name;
        std::string commandLine;  // standard error goes to errors.txt
        int exitCode;
        std::vector<std::string> messages;
    };
    // A 640x480 yuv420p frame with its marker takes 460,806 bytes, so head leaves during the third
    // of the 1000 frames. PIPESTATUS[0] is the CLI's own code; had SIGPIPE killed it, that would
    // be 128 + 13 = 141 instead of 0.
    const Case cases[] = {
        {"a device", cliPath + " live --demo --frames 3 -o /dev/null 2>" + errors, 0, {"3 frames written"}},
        {"a reader that goes away",
         cliPath + " live --demo --frames 1000 -o - 2>" + errors + " | head -c 1000000 >/dev/null; exit ${PIPESTATUS[0]}",
         0,
         {"the program reading the output closed it", "frames written"}},
        {"a folder", cliPath + " live --demo --frames 3 -o " + shellQuoted((dir / "folder").string()) + " 2>" + errors, 2,
         {"cannot write", "a folder has this name"}},
        {"a missing folder",
         cliPath + " live --demo --frames 3 -o " + shellQuoted((dir / "none" / "out.y4m").string()) + " 2>" + errors, 2,
         {"cannot write", "No such file or directory"}},
    };
    for (const Case& c : cases) {
        // PIPESTATUS belongs to bash, and the shell behind std::system may be another one, so the
        // whole line is quoted as one argument to bash -c.
        const int status = std::system(("bash -c " + shellQuoted(c.commandLine)).c_str());
        // std::system returns a wait status, not an exit code. WEXITSTATUS means something only
        // after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name;
        const std::string err = readBytes(dir / "errors.txt");
        for (const std::string& message : c.messages) EXPECT_THAT(err, HasSubstr(message)) << c.name;
    }
    // The refused run must not have replaced the folder with a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(CliLive, RawRgbOutputHasThreeBytesAPixel) {
    TempDir dir;
    const CommandResult result =
        cli({"live", "--demo", "--frames", "2", "--format", "rgb24", "-o", (dir / "frames.rgb").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The size is matched exactly, 1,843,200 bytes for two frames, so the raw format can have no
    // header, frame marker or row padding. Nothing in such a file tells its size or format, which
    // is why it is measured and not probed.
    EXPECT_EQ(std::filesystem::file_size(dir / "frames.rgb"), 2u * 640u * 480u * 3u);
}

// A stream damaged part-way ends the run with exit 2 and the reason, keeping the whole
// frames before the damage; a run without a single whole frame leaves an existing output
// as it was and makes no new one.
TEST(CliLive, DamagedOrEmptyStreamsFailAndKeepWhatCameBefore) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::string whole = readBytes(testPattern(dir, "64x48", 5, "yuv420p"));
    // Counts the newline that ends the header line, so this is the offset of the first "FRAME\n".
    const std::size_t header = whole.find('\n') + 1;
    const std::size_t frameBytes = 6 + 64 * 48 * 3 / 2;  // "FRAME\n" and the picture
    // Counts from zero: frameStart(2) is where the third frame begins, and two whole frames lie
    // before it.
    const auto frameStart = [&](int k) { return header + static_cast<std::size_t>(k) * frameBytes; };
    const std::string frames3to5 = whole.substr(frameStart(2));
    struct Case {
        const char* name;
        std::string bytes;
        bool outputExists;
        int framesKept;  // 0: the output is as it was before the run
        const char* message;
    };
    // The cut of 1000 bytes is less than one 4614-byte frame, so four of five stay whole. "dddddd"
    // is as long as the "FRAME\n" it replaces, so only the marker is wrong and every later byte
    // keeps its place; the run must still stop at two. In the long-line case the + 6 skips the old
    // marker, leaving the second picture intact behind a 1,107-byte frame line.
    const Case cases[] = {
        {"the last frame cut short", whole.substr(0, whole.size() - 1000), false, 4, "the input is damaged"},
        {"a frame line that is not one", whole.substr(0, frameStart(2)) + "dddddd" + frames3to5.substr(6), false, 2,
         "not a FRAME line"},
        {"a frame line of 1,100 bytes", whole.substr(0, frameStart(1)) + "FRAME " + std::string(1100, 'X') + "\n" +
                                            whole.substr(frameStart(1) + 6),
         false, 1, "the input is damaged"},
        {"the first frame cut short, over an existing file", whole.substr(0, frameStart(0) + 1000), true, 0,
         "is left as it was"},
        {"a header and no frame", whole.substr(0, header), false, 0, "no whole frame came from the input"},
    };
    const std::string before = "the output of an earlier run\n";
    for (const Case& c : cases) {
        const std::filesystem::path input = dir.write("input.y4m", c.bytes);
        const std::filesystem::path out = dir / "out.y4m";
        // Each case starts without an output. Otherwise the file kept by one case would make the
        // "no output" check of a later one fail.
        std::filesystem::remove(out);
        if (c.outputExists) dir.write("out.y4m", before);
        const CommandResult result = cli({"live", "--input", input.string(), "-o", out.string()});
        EXPECT_EQ(result.exitCode, 2) << c.name << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.name;
        // " frame" without an s matches both "1 frame" and "4 frames".
        EXPECT_THAT(result.err, HasSubstr(std::to_string(c.framesKept) + " frame")) << c.name << ": the count";
        if (c.framesKept > 0) {
            EXPECT_EQ(probe(out), "64,48,yuv420p,25/1," + std::to_string(c.framesKept) + "\n") << c.name;
        } else if (c.outputExists) {
            EXPECT_EQ(readBytes(out), before) << c.name << ": the earlier output is untouched";
        } else {
            EXPECT_FALSE(std::filesystem::exists(out)) << c.name << ": no output is made";
        }
    }
}

TEST(CliLive, BadInputsAndArguments) {
    TempDir dir;
    // Each of the three files has one fault: the wrong magic word, a width of 100000, and the
    // colour space tag C411. All are refused as the source starts, with the same message.
    const std::filesystem::path badMagic = dir.write("bad.y4m", "YUV4MPEG3 W64 H48 F25:1\nFRAME\n");
    const std::filesystem::path hugeSize = dir.write("huge.y4m", "YUV4MPEG2 W100000 H48 F25:1\n");
    const std::filesystem::path oddSpace = dir.write("odd.y4m", "YUV4MPEG2 W64 H48 F25:1 C411\n");
    const std::string out = (dir / "out.y4m").string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Exit 1 is for a command line that is wrong in itself, 2 for a well-formed request that can't
    // be carried out: "wide" is no mode at all and gives 1, while 999x999 reads as a mode the
    // camera lacks and gives 2. The --every-frame row names the bad file yet expects 1, so
    // arguments are checked before the input is opened. The "(0x" endings leave the error number
    // itself open.
    const Case cases[] = {
        {{"live", "--input", badMagic.string(), "-o", out}, 2, "cannot start the camera; check its connection (0x"},
        {{"live", "--input", hugeSize.string(), "-o", out}, 2, "cannot start the camera; check its connection (0x"},
        {{"live", "--input", oddSpace.string(), "-o", out}, 2, "cannot start the camera; check its connection (0x"},
        {{"live", "--input", (dir / "missing.y4m").string(), "-o", out}, 2, "cannot start the camera; check its connection (0x"},
        {{"live", "--demo", "--mode", "999x999", "-o", out}, 2, "does not offer 999x999"},
        {{"live", "--demo", "--mode", "wide", "-o", out}, 1, "--mode takes"},
        {{"live", "--demo", "--frames", "0", "-o", out}, 1, "--frames must be"},
        {{"live", "--demo", "--frames", "2", "--seconds", "1", "-o", out}, 1, "not both"},
        {{"live", "--demo", "--format", "mp4", "-o", out}, 1, "--format is"},
        {{"live", "--demo", "--input", "-", "-o", out}, 1, "cannot be combined"},
        {{"live", "--demo", "--loop", "-o", out}, 1, "--loop goes with --input"},
        {{"live", "--input", badMagic.string(), "--every-frame", "-o", out}, 1, "--every-frame goes with --demo"},
        {{"live", "--demo"}, 1, "-o"},
        {{"camera", "show"}, 1, "usage: camera list"},
    };
    for (const Case& c : cases) {
        const CommandResult result = cli(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[1] << " " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments[1];
    }
    EXPECT_FALSE(std::filesystem::exists(out));  // nothing half-made is left behind
}

}  // namespace
}  // namespace lumetra
