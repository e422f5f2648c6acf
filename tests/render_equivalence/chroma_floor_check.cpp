// Fails unless the vectorised chain's chroma floor lies at or below the sRGB gamut boundary
// everywhere on a dense grid of lightness and hue. Exit code 77 (skipped) without AVX2.

#include <cstdio>

#include "tests/render_equivalence/chroma_floor_scan.h"

int main() {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        std::puts("no AVX2 and FMA: the vectorised chain never runs here");
        return 77;
    }
    // 16 lightness steps and 128 hues per table cell.
    const lumetra::testing::FloorScan scan = lumetra::testing::scanChromaFloor(128 * 16, 64 * 128);
    std::printf("%ld grid points with a floor; smallest boundary / floor %.6f at L %.6f, hue %.4f degrees\n",
                scan.samples, static_cast<double>(scan.worstRatio), static_cast<double>(scan.lightness),
                static_cast<double>(scan.hue));
    return scan.samples > 0 && scan.worstRatio >= 1.0f ? 0 : 1;
}
