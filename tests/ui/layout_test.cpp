/*
 * Checks where the main window's controls go and when they show, with no window opened: a client
 * size and a LayoutState go in; rectangles, visibility, scroll limits and background lines come
 * out. The tests share no state; each builds its own LayoutState and sets the fields its case is
 * about. Visibility can be asked for from the state alone or together with a layout, which it
 * needs in order to hide what has scrolled into the tab row. Expected values are mostly absolute
 * pixels, so a deliberate change of the layout means working out the figures here again.
 */
#include "app/ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra::ui {
namespace {

LayoutState withTool(Tool tool) {
    LayoutState state;
    state.tool = tool;
    return state;
}

TEST(Layout, RectanglesAtTwoWindowSizes) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        LayoutState state;
        Control control;
        Rect expected;
    };
    // The right column takes 270 of the width and the tools panel 290 of the height, or 350 with
    // HSL open; the preview gets the rest: 1050 - 270 = 780, 726 - 290 = 436 and 726 - 350 = 376.
    // Sidebar controls are placed from the right edge and the top, so Export look moves to 1400 -
    // 254 = 1146 in the large window. Apply keeps its distance to the preview's right edge and the
    // bottom: 780 - 68 = 712 and 726 - 47 = 679.
    const Case cases[] = {
        // The initial 1050 x 726: preview 780 x 436, sidebar content 238 wide from 796.
        {"preview", 1050, 726, withTool(Tool::exposure), Control::preview, {0, 0, 780, 436}},
        {"preview, HSL open", 1050, 726, withTool(Tool::hsl), Control::preview, {0, 0, 780, 376}},
        {"camera selector", 1050, 726, {}, Control::cameraSelector, {864, 66, 170, 25}},
        {"first tab", 1050, 726, {}, Control::tabFrame, {792, 13, 61, 25}},
        {"last tab", 1050, 726, {}, Control::tabStyles, {975, 13, 61, 25}},
        {"tool button 1", 1050, 726, {}, Control::toolButton1, {136, 450, 116, 86}},
        {"Auto spans the width", 1050, 726, {}, Control::autoCorrect, {796, 216, 238, 34}},
        {"Apply", 1050, 726, {}, Control::applyTool, {712, 679, 42, 34}},
        {"Reset tool", 1050, 726, {}, Control::resetTool, {254, 679, 42, 34}},
        {"tool hint", 1050, 726, withTool(Tool::none), Control::toolHint, {0, 547, 780, 110}},
        // A larger window: the sidebar keeps its width, the preview grows.
        {"preview, large", 1400, 900, {}, Control::preview, {0, 0, 1130, 610}},
        {"tool button 5, large", 1400, 900, {}, Control::toolButton5, {600, 624, 116, 86}},
        {"Export look, large", 1400, 900, {}, Control::exportLook, {1146, 515, 238, 26}},
        {"Import LUT, large", 1400, 900, {}, Control::importLut, {1258, 484, 126, 26}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(computeLayout(c.width, c.height, c.state)[c.control], c.expected) << c.name;
    }
}

TEST(Layout, UndoNarrowsAuto) {
    LayoutState state;
    state.undoAvailable = true;
    const MainLayout layout = computeLayout(1050, 726, state);
    // Auto and Undo share the row that Auto otherwise fills: 152 + a gap of 8 + 78 = 238, so Undo
    // ends at 1034, where Auto alone would end.
    EXPECT_EQ(layout[Control::autoCorrect], (Rect{796, 216, 152, 34}));
    EXPECT_EQ(layout[Control::undo], (Rect{956, 216, 78, 34}));
}

TEST(Layout, SkinCheckMovesTheFacePageDown) {
    LayoutState check;
    check.skinCheck = true;
    const MainLayout normal = computeLayout(1050, 726, {});
    const MainLayout moved = computeLayout(1050, 726, check);
    EXPECT_EQ(moved[Control::skinProtectionToggle].y - normal[Control::skinProtectionToggle].y, 73);
    for (int i = 0; i < kSkinSliders; ++i) {
        EXPECT_EQ(moved[skinSlider(i)].track.y - normal[skinSlider(i)].track.y, 73) << i;
    }
    // The summary has the same rectangle in both states; whether it is seen is decided by the
    // visibility, not by its place.
    EXPECT_EQ(moved[Control::skinSummary], normal[Control::skinSummary]);
}

