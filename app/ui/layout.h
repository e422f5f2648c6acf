#pragma once
// Where every control of the main window sits and which ones are visible, as pure functions
// of the client size and a few facts of the window's state. Sizes are device-independent
// pixels (96 per inch); the toolkit scales them to the screen.

#include <array>
#include <cstdint>
#include <vector>

#include "app/ui/controls.h"
#include "app/ui/geometry.h"

namespace lumetra::ui {

struct SliderRects {
    Rect label;
    Rect field;
    Rect track;
    bool operator==(const SliderRects&) const = default;
};

// What the layout depends on besides the size.
struct LayoutState {
    Page page = Page::frame;
    Tool tool = Tool::exposure;
    bool undoAvailable = false;
    bool skinCheck = false;       // the skin check preview is on
    bool hasUserStyles = false;   // the My styles list is not empty
    bool styleHasLut = false;     // the style has a LUT section
    bool lutLoaded = false;
    std::int32_t sidebarScroll = 0;  // how far the page is scrolled up when it does not fit

    bool operator==(const LayoutState&) const = default;
};

struct MainLayout {
    std::array<Rect, kControlCount> controls{};
    std::array<SliderRects, kSliderCount> sliders{};

    const Rect& operator[](Control c) const { return controls[index(c)]; }
    const SliderRects& operator[](Slider s) const { return sliders[index(s)]; }
};

// The window's client size at start and its smallest window size (frame included), unless
// the screen is smaller (windowSizes).
inline constexpr std::int32_t kInitialWidth = 1050;
inline constexpr std::int32_t kInitialHeight = 726;
inline constexpr std::int32_t kMinimumWidth = 1010;
inline constexpr std::int32_t kMinimumHeight = 730;
// That smallest window's client area: a Windows frame at 96 dpi takes 16 x 39 pixels.
inline constexpr std::int32_t kMinimumClientWidth = kMinimumWidth - 16;
inline constexpr std::int32_t kMinimumClientHeight = kMinimumHeight - 39;
inline constexpr std::int32_t kSidebarWidth = 270;
// The sidebar's pages start below the tab row and its divider.
inline constexpr std::int32_t kSidebarTop = 49;

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Size&) const = default;
};

// The window's client sizes on a screen whose work area is this size, for a window frame
// of this size: the initial 1050 x 726 and the smallest 994 x 691, each side never larger
// than the work area leaves for it, so the whole window stays reachable on a small or
// scaled screen. Below the usual smallest size the preview shrinks first, the
// tools panel keeps its height and a sidebar page that does not fit scrolls.
struct WindowSizes {
    Size initial;
    Size minimum;
};
WindowSizes windowSizes(Size workArea, Size frame);

// The split of the client area.
struct Frame {
    std::int32_t sidebarLeft = 0;  // S: also the width of the preview and the tools panel
    std::int32_t panelHeight = 0;  // P
    std::int32_t previewHeight = 0;  // T: also the top of the tools panel
    std::int32_t contentLeft = 0;  // x0
    std::int32_t contentWidth = 0;  // cw
    std::int32_t half = 0;  // left one of two side-by-side buttons
};
Frame frameOf(std::int32_t width, std::int32_t height, const LayoutState& state);

// Every rectangle; negative sizes come out as 0. Controls that are not placed in this state
// (the rows of closed tools, the strength row without a LUT) keep an empty rectangle. The
// sidebar page's controls are moved up by the state's scroll.
MainLayout computeLayout(std::int32_t width, std::int32_t height, const LayoutState& state);

// Whether a control or slider belongs to a sidebar page (what scrolls), rather than to the
// tab row, the preview or the tools panel.
bool onSidebarPage(Control control);
bool onSidebarPage(Slider slider);

struct Visibility {
    std::array<bool, kControlCount> controls{};
    std::array<bool, kSliderCount> sliders{};

    bool operator[](Control c) const { return controls[index(c)]; }
    bool operator[](Slider s) const { return sliders[index(s)]; }
};

Visibility computeVisibility(const LayoutState& state);
// The same, and a page control scrolled up into the tab row is hidden.
Visibility computeVisibility(const LayoutState& state, const MainLayout& layout);

// How far the open page may scroll in a client area of this height: 0 when it fits.
std::int32_t maximumSidebarScroll(std::int32_t width, std::int32_t height, const LayoutState& state);
// The scroll bar's thumb at the sidebar's right edge, while the page scrolls; empty otherwise.
Rect sidebarScrollThumb(std::int32_t width, std::int32_t height, const LayoutState& state);
// The scroll that puts the thumb's top at y (dragging the thumb).
std::int32_t sidebarScrollForThumb(std::int32_t thumbTop, std::int32_t width, std::int32_t height,
                                   const LayoutState& state);

// A one-pixel line of the window background: from (x1, y1) to (x2, y2), either horizontal
// or vertical, end exclusive.
struct Line {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Line&) const = default;
};

// The dividers between the window's areas and the separators of the open page.
std::vector<Line> backgroundLines(std::int32_t width, std::int32_t height, const LayoutState& state);

}  // namespace lumetra::ui
