#include "app/win32/fonts.h"

#include <utility>

namespace lumetra::win32shell {

namespace {

struct FontFace {
    const wchar_t* face;
    int points;
    int weight;
    BYTE pitchAndFamily;  // guides the choice of a stand-in face
};

// In the order of ui::FontRole.
constexpr std::array<FontFace, 4> kFaces = {{
    {L"Segoe UI", 10, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},
    {L"Segoe UI", 12, FW_SEMIBOLD, VARIABLE_PITCH | FF_SWISS},
    {L"Segoe UI", 9, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},
    {L"Consolas", 9, FW_NORMAL, FIXED_PITCH | FF_MODERN},
}};

HFONT makeFont(const FontFace& font, unsigned dpi) {
    // A negative height asks for the character height (without internal leading), which is
    // what a point size means.
    const int height = -MulDiv(font.points, static_cast<int>(dpi), 72);
    return CreateFontW(height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, font.pitchAndFamily, font.face);
}

}  // namespace

Fonts::Fonts(unsigned dpi) : dpi_(usableDpi(dpi)) {
    for (std::size_t i = 0; i < kFaces.size(); ++i) fonts_[i] = makeFont(kFaces[i], dpi_);
}

Fonts::~Fonts() { release(); }

Fonts::Fonts(Fonts&& other) noexcept : dpi_(other.dpi_), fonts_(std::exchange(other.fonts_, {})) {}

Fonts& Fonts::operator=(Fonts&& other) noexcept {
    if (this != &other) {
        release();
        dpi_ = other.dpi_;
        fonts_ = std::exchange(other.fonts_, {});
    }
    return *this;
}

HFONT Fonts::get(ui::FontRole role) const {
    const auto index = static_cast<std::size_t>(role);
    // A role from outside the enumeration falls back to the label font.
    return fonts_[index < fonts_.size() ? index : 0];
}

void Fonts::release() {
    for (HFONT& font : fonts_) {
        if (font != nullptr) DeleteObject(font);
        font = nullptr;
    }
}

}  // namespace lumetra::win32shell
