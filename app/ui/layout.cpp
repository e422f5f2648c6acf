#include "app/ui/layout.h"

#include <algorithm>

namespace lumetra::ui {

namespace {

Rect rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return {x, y, std::max(width, 0), std::max(height, 0)};
}

// The Face page moves down this much while the skin check shows its summary.
constexpr std::int32_t kCheckShift = 73;

// Room left under a page's last control.
constexpr std::int32_t kPageBottomMargin = 12;

// The scroll bar: its track's inset from the sidebar's top and the window's bottom, its
// width and distance from the right edge, and its thumb's shortest length.
constexpr std::int32_t kScrollInset = 4;
constexpr std::int32_t kScrollWidth = 4;
constexpr std::int32_t kScrollRight = 7;
constexpr std::int32_t kScrollThumbMinimum = 24;

// How far down the open page reaches when it is not scrolled: its lowest shown control.
std::int32_t pageBottom(std::int32_t width, std::int32_t height, LayoutState state) {
    state.sidebarScroll = 0;
    const MainLayout layout = computeLayout(width, height, state);
    const Visibility visible = computeVisibility(state);
    std::int32_t bottom = kSidebarTop;
    for (std::size_t c = 0; c < kControlCount; ++c) {
        if (visible.controls[c] && onSidebarPage(static_cast<Control>(c))) bottom = std::max(bottom, layout.controls[c].bottom());
    }
    for (std::size_t s = 0; s < kSliderCount; ++s) {
        if (visible.sliders[s] && onSidebarPage(static_cast<Slider>(s))) bottom = std::max(bottom, layout.sliders[s].track.bottom());
    }
    return bottom + kPageBottomMargin;
}

struct ScrollTrack {
    std::int32_t top = 0;
    std::int32_t length = 0;       // of the track
    std::int32_t thumbLength = 0;
    std::int32_t maximum = 0;      // the largest scroll
};

ScrollTrack scrollTrack(std::int32_t width, std::int32_t height, const LayoutState& state) {
    ScrollTrack t;
    t.maximum = maximumSidebarScroll(width, height, state);
    t.top = kSidebarTop + kScrollInset;
    t.length = std::max(0, height - kScrollInset - t.top);
    const std::int64_t visible = std::max(1, height - kSidebarTop);
    t.thumbLength = static_cast<std::int32_t>(
        std::max<std::int64_t>(kScrollThumbMinimum, t.length * visible / (visible + t.maximum)));
    t.thumbLength = std::min(t.thumbLength, t.length);
    return t;
}

}  // namespace

WindowSizes windowSizes(Size workArea, Size frame) {
    const auto fit = [&](std::int32_t wanted, std::int32_t room) { return std::max(1, std::min(wanted, room)); };
    const std::int32_t roomWidth = workArea.width - frame.width, roomHeight = workArea.height - frame.height;
    WindowSizes sizes;
    sizes.initial = {fit(kInitialWidth, roomWidth), fit(kInitialHeight, roomHeight)};
    sizes.minimum = {fit(kMinimumClientWidth, roomWidth), fit(kMinimumClientHeight, roomHeight)};
    return sizes;
}

bool onSidebarPage(Control control) {
    return index(control) >= index(Control::cameraLabel) && index(control) <= index(Control::exportLook);
}

bool onSidebarPage(Slider slider) { return index(slider) >= index(Slider::transition); }

Frame frameOf(std::int32_t width, std::int32_t height, const LayoutState& state) {
    Frame f;
    f.sidebarLeft = std::max(1, width - kSidebarWidth);
    f.panelHeight = state.tool == Tool::hsl ? 350 : 290;
    f.previewHeight = std::max(1, height - f.panelHeight);
    f.contentLeft = f.sidebarLeft + 16;
    f.contentWidth = width - f.sidebarLeft - 32;
    f.half = (f.contentWidth - 8) / 2;
    return f;
}

