/*
 * Keeps one fixed row of traits per slider and builds the gradients painted on the tracks.
 * sliderTraits looks a row up by the slider's index, while hslAppearance and hslSwatch compute the
 * HSL gradients for a channel chosen at run time. The table's own HSL rows come from the same
 * function with channel 0, so they fit just that channel.
 */
#include "app/ui/slider_table.h"

#include <array>

namespace lumetra::ui {

namespace {

constexpr Rgb kMakeupFrom{80, 73, 81};
constexpr Rgb kMakeupTo{198, 118, 150};

// The third colour stays empty here, which makes the second one the end of the gradient; in
// three() the second is the middle.
TrackAppearance two(Rgb a, Rgb b, std::int32_t reset = 0) { return {a, b, std::nullopt, kPanel, reset}; }
TrackAppearance three(Rgb a, Rgb b, Rgb c, std::int32_t reset = 0) { return {a, b, c, kPanel, reset}; }

const std::array<SliderTraits, kSliderCount>& traitsTable() {
    // Rows are found by position, so their order must follow the index of each Slider value. A
    // value added in the middle of the enum without a row at the same place would shift the label,
    // range and reset value of those after it.
    static const std::array<SliderTraits, kSliderCount> table = {{
        {MainText::exposure, 0, -100, two({0, 0, 0}, {255, 255, 255})},
        {MainText::temperature, 0, -100, three({77, 128, 255}, {255, 255, 255}, {255, 191, 51})},
        {MainText::tint, 0, -100, three({51, 204, 77}, {255, 255, 255}, {230, 77, 230})},
        {MainText::contrast, 0, -100, three({115, 115, 115}, {0, 0, 0}, {255, 255, 255})},
        {MainText::saturation, 0, -100, two({128, 128, 128}, {255, 51, 77})},
        {MainText::sharpness, 0, -100, two({77, 77, 77}, {242, 242, 242})},
        {MainText::texture, 0, -100, two({77, 77, 77}, {242, 242, 242})},
        {MainText::highlights, 0, 0, two({255, 255, 255}, {140, 140, 140})},
        {HslText::hue, 117, -100, hslAppearance(Slider::hue, 0)},
        {HslText::saturation, 118, -100, hslAppearance(Slider::hslSaturation, 0)},
        {HslText::lightness, 119, -100, hslAppearance(Slider::lightness, 0)},
        {FaceText::transition, 130, 0, two({89, 89, 89}, {191, 191, 191}, 50)},
        {FaceText::undertone, 131, -100, two({219, 153, 168}, {222, 184, 128})},
        {FaceText::evenness, 132, 0, two({89, 89, 89}, {219, 173, 148}, 100)},
        {FaceText::shield, 133, 0, two({128, 173, 158}, {219, 173, 148})},
        {FaceText::skinSaturation, 134, -100, two({140, 140, 140}, {230, 140, 115})},
        {MakeupText::lipstick, 2000, 0, two(kMakeupFrom, kMakeupTo, 40)},
        {MakeupText::feather, 2001, 0, two(kMakeupFrom, kMakeupTo, 50)},
        {MakeupText::blush, 2002, 0, two(kMakeupFrom, kMakeupTo)},
        {MakeupText::brows, 2003, 0, two(kMakeupFrom, kMakeupTo)},
        {MakeupText::eyeliner, 2004, 0, two(kMakeupFrom, kMakeupTo)},
        {MakeupText::lashes, 2005, 0, two(kMakeupFrom, kMakeupTo)},
        {MakeupText::wingLength, 2006, 0, two(kMakeupFrom, kMakeupTo)},
        {MakeupText::wingLift, 2007, 0, two(kMakeupFrom, kMakeupTo, 50)},
        {MakeupText::wingWidth, 2008, 0, two(kMakeupFrom, kMakeupTo, 50)},
        {MakeupText::contouring, 2009, 0, two(kMakeupFrom, kMakeupTo)},
    }};
    return table;
}

}  // namespace

const SliderTraits& sliderTraits(Slider slider) { return traitsTable()[index(slider)]; }

Rgb hslSwatch(int channel) {
    static constexpr Rgb kSwatches[8] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                         {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
    // Wraps in both directions so that the end channels have neighbours: -1 gives (-1 + 8) % 8 =
    // 7, magenta, and 8 gives 0, red. The + 8 is needed because % keeps the sign of a negative
    // channel.
    return kSwatches[((channel % 8) + 8) % 8];
}

TrackAppearance hslAppearance(Slider slider, int channel) {
    const Rgb swatch = hslSwatch(channel);
    switch (slider) {
        case Slider::hue:
            return three(hslSwatch(channel - 1), swatch, hslSwatch(channel + 1));
        case Slider::hslSaturation:
            return two({128, 128, 128}, swatch);
        default:
            return three({0, 0, 0}, swatch, {255, 255, 255});
    }
}

TrackAppearance strengthAppearance() { return two({115, 115, 115}, {140, 179, 217}, 100); }

}  // namespace lumetra::ui
