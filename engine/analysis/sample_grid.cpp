#include "engine/analysis/sample_grid.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/color_math.h"

namespace plab::analysis {
namespace {

// Grid positions start, start + step, ... below `extent`; none when start is already past
// it (a long thin strip whose short side is under half a step).
std::size_t gridCount(std::size_t extent, std::size_t start, std::size_t step) {
    return start < extent ? (extent - start + step - 1) / step : 0;
}

}  // namespace

std::int32_t sampleGridStep(std::int32_t width, std::int32_t height) {
    const std::int32_t step = std::max(width, height) / 64;
    return step < 2 ? 1 : step;
}

AutoSampleFrame sampleGrid(const pipeline::Image8& image) {
    AutoSampleFrame samples;
    if (image.empty()) return samples;
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    const auto step = static_cast<std::size_t>(sampleGridStep(image.width(), image.height()));
    const std::size_t start = step / 2;
    samples.reserve(gridCount(height, start, step) * gridCount(width, start, step));
    for (std::size_t y = start; y < height; y += step) {
        for (std::size_t x = start; x < width; x += step) {
            const std::uint8_t* p = image.data() + (y * width + x) * 3;
            const auto decode = [](std::uint8_t byte) { return plsh::srgbDecode(static_cast<float>(byte) / 255.0f); };
            samples.push_back({{decode(p[0]), decode(p[1]), decode(p[2])}});
        }
    }
    return samples;
}

}  // namespace plab::analysis