TEST(Layout, LutBlockFollowsTheStyleList) {
    struct Case {
        bool userStyles, styleHasLut, lutLoaded;
        std::int32_t exportY, lutNameWidth;
    };
    // 475 is the y of the separator above the LUT block, and hasUserStyles pushes it down by 32 to
    // 507. Export look lies 40 below it; styleHasLut adds 35 and lutLoaded another 28, so the last
    // case is 475 + 40 + 35 + 28 = 578.
    const Case cases[] = {
        {false, false, false, 475 + 40, 238},
        {true, false, false, 507 + 40, 238},
        {false, true, false, 475 + 75, 214},
        {false, true, true, 475 + 103, 214},
    };
    for (const Case& c : cases) {
        LayoutState state;
        state.hasUserStyles = c.userStyles;
        state.styleHasLut = c.styleHasLut;
        state.lutLoaded = c.lutLoaded;
        const MainLayout layout = computeLayout(1050, 726, state);
        EXPECT_EQ(layout[Control::exportLook].y, c.exportY);
        // The name gives up 24 of its width as soon as styleHasLut is set, even while lutLoaded is
        // false.
        EXPECT_EQ(layout[Control::lutName].width, c.lutNameWidth);
        EXPECT_EQ(layout[Control::strengthTrack].width > 0, c.lutLoaded);
    }
}

TEST(Layout, ToolRowsAreCentredAndOnlyForTheOpenTool) {
    const MainLayout exposure = computeLayout(1050, 726, withTool(Tool::exposure));
    // One row: centred between the tool buttons (547) and the action row (657).
    EXPECT_EQ(exposure[Slider::exposure].track, (Rect{142, 590, 552, 24}));
    // Track and field differ in height but share their middle: 590 + 12 = 591 + 11 = 602, halfway
    // between 547 and 657. The field starts 12 after the track's end at 694.
    EXPECT_EQ(exposure[Slider::exposure].field, (Rect{706, 591, 52, 22}));
    // A slider of a tool that is not open gets an empty rectangle.
    EXPECT_EQ(exposure[Slider::contrast].track, Rect{});
    const MainLayout detail = computeLayout(1050, 726, withTool(Tool::detail));
    // Three rows, 36 apart, spread evenly around the middle one at 590.
    EXPECT_EQ(detail[Slider::sharpness].label.y, 554);
    EXPECT_EQ(detail[Slider::texture].label.y, 590);
    EXPECT_EQ(detail[Slider::highlights].label.y, 626);
    const MainLayout hsl = computeLayout(1050, 726, withTool(Tool::hsl));
    // With HSL open the preview is 60 lower in height, so the rows start at 376 + 111 = 487 where
    // they otherwise start at 436 + 111 = 547.
    EXPECT_EQ(hsl[Control::hslChannel0], (Rect{202, 494, 47, 41}));
    EXPECT_EQ(hsl[Slider::lightness].label.y, 487 + 131);
}

TEST(Layout, NarrowWindowNeverHasNegativeSizes) {
    // Smaller than the fixed parts of the window: by plain subtraction the preview would be 200 -
    // 270 = -70 wide and 100 - 290 = -190 high, so sizes have to stop at 0.
    const MainLayout layout = computeLayout(200, 100, {});
    for (const Rect& r : layout.controls) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
    for (const SliderRects& s : layout.sliders) {
        EXPECT_GE(s.track.width, 0);
        EXPECT_GE(s.label.width, 0);
    }
}

TEST(WindowSizes, NeverLargerThanTheScreenLeaves) {
    struct Case {
        const char* name;
        Size work, frame;
        Size initial, minimum;
    };
    // Each side is the smaller of the wanted size and the work area less the frame, for the
    // initial and the minimum size separately. At 1280 x 680 the client can have 1264 x 641, so
    // the width stays at 1050 or 994 and both heights become 641.
    const Case cases[] = {
        {"a full HD screen", {1920, 1040}, {16, 39}, {1050, 726}, {994, 691}},
        {"1920 x 1080 at 150 % with a taskbar", {1280, 680}, {16, 39}, {1050, 641}, {994, 641}},
        {"1600 x 1000 at 150 %", {1067, 627}, {16, 39}, {1050, 588}, {994, 588}},
        {"a small screen, both sides", {800, 500}, {16, 39}, {784, 461}, {784, 461}},
        {"a window manager's thin frame", {1280, 720}, {2, 24}, {1050, 696}, {994, 691}},
    };
    for (const Case& c : cases) {
        const WindowSizes sizes = windowSizes(c.work, c.frame);
        EXPECT_EQ(sizes.initial, c.initial) << c.name;
        EXPECT_EQ(sizes.minimum, c.minimum) << c.name;
    }
}

