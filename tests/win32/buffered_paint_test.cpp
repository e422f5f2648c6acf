// Painting through an off-screen buffer: the target changes only when the painting is done,
// and only inside the painted area.

#include "app/win32/buffered_paint.h"

#include <gtest/gtest.h>

#include "tests/win32/surface.h"

namespace lumetra::win32shell {
namespace {

using testing::Surface;
using ui::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

void fillRect(HDC dc, RECT r, Rgb c) {
    HBRUSH brush = CreateSolidBrush(RGB(c.r, c.g, c.b));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The inner block matters: the copy to the target happens when the buffer is destroyed at its
// closing brace, so the pixels can be compared only after it.
TEST(BufferedPaint, CopiesTheAreaToTheTargetWhenDone) {
    Surface target(40, 30, kBlack);
    ASSERT_TRUE(target.ready());
    const RECT area{10, 5, 30, 25};
    {
        BufferedPaint buffer(target.dc(), area);
        // Makes sure that a separate buffer is really in use; drawing straight on the target would
        // defeat the checks below.
        ASSERT_NE(buffer.dc(), target.dc());
        // Drawn in the target's coordinates, and beyond the area too.
        fillRect(buffer.dc(), {0, 0, 40, 30}, kWhite);
        fillRect(buffer.dc(), {12, 7, 14, 9}, kRed);
        EXPECT_EQ(target.at(12, 7), kBlack) << "nothing reaches the target before the end";
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The right and bottom edges are outside, as in GDI: the area covers x 10..29 and y
            // 5..24.
            const bool inArea = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            const bool red = x >= 12 && x < 14 && y >= 7 && y < 9;
            ASSERT_EQ(target.at(x, y), red ? kRed : inArea ? kWhite : kBlack) << x << "," << y;
        }
    }
}

// One rectangle has no width and the other ends above its top, so neither has anything to buffer.
// A null target is passed through as null in the same way.
TEST(BufferedPaint, WithoutAnAreaDrawsStraightOnTheTarget) {
    Surface target(10, 10, kBlack);
    for (const RECT area : {RECT{5, 5, 5, 8}, RECT{5, 5, 8, 2}}) {
        const BufferedPaint buffer(target.dc(), area);
        EXPECT_EQ(buffer.dc(), target.dc());
    }
    const BufferedPaint none(nullptr, RECT{0, 0, 4, 4});
    EXPECT_EQ(none.dc(), nullptr);
}

}  // namespace
}  // namespace lumetra::win32shell
