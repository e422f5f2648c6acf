#pragma once
// The records of the automatic correction: the samples it reads and the slider values it
// proposes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/shading_types.h"
#include "engine/style/style.h"

namespace plab::analysis {

// One sampled pixel: its linear camera RGB, decoded from the 8-bit sRGB frame and not yet
// corrected in any way.
struct AutoSample {
    plsh::float3 colour;
};

// The samples of one camera frame; the solver reads a burst of these.
using AutoSampleFrame = std::vector<AutoSample>;

// The fourteen proposed values, in slot order. The first three go to the scene correction,
// the rest to the style.
enum class AutoSlot : int {
    temperature,
    tint,
    exposure,
    contrast,
    highlights,
    shadows,
    saturationRed,  // then one slot per HSL channel, in channel order
};

inline constexpr std::size_t kAutoSlotCount = 14;

// The saturation slot of an HSL channel.
constexpr AutoSlot saturationSlot(style::HslChannel channel) {
    return static_cast<AutoSlot>(static_cast<int>(AutoSlot::saturationRed) + static_cast<int>(channel));
}

struct AutoResult {
    // A slot without a value leaves its slider alone. Values use the sliders' own integer
    // scales: exposure in hundredths of two stops, everything else -100..100.
    std::array<std::optional<std::int32_t>, kAutoSlotCount> slots{};
    // Diagnostics: the median share of near-neutral samples per frame, and the exposure
    // change in stops that was chosen.
    double neutralShare = 0;
    double exposureStops = 0;

    std::optional<std::int32_t>& operator[](AutoSlot slot) { return slots[static_cast<std::size_t>(slot)]; }
    const std::optional<std::int32_t>& operator[](AutoSlot slot) const {
        return slots[static_cast<std::size_t>(slot)];
    }

    bool anySet() const {
        for (const auto& slot : slots)
            if (slot) return true;
        return false;
    }
};

}  // namespace plab::analysis
