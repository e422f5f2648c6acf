#pragma once
// The main window's controls, by name, in the order they are created (which is also the
// keyboard order), and its 26 sliders. Every shell (Qt today) makes one widget per entry.

#include <array>
#include <cstdint>
#include <variant>

namespace lumetra::ui {

enum class Control : std::int32_t {
    preview,
    tabFrame, tabFace, tabMakeup, tabStyles,
    cameraLabel, cameraSelector, modeLabel, modeSelector, modeInfo, refresh, autoCorrect, undo, resetAll,
    autoStatus, obsHeading, obsToggle, howToConnect, openPhoto,
    checkSkin, showSkinMask, skinSummary, skinProtectionHeading, skinProtectionToggle, faceStatus,
    skinToneHeading,
    makeupToggle, makeupStatus, lipColor, blushColor,
    stylesHeading, importStyle, standardHeading,
    builtinStyle0, builtinStyle1, builtinStyle2, builtinStyle3, builtinStyle4, builtinStyle5,
    builtinStyle6, builtinStyle7, builtinStyle8, builtinStyle9, builtinStyle10, builtinStyle11,
    myStyles, saveStyle, resetStyle, lutHeading, lutName, importLut, removeLut,
    strengthLabel, strengthField, strengthTrack, exportLook,
    toolButton0, toolButton1, toolButton2, toolButton3, toolButton4, toolButton5,
    hslChannel0, hslChannel1, hslChannel2, hslChannel3, hslChannel4, hslChannel5, hslChannel6, hslChannel7,
    cancelTool, resetTool, saveStyleTool, applyTool, toolHint,
    count
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::count);

constexpr Control builtinStyleButton(int i) { return static_cast<Control>(static_cast<int>(Control::builtinStyle0) + i); }
constexpr Control toolButton(int i) { return static_cast<Control>(static_cast<int>(Control::toolButton0) + i); }
constexpr Control hslChannelButton(int i) { return static_cast<Control>(static_cast<int>(Control::hslChannel0) + i); }
constexpr Control tabButton(int page) { return static_cast<Control>(static_cast<int>(Control::tabFrame) + page); }

// Sliders in groups: eight frame sliders, three HSL, five skin, ten makeup.
enum class Slider : std::int32_t {
    exposure, temperature, tint, contrast, saturation, sharpness, texture, highlights,
    hue, hslSaturation, lightness,
    transition, undertone, evenness, shield, skinSaturation,
    lipstick, feather, blush, brows, eyeliner, lashes, wingLength, wingLift, wingWidth, contouring,
    count
};
inline constexpr std::size_t kSliderCount = static_cast<std::size_t>(Slider::count);
inline constexpr int kFrameSliders = 8;
inline constexpr int kSkinSliders = 5;
inline constexpr int kMakeupSliders = 10;

constexpr Slider frameSlider(int i) { return static_cast<Slider>(i); }
constexpr Slider hslSlider(int i) { return static_cast<Slider>(static_cast<int>(Slider::hue) + i); }
constexpr Slider skinSlider(int i) { return static_cast<Slider>(static_cast<int>(Slider::transition) + i); }
constexpr Slider makeupSlider(int i) { return static_cast<Slider>(static_cast<int>(Slider::lipstick) + i); }

constexpr std::size_t index(Control c) { return static_cast<std::size_t>(c); }
constexpr std::size_t index(Slider s) { return static_cast<std::size_t>(s); }

// One created element: a control, or a slider (its label, number field and trackbar).
using CreatedItem = std::variant<Control, Slider>;

// Every control and slider in creation order.
const std::array<CreatedItem, kControlCount + kSliderCount>& creationOrder();

enum class Page : std::int32_t { frame = 0, face = 1, makeup = 2, styles = 3 };
enum class Tool : std::int32_t { exposure = 0, contrast = 1, whiteBalance = 2, saturation = 3, hsl = 4, detail = 5, none = 6 };

// The tool each frame slider belongs to.
Tool toolOfFrameSlider(int frameSlider);

}  // namespace lumetra::ui
