#include "engine/analysis/auto_apply.h"

#include <cstddef>

namespace plab::analysis {
namespace {

std::int32_t& sliderOf(AutoSlot slot, style::SceneCorrection& scene, style::Style& style) {
    switch (slot) {
        case AutoSlot::temperature: return scene.temperature;
        case AutoSlot::tint: return scene.tint;
        case AutoSlot::exposure: return scene.exposure;
        case AutoSlot::contrast: return style.contrast;
        case AutoSlot::highlights: return style.highlights;
        case AutoSlot::shadows: return style.shadows;
        default: break;
    }
    const int channel = static_cast<int>(slot) - static_cast<int>(AutoSlot::saturationRed);
    return style.hslOf(static_cast<style::HslChannel>(channel)).s;
}

}  // namespace

bool applyAutoValues(const AutoResult& result, style::SceneCorrection& scene, style::Style& style,
                     AutoResult* previous) {
    bool changed = false;
    for (std::size_t i = 0; i < kAutoSlotCount; ++i) {
        const AutoSlot slot = static_cast<AutoSlot>(i);
        if (!result[slot]) continue;
        std::int32_t& slider = sliderOf(slot, scene, style);
        if (slider == *result[slot]) continue;
        if (previous) (*previous)[slot] = slider;
        slider = *result[slot];
        changed = true;
    }
    return changed;
}

}  // namespace plab::analysis
