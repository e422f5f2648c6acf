// The four interface fonts at a dpi, and GDI+ start-up.

#include "app/win32/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/win32/drawing_context.h"

namespace lumetra::win32shell {
namespace {

// GetObjectW returns the number of bytes written, so a null or wrong handle fails here. EXPECT is
// used because ASSERT needs a function that returns void.
LOGFONTW described(HFONT font) {
    LOGFONTW log{};
    EXPECT_EQ(GetObjectW(font, sizeof log, &log), static_cast<int>(sizeof log));
    return log;
}

// Heights are points × dpi / 72, rounded to the nearest pixel. The label's values fit 10 points:
// 13.3 gives 13 at 96 dpi, and 26.7 gives 27 at 192.
TEST(Fonts, PointSizesScaleWithTheDpi) {
    struct Case {
        unsigned dpi;
        int label, heading, small, number;  // lfHeight: minus the character height in pixels
    };
    const std::vector<Case> cases = {
        {96, -13, -16, -12, -12},
        {144, -20, -24, -18, -18},
        {192, -27, -32, -24, -24},
        {0, -13, -16, -12, -12},  // a dpi the system could not tell counts as 96
    };
    for (const Case& c : cases) {
        const Fonts fonts(c.dpi);
        // A dpi of 0 is replaced, not just tolerated: the set reports 96 afterwards.
        EXPECT_EQ(fonts.dpi(), c.dpi == 0 ? 96u : c.dpi);
        EXPECT_EQ(described(fonts.get(ui::FontRole::label)).lfHeight, c.label) << c.dpi;
        EXPECT_EQ(described(fonts.get(ui::FontRole::heading)).lfHeight, c.heading) << c.dpi;
        EXPECT_EQ(described(fonts.get(ui::FontRole::small)).lfHeight, c.small) << c.dpi;
        EXPECT_EQ(described(fonts.get(ui::FontRole::number)).lfHeight, c.number) << c.dpi;
    }
}

TEST(Fonts, FacesWeightsAndQuality) {
    struct Case {
        ui::FontRole role;
        const wchar_t* face;
        LONG weight;
    };
    const std::vector<Case> cases = {
        {ui::FontRole::label, L"Segoe UI", FW_NORMAL},
        {ui::FontRole::heading, L"Segoe UI", FW_SEMIBOLD},
        {ui::FontRole::small, L"Segoe UI", FW_NORMAL},
        {ui::FontRole::number, L"Consolas", FW_NORMAL},
    };
    const Fonts fonts(96);
    for (const Case& c : cases) {
        const LOGFONTW log = described(fonts.get(c.role));
        EXPECT_EQ(std::wstring(log.lfFaceName), c.face) << static_cast<int>(c.role);
        EXPECT_EQ(log.lfWeight, c.weight) << static_cast<int>(c.role);
        EXPECT_EQ(log.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(log.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_FALSE(log.lfItalic);
    }
}

// Follows one handle through a move construction and a move assignment. The assignment goes to a
// set that already has fonts of its own for 144 dpi, and the dpi must travel with the handles.
TEST(Fonts, MovingHandsOverTheHandlesAndDeletesThemOnce) {
    HFONT label = nullptr;
    {
        Fonts first(96);
        label = first.get(ui::FontRole::label);
        Fonts second(std::move(first));
        EXPECT_EQ(second.get(ui::FontRole::label), label);
        EXPECT_EQ(first.get(ui::FontRole::label), nullptr) << "the moved-from set is empty";
        Fonts third(144);
        third = std::move(second);
        EXPECT_EQ(third.get(ui::FontRole::label), label);
        EXPECT_EQ(third.dpi(), 96u);
        EXPECT_EQ(GetObjectType(label), static_cast<DWORD>(OBJ_FONT)) << "still alive in its new owner";
    }
    // GetObjectType returns 0 for a handle that no longer names an object. It is asked right after
    // the block, before a new object could get the same handle value.
    EXPECT_EQ(GetObjectType(label), 0u) << "deleted with its last owner";
}

// The inner context ends first, at its closing brace, and must not take GDI+ away from the outer
// one.
TEST(DrawingContext, StartsGdiplusAndNests) {
    const DrawingContext outer;
    EXPECT_TRUE(outer.started());
    {
        const DrawingContext inner;
        EXPECT_TRUE(inner.started());
    }
    EXPECT_TRUE(outer.started());
}

}  // namespace
}  // namespace lumetra::win32shell