MainLayout computeLayout(std::int32_t width, std::int32_t height, const LayoutState& state) {
    MainLayout l;
    const Frame f = frameOf(width, height, state);
    const std::int32_t S = f.sidebarLeft, T = f.previewHeight, x0 = f.contentLeft, cw = f.contentWidth;
    const std::int32_t half = f.half;
    const std::int32_t W = width, H = height;
    const auto set = [&](Control c, Rect r) { l.controls[index(c)] = r; };

    set(Control::preview, rect(0, 0, S, T));
    const std::int32_t tab = (W - (S + 12) - 12) / 4;
    for (int i = 0; i < 4; ++i) set(tabButton(i), rect(S + 12 + i * tab, 13, tab, 25));

    // Frame page.
    const std::int32_t u = state.undoAvailable ? 86 : 0;
    set(Control::cameraLabel, rect(x0, 66, 62, 25));
    set(Control::cameraSelector, rect(x0 + 68, 66, cw - 68, 25));
    set(Control::modeLabel, rect(x0, 101, 62, 25));
    set(Control::modeSelector, rect(x0 + 68, 101, cw - 68, 25));
    set(Control::modeInfo, rect(x0, 135, cw, 46));
    set(Control::refresh, rect(x0 + cw - 100, 182, 100, 25));
    set(Control::autoCorrect, rect(x0, 216, cw - u, 34));
    set(Control::undo, rect(x0 + cw - u + 8, 216, u - 8, 34));
    set(Control::autoStatus, rect(x0, 260, cw, 35));
    set(Control::obsHeading, rect(x0, 313, cw, 23));
    set(Control::obsToggle, rect(x0, 341, cw, 28));
    set(Control::howToConnect, rect(x0, 376, 128, 26));
    set(Control::openPhoto, rect(x0, 438, cw, 30));
    set(Control::resetAll, rect(x0, 485, 126, 26));

    // Face page.
    const std::int32_t d = state.skinCheck ? kCheckShift : 0;
    const auto sidebarSlider = [&](Slider s, std::int32_t y) {
        l.sliders[index(s)] = {rect(x0, y, cw - 44, 21), rect(x0 + cw - 37, y, 37, 21), rect(x0, y + 24, cw, 21)};
    };
    set(Control::checkSkin, rect(x0, 61, cw, 28));
    set(Control::showSkinMask, rect(x0, 95, cw, 28));
    set(Control::faceStatus, rect(x0, 133, cw, 21));
    set(Control::skinSummary, rect(x0, 157, cw, 67));
    set(Control::skinProtectionHeading, rect(x0, 166 + d, cw - 99, 28));
    set(Control::skinProtectionToggle, rect(x0 + cw - 95, 166 + d, 95, 28));
    sidebarSlider(Slider::transition, 210 + d);
    set(Control::skinToneHeading, rect(x0, 278 + d, cw, 26));
    constexpr std::int32_t kSkinToneRows[] = {314, 372, 430, 488};
    for (int i = 0; i < 4; ++i) sidebarSlider(skinSlider(i + 1), kSkinToneRows[i] + d);

    // Makeup page.
    set(Control::makeupToggle, rect(x0, 61, cw, 28));
    set(Control::makeupStatus, rect(x0, 93, cw, 22));
    set(Control::lipColor, rect(x0, 119, half, 27));
    set(Control::blushColor, rect(x0 + 8 + half, 119, cw - 8 - half, 27));
    for (int i = 0; i < kMakeupSliders; ++i) {
        const std::int32_t y = 178 + 47 * i;
        l.sliders[index(makeupSlider(i))] = {rect(x0, y - 22, cw - 44, 19), rect(x0 + cw - 37, y - 22, 37, 19),
                                             rect(x0, y, cw, 19)};
    }

    // Styles page.
    const std::int32_t J = state.hasUserStyles ? 507 : 475;
    const std::int32_t K = state.styleHasLut ? 24 : 0;
    const std::int32_t n = state.lutLoaded ? 103 : state.styleHasLut ? 75 : 40;
    set(Control::stylesHeading, rect(x0, 60, cw - 86, 28));
    set(Control::importStyle, rect(x0 + cw - 83, 60, 83, 28));
    set(Control::standardHeading, rect(x0, 101, cw, 19));
    constexpr std::int32_t kStyleRows[] = {126, 182, 238, 294, 350, 406};
    for (int r = 0; r < 6; ++r) {
        set(builtinStyleButton(2 * r), rect(x0, kStyleRows[r], half, 48));
        set(builtinStyleButton(2 * r + 1), rect(x0 + 8 + half, kStyleRows[r], cw - 8 - half, 48));
    }
    set(Control::myStyles, rect(x0, 462, cw, 26));
    set(Control::lutHeading, rect(x0, J + 9, 58, 26));
    set(Control::importLut, rect(x0 + cw - 126, J + 9, 126, 26));
    set(Control::lutName, rect(x0, J + 42, cw - K, 23));
    set(Control::removeLut, rect(x0 + cw - K, J + 42, K, 23));
    if (state.lutLoaded) {
        set(Control::strengthLabel, rect(x0, J + 71, 63, 21));
        set(Control::strengthTrack, rect(x0 + 68, J + 71, cw - 112, 21));
        set(Control::strengthField, rect(x0 + cw - 39, J + 72, 39, 20));
    }
    set(Control::exportLook, rect(x0, J + n, cw, 26));
    set(Control::saveStyle, rect(x0, J + n + 40, half, 28));
    set(Control::resetStyle, rect(x0 + 8 + half, J + n + 40, cw - 8 - half, 28));

    // Tools panel.
    const std::int32_t U = T + 111;
    const std::int32_t q = std::min((S - 38) / 6, 116);
    for (int i = 0; i < 6; ++i) set(toolButton(i), rect(20 + q * i, T + 14, q, 86));
    set(Control::toolHint, rect(0, U, S, H - 69 - U));
    set(Control::cancelTool, rect(26, H - 47, 42, 34));
    set(Control::resetTool, rect(47 + (S - 94) / 3 - 21, H - 47, 42, 34));
    set(Control::saveStyleTool, rect(47 + 2 * (S - 94) / 3 - 21, H - 47, 42, 34));
    set(Control::applyTool, rect(S - 68, H - 47, 42, 34));

    const auto panelRow = [&](Slider s, std::int32_t y) {
        l.sliders[index(s)] = {rect(22, y, 108, 24), rect(S - 74, y + 1, 52, 22), rect(142, y, S - 228, 24)};
    };
    if (state.tool == Tool::hsl) {
        for (int i = 0; i < 8; ++i) set(hslChannelButton(i), rect((S - 8 * 47) / 2 + 47 * i, U + 7, 47, 41));
        for (int i = 0; i < 3; ++i) panelRow(hslSlider(i), U + 61 + 35 * i);
    } else if (state.tool != Tool::none) {
        int rows = 0;
        for (int i = 0; i < kFrameSliders; ++i) rows += toolOfFrameSlider(i) == state.tool ? 1 : 0;
        std::int32_t y = (U + (H - 69) - (std::max(rows, 1) * 36 - 12)) / 2;
        for (int i = 0; i < kFrameSliders; ++i) {
            if (toolOfFrameSlider(i) != state.tool) continue;
            panelRow(frameSlider(i), y);
            y += 36;
        }
    }

    if (state.sidebarScroll != 0) {
        const auto up = [&](Rect& r) {
            if (!r.empty()) r.y -= state.sidebarScroll;
        };
        for (std::size_t c = 0; c < kControlCount; ++c) {
            if (onSidebarPage(static_cast<Control>(c))) up(l.controls[c]);
        }
        for (std::size_t s = 0; s < kSliderCount; ++s) {
            if (!onSidebarPage(static_cast<Slider>(s))) continue;
            up(l.sliders[s].label);
            up(l.sliders[s].field);
            up(l.sliders[s].track);
        }
    }
    return l;
}

