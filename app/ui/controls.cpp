#include "app/ui/controls.h"

namespace lumetra::ui {

namespace {

constexpr std::array<CreatedItem, kControlCount + kSliderCount> makeCreationOrder() {
    std::array<CreatedItem, kControlCount + kSliderCount> order{};
    std::size_t n = 0;
    const auto addControls = [&](Control first, Control last) {
        for (int c = static_cast<int>(first); c <= static_cast<int>(last); ++c) order[n++] = static_cast<Control>(c);
    };
    const auto addSliders = [&](Slider first, int count) {
        for (int s = 0; s < count; ++s) order[n++] = static_cast<Slider>(static_cast<int>(first) + s);
    };
    addControls(Control::preview, Control::skinToneHeading);
    addSliders(Slider::transition, kSkinSliders);
    addControls(Control::makeupToggle, Control::blushColor);
    addSliders(Slider::lipstick, kMakeupSliders);
    addControls(Control::stylesHeading, Control::toolButton5);
    addSliders(Slider::exposure, kFrameSliders);
    addControls(Control::hslChannel0, Control::hslChannel7);
    addSliders(Slider::hue, 3);
    addControls(Control::cancelTool, Control::toolHint);
    return order;
}

constexpr auto kCreationOrder = makeCreationOrder();

}  // namespace

const std::array<CreatedItem, kControlCount + kSliderCount>& creationOrder() { return kCreationOrder; }

Tool toolOfFrameSlider(int frameSlider) {
    static constexpr Tool kToolForSlider[kFrameSliders] = {Tool::exposure, Tool::whiteBalance, Tool::whiteBalance,
                                                            Tool::contrast, Tool::saturation, Tool::detail,
                                                            Tool::detail, Tool::detail};
    return kToolForSlider[frameSlider];
}

}  // namespace lumetra::ui