// Sets everything that lengthens a page, whichever page is asked for: the skin check for Face, the
// other three flags for Styles. A new flag that adds a row belongs here too, or the scroll tests
// no longer cover the worst case.
LayoutState tallest(Page page) {
    LayoutState state;
    state.page = page;
    state.skinCheck = true;
    state.hasUserStyles = true;
    state.styleHasLut = true;
    state.lutLoaded = true;
    return state;
}

TEST(SidebarScroll, NoPageScrollsAtTheUsualSmallestSize) {
    for (Page page : {Page::frame, Page::face, Page::makeup, Page::styles}) {
        EXPECT_EQ(maximumSidebarScroll(kMinimumClientWidth, kMinimumClientHeight, tallest(page)), 0)
            << static_cast<int>(page);
        // An empty thumb is how the absence of a scroll bar is expressed.
        EXPECT_TRUE(sidebarScrollThumb(kMinimumClientWidth, kMinimumClientHeight, tallest(page)).empty());
    }
}

TEST(SidebarScroll, BelowItThePageScrollsAndTheToolsPanelStays) {
    struct Case {
        Page page;
        std::int32_t height;
        std::int32_t maximum;
    };
    // The lowest control's bottom + 12: Styles 678 (Save style with a LUT and user styles),
    // Face 606 in check mode, Makeup 620, Frame 511.
    const Case cases[] = {{Page::styles, 600, 90}, {Page::face, 600, 18},  {Page::makeup, 600, 32},
                          {Page::frame, 600, 0},   {Page::styles, 400, 290}, {Page::frame, 480, 43}};
    for (const Case& c : cases) {
        // The maximum is the page's end less the window's height, and at least 0: Styles 678 + 12
        // - 600 = 90, Frame 511 + 12 - 480 = 43, but 0 at a height of 600.
        EXPECT_EQ(maximumSidebarScroll(994, c.height, tallest(c.page)), c.maximum) << c.height;
    }
    // The tools panel keeps its height at the bottom; the preview gives way.
    const MainLayout small = computeLayout(994, 600, {});
    EXPECT_EQ(small[Control::preview].height, 310);
    EXPECT_EQ(small[Control::applyTool], (Rect{656, 553, 42, 34}));
}

TEST(SidebarScroll, ScrolledControlsMoveUpAndLeaveTheTabRowAlone) {
    LayoutState state = tallest(Page::styles);
    state.sidebarScroll = 40;
    const MainLayout layout = computeLayout(994, 600, state);
    // The layout has to be passed along: the state alone does not tell where a control ended up
    // after scrolling.
    const Visibility visible = computeVisibility(state, layout);
    EXPECT_EQ(layout[Control::stylesHeading].y, 20);
    EXPECT_FALSE(visible[Control::stylesHeading]);  // it would reach into the tab row
    EXPECT_EQ(layout[Control::standardHeading].y, 61);
    EXPECT_TRUE(visible[Control::standardHeading]);
    EXPECT_EQ(layout[Control::tabStyles].y, 13);     // the tabs never scroll
    EXPECT_EQ(layout[Control::applyTool].y, 553);    // nor the tools panel
    EXPECT_EQ(layout[Control::exportLook].y, 507 + 103 - 40);
    // The separator must scroll with the block below it: 507 - 40 = 467, from 994 - 254 = 740 to
    // 994 - 16 = 978.
    const std::vector<Line> lines = backgroundLines(994, 600, state);
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{740, 467, 978, 467}), lines.end());  // the LUT separator

    LayoutState face = tallest(Page::face);
    // More than the 18 this page can scroll at a height of 600; the state goes straight into the
    // layout here, so the offset can be chosen to part the two sliders.
    face.sidebarScroll = 240;
    const MainLayout faceLayout = computeLayout(994, 600, face);
    EXPECT_FALSE(computeVisibility(face, faceLayout)[Slider::transition]);
    EXPECT_TRUE(computeVisibility(face, faceLayout)[Slider::evenness]);
}