Visibility computeVisibility(const LayoutState& state, const MainLayout& layout) {
    Visibility v = computeVisibility(state);
    for (std::size_t c = 0; c < kControlCount; ++c) {
        if (onSidebarPage(static_cast<Control>(c)) && layout.controls[c].y < kSidebarTop) v.controls[c] = false;
    }
    for (std::size_t s = 0; s < kSliderCount; ++s) {
        if (onSidebarPage(static_cast<Slider>(s)) && layout.sliders[s].label.y < kSidebarTop) v.sliders[s] = false;
    }
    return v;
}

std::int32_t maximumSidebarScroll(std::int32_t width, std::int32_t height, const LayoutState& state) {
    return std::max(0, pageBottom(width, height, state) - height);
}

Rect sidebarScrollThumb(std::int32_t width, std::int32_t height, const LayoutState& state) {
    const ScrollTrack t = scrollTrack(width, height, state);
    if (t.maximum == 0 || t.length <= 0) return {};
    const std::int32_t scroll = std::clamp(state.sidebarScroll, 0, t.maximum);
    const std::int32_t top = t.top + static_cast<std::int32_t>(static_cast<std::int64_t>(t.length - t.thumbLength) *
                                                                  scroll / t.maximum);
    return {width - kScrollRight, top, kScrollWidth, t.thumbLength};
}

