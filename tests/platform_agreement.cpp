// Compares what the Linux and the Windows builds of lumetra-cli made of the same input:
//
//   platform_agreement picture LINUX.png WINDOWS.png
//       prints the worst difference of any channel of any pixel in code values and the share
//       of pixels whose channels all differ by at most one; fails below 99.9 %.
//   platform_agreement cube LINUX.cube WINDOWS.cube
//       prints how many numbers differ, the largest difference and how many differ by more
//       than one unit of the printed sixth decimal; fails when any does, or any other text
//       differs. Baking runs the scalar chain, whose transcendental functions are the
//       portable ones (double precision rounded to float), so the texts are expected to
//       be identical.
//
// scripts/test-windows.sh runs it for every built-in style.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/files/grade_files.h"
#include "app/photo/photo_decode.h"

namespace {

constexpr double kRequiredShare = 0.999;
constexpr double kPrintedUnit = 1e-6;

int comparePictures(const char* linuxPath, const char* windowsPath) {
    const lumetra::PhotoInput a = lumetra::decodePhoto(linuxPath);
    const lumetra::PhotoInput b = lumetra::decodePhoto(windowsPath);
    if (a.image.width() != b.image.width() || a.image.height() != b.image.height()) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a.image.width(), a.image.height(), b.image.width(),
                    b.image.height());
        return 1;
    }
    int worst = 0;
    std::size_t withinOne = 0;
    const std::size_t pixels = a.image.pixelCount();
    const std::uint8_t* first = a.image.data();
    const std::uint8_t* second = b.image.data();
    for (std::size_t p = 0; p < pixels; ++p) {
        int pixelWorst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            pixelWorst = std::max(pixelWorst, std::abs(int{first[3 * p + c]} - int{second[3 * p + c]}));
        }
        worst = std::max(worst, pixelWorst);
        withinOne += pixelWorst <= 1;
    }
    const double share = pixels ? static_cast<double>(withinOne) / static_cast<double>(pixels) : 0.0;
    std::printf("worst difference %d, within one code value %.4f %%\n", worst, share * 100.0);
    return share >= kRequiredShare ? 0 : 1;
}

int compareCubes(const char* linuxPath, const char* windowsPath) {
    std::istringstream a(lumetra::readGradeFile(linuxPath));
    std::istringstream b(lumetra::readGradeFile(windowsPath));
    std::string wordA;
    std::string wordB;
    double largest = 0.0;
    std::size_t differing = 0;
    std::size_t beyondPrinted = 0;
    bool same = true;
    while (true) {
        const bool moreA = static_cast<bool>(a >> wordA);
        const bool moreB = static_cast<bool>(b >> wordB);
        if (!moreA || !moreB) {
            same = same && moreA == moreB;
            break;
        }
        if (wordA == wordB) continue;
        char* endA = nullptr;
        char* endB = nullptr;
        const double x = std::strtod(wordA.c_str(), &endA);
        const double y = std::strtod(wordB.c_str(), &endB);
        if (*endA != '\0' || *endB != '\0') {
            same = false;
            continue;
        }
        ++differing;
        largest = std::max(largest, std::abs(x - y));
        beyondPrinted += std::abs(x - y) > kPrintedUnit * 1.5;
    }
    // The same text within the printed precision: a number may differ in its last printed
    // digit (a value on a rounding boundary), never by more.
    const bool close = same && beyondPrinted == 0;
    std::printf("%zu numbers differ, largest difference %.6f, %zu beyond the printed unit%s\n", differing, largest,
                beyondPrinted, same ? "" : ", and the text differs");
    return close ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: platform_agreement picture|cube LINUX WINDOWS\n");
        return 2;
    }
    try {
        const std::string mode = argv[1];
        if (mode == "picture") return comparePictures(argv[2], argv[3]);
        if (mode == "cube") return compareCubes(argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "platform_agreement: %s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "platform_agreement: unknown mode %s\n", argv[1]);
    return 2;
}
