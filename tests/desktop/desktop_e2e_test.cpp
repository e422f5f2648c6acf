// The desktop program as a person and OBS meet it, on a private X server: started with the
// demo camera and the OBS output window, its windows found by their titles, the output
// window's picture grabbed and compared with the same look made by lumetra-cli, and the
// program closed through its main window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/desktop/x_session.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 480;  // the demo camera's default mode

// The mean colour of each of the 24 chart patches: the chart stands still while the portrait
// moves, and means over a patch let grain and dither average out.
std::array<std::array<double, 3>, 24> patchMeans(const std::vector<unsigned char>& rgb) {
    std::array<std::array<double, 3>, 24> means{};
    const double unit = kHeight;
    const double patch = 0.075 * unit, gap = 0.01 * unit;
    const double left = kWidth - (6 * 0.075 + 7 * 0.01) * unit - 0.03 * unit;
    const double top = 0.14 * unit;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            const int x0 = static_cast<int>(left + gap + column * (patch + gap) + 8);
            const int y0 = static_cast<int>(top + gap + row * (patch + gap) + 8);
            const int side = static_cast<int>(patch) - 16;
            std::array<double, 3>& mean = means[static_cast<std::size_t>(row * 6 + column)];
            for (int y = y0; y < y0 + side; ++y) {
                for (int x = x0; x < x0 + side; ++x) {
                    for (int c = 0; c < 3; ++c) mean[c] += rgb[static_cast<std::size_t>((y * kWidth + x) * 3 + c)];
                }
            }
            for (double& m : mean) m /= side * side;
        }
    }
    return means;
}

double largestDifference(const std::array<std::array<double, 3>, 24>& a, const std::array<std::array<double, 3>, 24>& b) {
    double worst = 0;
    for (std::size_t p = 0; p < a.size(); ++p) {
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[p][c] - b[p][c]));
    }
    return worst;
}

std::vector<unsigned char> referenceFrame(const TempDir& dir, const std::vector<std::string>& look) {
    const std::string out = (dir / "reference.rgb").string();
    std::vector<std::string> arguments = {"live", "--demo", "--frames", "1", "--format", "rgb24", "-o", out};
    arguments.insert(arguments.end(), look.begin(), look.end());
    const CommandResult result = runCommand(LUMETRA_CLI, arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string bytes = readBytes(out);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

TEST(Desktop, ObsOutputShowsTheGradedPictureAndTheProgramClosesCleanly) {
    XSession x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start";
    TempDir dir;

    const std::string log = (dir / "lumetra.log").string();
    const pid_t program = ::fork();
    if (program == 0) {
        // What the program says goes to a file, shown when something fails.
        if (std::FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
        ::setenv("DISPLAY", x.display().c_str(), 1);
        // In a sanitizer build: memory that system libraries keep for good is not ours to report.
        ::setenv("LSAN_OPTIONS", "suppressions=" LUMETRA_LSAN_SUPPRESSIONS, 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::execl(LUMETRA_DESKTOP, LUMETRA_DESKTOP, "--demo", "--obs-output", "--style", "208",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ASSERT_GT(program, 0);

    std::optional<Window> main, output;
    for (int i = 0; i < 300 && !(main && output); ++i) {
        std::this_thread::sleep_for(50ms);
        main = x.findWindow("Lumetra");
        output = x.findWindow("Lumetra — OBS Output");
    }
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(output) << "no OBS output window";

    // The output window's drawable area is exactly the frame.
    for (int i = 0; i < 100 && x.size(*output) != std::pair{kWidth, kHeight}; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(x.size(*output), (std::pair{kWidth, kHeight}));

    x.raise(*output);
    std::this_thread::sleep_for(500ms);  // a few frames, drawn on top
    int width = 0, height = 0;
    const std::vector<unsigned char> shown = x.grab(*output, width, height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kWidth * kHeight * 3));

    const auto shownPatches = patchMeans(shown);
    const auto graded = patchMeans(referenceFrame(dir, {"--style", "208"}));
    const auto ungraded = patchMeans(referenceFrame(dir, {}));
    double brightest = 0;
    for (const auto& patch : shownPatches) brightest = std::max({brightest, patch[0], patch[1], patch[2]});
    EXPECT_GT(brightest, 100) << "the output window is black";
    EXPECT_LT(largestDifference(shownPatches, graded), 4.0) << "not the graded picture";
    EXPECT_GT(largestDifference(shownPatches, ungraded), 8.0) << "the picture is not graded";

    const auto closing = std::chrono::steady_clock::now();
    x.close(*main);
    int status = -1;
    pid_t ended = 0;
    while ((ended = ::waitpid(program, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - closing < 2s) {
        std::this_thread::sleep_for(20ms);
    }
    if (ended == 0) {
        ::kill(program, SIGKILL);
        ::waitpid(program, &status, 0);
        FAIL() << "the program did not end within 2 s of closing its window\n" << readBytes(log);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << readBytes(log);
}

}  // namespace
}  // namespace lumetra