std::int32_t sidebarScrollForThumb(std::int32_t thumbTop, std::int32_t width, std::int32_t height,
                                   const LayoutState& state) {
    const ScrollTrack t = scrollTrack(width, height, state);
    const std::int32_t travel = t.length - t.thumbLength;
    if (t.maximum == 0 || travel <= 0) return 0;
    const std::int32_t moved = std::clamp(thumbTop - t.top, 0, travel);
    return static_cast<std::int32_t>((static_cast<std::int64_t>(moved) * t.maximum + travel / 2) / travel);
}

Visibility computeVisibility(const LayoutState& state) {
    Visibility v;
    const auto show = [&](Control c) { v.controls[index(c)] = true; };
    const auto showSlider = [&](Slider s) { v.sliders[index(s)] = true; };

    show(Control::preview);
    for (int i = 0; i < 4; ++i) show(tabButton(i));
    switch (state.page) {
        case Page::frame:
            for (Control c : {Control::cameraLabel, Control::cameraSelector, Control::modeLabel, Control::modeSelector,
                              Control::modeInfo, Control::refresh, Control::autoCorrect, Control::autoStatus,
                              Control::obsHeading, Control::obsToggle, Control::howToConnect, Control::openPhoto,
                              Control::resetAll}) {
                show(c);
            }
            if (state.undoAvailable) show(Control::undo);
            break;
        case Page::face:
            for (Control c : {Control::checkSkin, Control::showSkinMask, Control::skinProtectionHeading,
                              Control::skinProtectionToggle, Control::skinToneHeading, Control::faceStatus}) {
                show(c);
            }
            for (int i = 0; i < kSkinSliders; ++i) showSlider(skinSlider(i));
            if (state.skinCheck) show(Control::skinSummary);
            break;
        case Page::makeup:
            for (Control c : {Control::makeupToggle, Control::makeupStatus, Control::lipColor, Control::blushColor}) show(c);
            for (int i = 0; i < kMakeupSliders; ++i) showSlider(makeupSlider(i));
            break;
        case Page::styles:
            for (Control c : {Control::stylesHeading, Control::standardHeading, Control::importStyle, Control::saveStyle,
                              Control::resetStyle, Control::lutHeading, Control::importLut, Control::exportLook}) {
                show(c);
            }
            for (int i = 0; i < 12; ++i) show(builtinStyleButton(i));
            if (state.hasUserStyles) show(Control::myStyles);
            if (state.styleHasLut) {
                show(Control::lutName);
                show(Control::removeLut);
            }
            if (state.lutLoaded) {
                show(Control::strengthLabel);
                show(Control::strengthTrack);
                show(Control::strengthField);
            }
            break;
    }

    // Tools panel: the buttons and actions always; the open tool's rows.
    for (int i = 0; i < 6; ++i) show(toolButton(i));
    for (Control c : {Control::cancelTool, Control::resetTool, Control::saveStyleTool, Control::applyTool}) show(c);
    if (state.tool == Tool::none) show(Control::toolHint);
    if (state.tool == Tool::hsl) {
        for (int i = 0; i < 8; ++i) show(hslChannelButton(i));
        for (int i = 0; i < 3; ++i) showSlider(hslSlider(i));
    } else {
        for (int i = 0; i < kFrameSliders; ++i) {
            if (toolOfFrameSlider(i) == state.tool) showSlider(frameSlider(i));
        }
    }
    return v;
}

std::vector<Line> backgroundLines(std::int32_t width, std::int32_t height, const LayoutState& state) {
    const Frame f = frameOf(width, height, state);
    const std::int32_t S = f.sidebarLeft, T = f.previewHeight, x0 = f.contentLeft, cw = f.contentWidth;
    std::vector<Line> lines = {
        {S, 0, S, height}, {S + 1, 48, width, 48}, {0, T, S, T}, {0, T + 105, S, T + 105},
    };
    const auto separator = [&](std::int32_t pageY) {
        const std::int32_t y = pageY - state.sidebarScroll;
        if (y >= kSidebarTop) lines.push_back({x0, y, x0 + cw, y});
    };
    switch (state.page) {
        case Page::frame:
            separator(302);
            separator(421);
            break;
        case Page::face:
            separator(state.skinCheck ? 339 : 266);
            break;
        case Page::styles:
            separator(state.hasUserStyles ? 507 : 475);
            break;
        case Page::makeup:
            break;
    }
    return lines;
}

}  // namespace lumetra::ui