TEST(SidebarScroll, TheThumbShowsAndSetsTheScroll) {
    LayoutState state = tallest(Page::styles);
    const Rect top = sidebarScrollThumb(994, 600, state);
    EXPECT_EQ(top.x, 987);
    EXPECT_EQ(top.y, kSidebarTop + 4);
    state.sidebarScroll = 90;
    const Rect bottom = sidebarScrollThumb(994, 600, state);
    EXPECT_EQ(bottom.bottom(), 600 - 4);
    EXPECT_EQ(bottom.height, top.height);
    // The inverse of the thumb's placing: a thumb top goes in and the scroll comes out, held
    // between 0 and the maximum of 90 for positions beyond either end.
    EXPECT_EQ(sidebarScrollForThumb(bottom.y, 994, 600, state), 90);
    EXPECT_EQ(sidebarScrollForThumb(top.y, 994, 600, state), 0);
    EXPECT_EQ(sidebarScrollForThumb(-100, 994, 600, state), 0);
    EXPECT_EQ(sidebarScrollForThumb(5000, 994, 600, state), 90);
}

TEST(Visibility, PagesAndToolsShowTheirOwnControls) {
    struct Case {
        const char* name;
        LayoutState state;
        Control shown;
        Control hidden;
    };
    LayoutState styles;
    styles.page = Page::styles;
    LayoutState face;
    face.page = Page::face;
    // Each case pairs a control that must show with one that must not, so neither showing
    // everything nor hiding everything could pass. The default state is the frame page with a tool
    // open, hence no tool hint.
    const Case cases[] = {
        {"frame page", {}, Control::cameraSelector, Control::checkSkin},
        {"styles page", styles, Control::builtinStyle11, Control::refresh},
        {"styles page without user styles", styles, Control::importStyle, Control::myStyles},
        {"styles page without a LUT section", styles, Control::exportLook, Control::removeLut},
        {"face page without check", face, Control::faceStatus, Control::skinSummary},
        {"undo only when available", {}, Control::resetAll, Control::undo},
        {"tool hint only with no tool", {}, Control::toolButton0, Control::toolHint},
        {"HSL buttons only with HSL", withTool(Tool::exposure), Control::applyTool, Control::hslChannel3},
    };
    for (const Case& c : cases) {
        const Visibility v = computeVisibility(c.state);
        EXPECT_TRUE(v[c.shown]) << c.name;
        EXPECT_FALSE(v[c.hidden]) << c.name;
    }
    const Visibility hsl = computeVisibility(withTool(Tool::hsl));
    EXPECT_TRUE(hsl[Slider::hue]);
    EXPECT_FALSE(hsl[Slider::exposure]);
    const Visibility wb = computeVisibility(withTool(Tool::whiteBalance));
    EXPECT_TRUE(wb[Slider::temperature] && wb[Slider::tint]);
    EXPECT_FALSE(wb[Slider::exposure]);
}

TEST(Controls, CreationOrderHoldsEveryControlAndSliderOnce) {
    std::array<int, kControlCount> controls{};
    std::array<int, kSliderCount> sliders{};
    // An item is either a Control or a Slider, so each is counted in its own array. A control
    // added to the enum but left out of the order shows up as a 0, a repeated one as a 2.
    for (const CreatedItem& item : creationOrder()) {
        if (const Control* c = std::get_if<Control>(&item)) ++controls[index(*c)];
        else ++sliders[index(std::get<Slider>(item))];
    }
    for (int n : controls) EXPECT_EQ(n, 1);
    for (int n : sliders) EXPECT_EQ(n, 1);
    // The skin sliders come right after the Skin Tone heading in the keyboard order.
    const auto& order = creationOrder();
    // The counts above ensure that the heading is found once, so this loop cannot pass by never
    // meeting it.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == CreatedItem{Control::skinToneHeading}) {
            EXPECT_EQ(order[i + 1], CreatedItem{Slider::transition});
        }
    }
}

}  // namespace
}  // namespace lumetra::ui
