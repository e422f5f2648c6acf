// What the desktop program refuses before any window opens: a look or an input it cannot use
// ends it at once with the reason on standard error and exit code 1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;
using ::testing::HasSubstr;

TEST(DesktopStartup, UnusableArgumentsAreRefusedBeforeAnyWindow) {
    TempDir dir;
    const std::string text = dir.write("notes.txt", "hello world\n").string();
    const std::string empty = dir.write("empty.y4m", "").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--input", text}, "lumetra: " + text + ": not a YUV4MPEG2 stream: it starts with 'hello world'"},
        {{"--input", empty}, "lumetra: " + empty + ": the stream is empty"},
        {{"--input", (dir / "missing.y4m").string()}, "No such file or directory"},
        {{"--style", "Standart"}, "lumetra: no built-in style or style file named \"Standart\"; the built-in styles are"},
        {{"--demo", "--once"}, "--once goes with --input"},
    };
    for (const Case& c : cases) {
        // No display is needed: none of these gets as far as the toolkit.
        const CommandResult result = runCommand("/usr/bin/env", [&] {
            std::vector<std::string> arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", LUMETRA_DESKTOP};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            return arguments;
        }());
        EXPECT_EQ(result.exitCode, 1) << c.arguments.back() << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments.back();
    }
}

}  // namespace
}  // namespace lumetra
