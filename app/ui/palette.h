#pragma once
// The colours of the flat dark look, as red, green, blue bytes.

#include <cstdint>

namespace lumetra::ui {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The background of every window, panel and control, and normal text.
inline constexpr Rgb kPanel{38, 33, 41};
inline constexpr Rgb kText{224, 224, 225};

namespace colors {
inline constexpr Rgb panel = kPanel;
inline constexpr Rgb text = kText;
inline constexpr Rgb muted{166, 158, 174};
inline constexpr Rgb disabled{133, 124, 142};
inline constexpr Rgb divider{65, 59, 71};
inline constexpr Rgb plate{54, 50, 57};
inline constexpr Rgb pressedPlate{69, 63, 75};
inline constexpr Rgb accent{57, 124, 247};
inline constexpr Rgb pressedAccent{42, 92, 196};
inline constexpr Rgb activePlate{37, 54, 89};
inline constexpr Rgb toolPlate{40, 40, 57};
inline constexpr Rgb valueBlue{106, 158, 255};
inline constexpr Rgb linkBlue{113, 162, 255};
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb badge{24, 23, 27};
inline constexpr Rgb placeholder{221, 224, 228};
inline constexpr Rgb thumb{249, 249, 252};
}  // namespace colors

// A colour's float components (0..1) as bytes: clamped, scaled by 255 and rounded half up.
inline Rgb rgbFromUnit(float r, float g, float b) {
    const auto byte = [](float v) {
        const float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
    };
    return {byte(r), byte(g), byte(b)};
}

}  // namespace lumetra::ui
