// lumetra-cli camera list and live on Windows: the demo camera, the Media Foundation test
// pattern, a stream on standard input through a pipe, and output to a file, to binary
// standard output and to a named pipe. The faces commands have their own tests, shared
// with Linux.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;
using ::testing::HasSubstr;

CommandResult cli(const std::vector<std::string>& arguments, const std::optional<std::string>& input = std::nullopt) {
    return runCommand(LUMETRA_CLI, arguments, {}, input);
}

// The frames of a 4:2:0 YUV4MPEG2 stream of the given size: -1 when the bytes are not that
// stream exactly (a header, then whole frames and nothing else; a single \r added anywhere
// breaks it).
int y4mFrames(const std::string& bytes, int width, int height) {
    const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " ";
    if (bytes.rfind(header, 0) != 0) return -1;
    std::size_t at = bytes.find('\n');
    if (at == std::string::npos) return -1;
    ++at;
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3 / 2;
    int frames = 0;
    while (at < bytes.size()) {
        if (bytes.compare(at, 6, "FRAME\n") != 0 || bytes.size() - at < 6 + frameBytes) return -1;
        at += 6 + frameBytes;
        ++frames;
    }
    return frames;
}

// A small 4:2:0 stream whose frames differ.
std::string y4mStream(int width, int height, int frames) {
    std::string stream = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F25:1 C420jpeg\n";
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3 / 2;
    for (int f = 0; f < frames; ++f) {
        stream += "FRAME\n";
        for (std::size_t i = 0; i < frameBytes; ++i) stream += static_cast<char>((i * 7 + f * 40) & 0xFF);
    }
    return stream;
}

TEST(CliCamera, ListShowsTheDemoCameraAndTheTestPatternOnlyByName) {
    const CommandResult listed = cli({"camera", "list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("demo\tLumetra demo camera\t(built-in demo camera)\n  1280x720 @ 30/1 fps"));
    EXPECT_THAT(listed.out, ::testing::Not(HasSubstr("test-pattern")));
}

TEST(CliLive, CamerasToAFile) {
    const struct {
        std::vector<std::string> source;
        int width, height;
    } cases[] = {
        {{"--demo"}, 640, 480},
        {{"--camera", "test-pattern"}, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.back());
        TempDir dir;
        std::vector<std::string> arguments = {"live"};
        arguments.insert(arguments.end(), c.source.begin(), c.source.end());
        for (const char* more : {"--style", "208", "--frames", "4", "-o"}) arguments.push_back(more);
        arguments.push_back((dir / "out.y4m").string());
        const CommandResult result = cli(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("4 frames written"));
        EXPECT_EQ(y4mFrames(readBytes(dir / "out.y4m"), c.width, c.height), 4);
    }
}

TEST(CliLive, StandardInputPipeToBinaryStandardOutput) {
    const CommandResult result = cli({"live", "--input", "-", "-o", "-"}, y4mStream(64, 48, 6));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(y4mFrames(result.out, 64, 48), 6) << "every frame, and not a byte changed by text mode";
}

TEST(CliLive, ANamedPipeIsWritten) {
    const std::wstring name = L"\\\\.\\pipe\\lumetra-live-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0,
                                         nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
        char buffer[1 << 16];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) received.append(buffer, got);
    });
    const std::string pipeName(name.begin(), name.end());
    const CommandResult result = cli({"live", "--demo", "--frames", "3", "-o", pipeName});
    if (result.exitCode != 0) {
        // Nobody wrote: connect and leave, so that the reader stops waiting.
        const HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    }
    reader.join();
    CloseHandle(pipe);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(y4mFrames(received, 640, 480), 3);
}

}  // namespace
}  // namespace lumetra
