// The vectorised chain skips the gamut-boundary search for colours whose chroma lies below
// chromaFloor, so chromaFloor must never exceed the boundary. This scans a grid far denser
// than the floor table's cells, with hues between the table's own samples.
//
// Built with -mavx2 -mfma like the renderer's row loop; it uses no standard library, so
// nothing compiled for AVX2 can be shared with the baseline code that checks the processor.

#include "engine/render/fast/simd_oklab.h"
#include "tests/render_equivalence/chroma_floor_scan.h"

namespace lumetra::testing {

FloorScan scanChromaFloor(int lightSteps, int hueSteps) {
    using namespace plsh::fast;
    FloorScan scan{1e30f, 0.0f, 0.0f, 0};
    alignas(32) float ratios[kLanes];
    alignas(32) float hues[kLanes];
    for (int i = 0; i <= lightSteps; ++i) {
        const vf L = splat(static_cast<float>(i) / static_cast<float>(lightSteps));
        for (int j = 0; j < hueSteps; j += kLanes) {
            // A third of a step off the grid, so that hues fall between the table's samples.
            const vf hue = (toFloat(laneIndex() + j) + 0.3333f) * (360.0f / static_cast<float>(hueSteps));
            const vf floorChroma = chromaFloor(L, hue);
            const SinCos direction = sinCosDegrees(hue);
            const vf boundary = largestChroma(L, direction.cos, direction.sin);
            store(ratios, select(floorChroma > 0.0f, boundary / floorChroma, splat(1e30f)));
            store(hues, hue);
            for (int k = 0; k < kLanes && j + k < hueSteps; ++k) {
                if (ratios[k] < 1e30f) ++scan.samples;
                if (ratios[k] < scan.worstRatio) {
                    scan.worstRatio = ratios[k];
                    scan.lightness = static_cast<float>(i) / static_cast<float>(lightSteps);
                    scan.hue = hues[k];
                }
            }
        }
    }
    return scan;
}

}  // namespace lumetra::testing
