#pragma once
// Synthetic sample frames for the auto-correction tests, built from Oklab lightness so
// that each scene's statistics are known in advance.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "engine/analysis/auto_result.h"
#include "engine/core/color_math.h"

namespace plab::analysis::scenes {

// Linear grey whose Oklab lightness is L (the Oklab of a grey is L = cbrt(Y)).
inline plsh::float3 greyOfLightness(float L) {
    const float y = L * L * L;
    return {y, y, y};
}

// Linear colour of an Oklab (L, C, hue in degrees).
inline plsh::float3 fromLch(float L, float C, float hueDegrees) {
    const float r = plsh::radiansFromDegrees(hueDegrees);
    return plsh::linearFromOklab({L, C * std::cos(r), C * std::sin(r)});
}

// `count` copies of each colour, appended in order.
struct Patch {
    plsh::float3 colour;
    std::size_t count;
};

inline AutoSampleFrame frameOf(std::initializer_list<Patch> patches) {
    AutoSampleFrame frame;
    for (const Patch& p : patches)
        for (std::size_t i = 0; i < p.count; ++i) frame.push_back({p.colour});
    return frame;
}

// A grey scene with lightness spread evenly over from..to, `count` samples.
inline AutoSampleFrame greyRamp(float from, float to, std::size_t count) {
    AutoSampleFrame frame;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        frame.push_back({greyOfLightness(from + (to - from) * t)});
    }
    return frame;
}

// The same frame `count` times, as a burst of a still scene.
inline std::vector<AutoSampleFrame> burstOf(const AutoSampleFrame& frame, std::size_t count = 3) {
    return std::vector<AutoSampleFrame>(count, frame);
}

}  // namespace plab::analysis::scenes
