#pragma once
// The 26 sliders of the main window: their names, ranges, double-click values and track
// gradients. Every range ends at 100.

#include <cstdint>
#include <optional>

#include "app/texts/text_ref.h"
#include "app/ui/controls.h"
#include "app/ui/palette.h"

namespace lumetra::ui {

// How a trackbar is painted and reset: a gradient from `first` to `last`, through `middle`
// when it has one, and the value a double-click sets.
struct TrackAppearance {
    Rgb first;
    Rgb second;
    std::optional<Rgb> third;
    Rgb background = kPanel;
    std::int32_t resetValue = 0;
    bool operator==(const TrackAppearance&) const = default;
};

struct SliderTraits {
    TextRef label;
    std::int32_t trackbarId;  // 0: none
    std::int32_t minimum;     // the maximum is always 100
    TrackAppearance appearance;
};

const SliderTraits& sliderTraits(Slider slider);

// The channel colours of the HSL picker, red to magenta.
Rgb hslSwatch(int channel);

// The three HSL sliders' gradients for a channel: hue runs from the previous channel's
// colour through this one's to the next one's, saturation from grey, lightness from black
// through the colour to white.
TrackAppearance hslAppearance(Slider slider, int channel);

// The LUT strength trackbar's appearance.
TrackAppearance strengthAppearance();

}  // namespace lumetra::ui
