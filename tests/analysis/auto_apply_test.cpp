#include <gtest/gtest.h>

#include <cstddef>

#include "engine/analysis/auto_apply.h"

namespace plab::analysis {
namespace {

using style::HslChannel;

// Every slot reaches its own slider and no other.
TEST(ApplyAutoValues, EachSlotSetsItsSlider) {
    AutoResult result;
    for (std::size_t i = 0; i < kAutoSlotCount; ++i) result.slots[i] = static_cast<int>(i) + 1;
    style::SceneCorrection scene;
    style::Style style;
    ASSERT_TRUE(applyAutoValues(result, scene, style));

    EXPECT_EQ(scene.temperature, 1);
    EXPECT_EQ(scene.tint, 2);
    EXPECT_EQ(scene.exposure, 3);
    EXPECT_EQ(style.contrast, 4);
    EXPECT_EQ(style.highlights, 5);
    EXPECT_EQ(style.shadows, 6);
    for (int k = 0; k < style::kHslChannelCount; ++k) {
        const HslChannel channel = static_cast<HslChannel>(k);
        EXPECT_EQ(style.hslOf(channel).s, 7 + k) << style::hslChannelName(channel);
        EXPECT_EQ(style.hslOf(channel).h, 0);
        EXPECT_EQ(style.hslOf(channel).l, 0);
    }
    // Sliders the correction never proposes stay untouched.
    EXPECT_EQ(style.blacks, 0);
    EXPECT_EQ(style.saturation, 0);
}

TEST(ApplyAutoValues, ResultThatChangesNothingReportsNoChange) {
    style::SceneCorrection scene{20, -5, 7};
    style::Style style;
    style.contrast = 10;

    AutoResult same;  // every set slot equals its slider already
    same[AutoSlot::exposure] = 20;
    same[AutoSlot::temperature] = -5;
    same[AutoSlot::contrast] = 10;
    same[saturationSlot(HslChannel::blue)] = 0;

    for (const AutoResult& result : {AutoResult{}, same}) {
        AutoResult previous;
        EXPECT_FALSE(applyAutoValues(result, scene, style, &previous));
        EXPECT_FALSE(previous.anySet());
        EXPECT_EQ(scene.exposure, 20);
        EXPECT_EQ(scene.temperature, -5);
        EXPECT_EQ(scene.tint, 7);
        EXPECT_EQ(style.contrast, 10);
    }
}

// The previous values hold exactly the sliders that changed, and applying them undoes the
// correction.
TEST(ApplyAutoValues, PreviousValuesUndoTheChange) {
    const style::SceneCorrection sceneBefore{20, -5, 7};
    style::Style styleBefore;
    styleBefore.contrast = 10;
    styleBefore.hslOf(HslChannel::red).s = -12;

    AutoResult result;
    result[AutoSlot::temperature] = 30;                 // changes
    result[AutoSlot::exposure] = 20;                    // already so
    result[AutoSlot::contrast] = 25;                    // changes
    result[saturationSlot(HslChannel::red)] = -40;      // changes
    result[saturationSlot(HslChannel::green)] = 0;      // already so

    style::SceneCorrection scene = sceneBefore;
    style::Style style = styleBefore;
    AutoResult previous;
    ASSERT_TRUE(applyAutoValues(result, scene, style, &previous));
    EXPECT_EQ(scene.temperature, 30);
    EXPECT_EQ(style.contrast, 25);
    EXPECT_EQ(style.hslOf(HslChannel::red).s, -40);

    AutoResult expectedPrevious;
    expectedPrevious[AutoSlot::temperature] = -5;
    expectedPrevious[AutoSlot::contrast] = 10;
    expectedPrevious[saturationSlot(HslChannel::red)] = -12;
    EXPECT_EQ(previous.slots, expectedPrevious.slots);

    EXPECT_TRUE(applyAutoValues(previous, scene, style));
    EXPECT_EQ(scene.temperature, sceneBefore.temperature);
    EXPECT_EQ(scene.tint, sceneBefore.tint);
    EXPECT_EQ(scene.exposure, sceneBefore.exposure);
    EXPECT_EQ(style.contrast, styleBefore.contrast);
    EXPECT_EQ(style.hslOf(HslChannel::red).s, styleBefore.hslOf(HslChannel::red).s);
    // A second undo finds nothing left to change.
    EXPECT_FALSE(applyAutoValues(previous, scene, style));
}

}  // namespace
}  // namespace plab::analysis
