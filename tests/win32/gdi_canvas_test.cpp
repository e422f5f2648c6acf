// The canvas on a memory bitmap at 96 and 192 dpi: where things land in device pixels and
// in which colour. GDI parts (fills, pictures) are exact; GDI+ parts are checked inside
// and outside their shapes, away from the edges.

#include "app/win32/gdi_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ui/drawing_kit.h"
#include "app/win32/drawing_context.h"
#include "app/win32/fonts.h"
#include "tests/win32/surface.h"

namespace lumetra::win32shell {
namespace {

using testing::inkBounds;
using testing::similar;
using testing::Surface;
using ui::PointF;
using ui::RectF;
using ui::Rgb;

// Draws through a GdiCanvas onto an in-memory bitmap and reads the pixels back. A Drawing ties
// together the surface, the fonts and the canvas for one dpi; a test passes shapes in
// device-independent pixels, then looks at points through Drawing::at, which applies the same
// scale, or reads the surface directly where exact device pixels matter. The fixture has GDI+
// running before a test body creates its Drawings. Colours are compared exactly on fills, copied
// pictures and points well clear of edges, and with a tolerance on strokes, gradients, blends and
// stretched pictures.
constexpr Rgb kBackground{10, 20, 30};
constexpr Rgb kRed{250, 10, 10};
constexpr Rgb kGreen{10, 240, 10};
constexpr Rgb kBlue{10, 10, 250};
constexpr Rgb kWhite{255, 255, 255};

// A canvas on a fresh surface at a dpi.
struct Drawing {
    // width and height in device-independent pixels
    explicit Drawing(unsigned dpi, int width = 240, int height = 160)
        : surface(scaled(width, dpi), scaled(height, dpi), kBackground),
          fonts(dpi),
          canvas(surface.dc(), dpi, fonts),
          scale(dpi / 96.0) {}
    // Integer arithmetic, so a fraction is cut off: 40 at 144 dpi gives 60, 15 would give 22. The
    // cast keeps the whole product signed.
    static int scaled(int dips, unsigned dpi) { return dips * static_cast<int>(dpi) / 96; }
    // The device pixel under a point given in device-independent pixels.
    Rgb at(double x, double y) const {
        // Rounding down picks the pixel that contains the scaled point: 10.5 becomes pixel 10 at
        // 96 dpi and pixel 21 at 192. Surface::at does not check its arguments, so the point has
        // to lie on the surface.
        return surface.at(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
    }
    // Members are constructed in the order they are declared. The canvas takes the surface's DC
    // and the fonts, so both must stay above it; it is then also destroyed before them.
    Surface surface;
    Fonts fonts;
    GdiCanvas canvas;
    // Device pixels per device-independent pixel: 1 at 96 dpi, 1.5 at 144, 2 at 192.
    double scale;
};

// Both give whole-number scales, so whole coordinates land on whole device pixels. The focus
// rectangle test divides by 96 in integers and depends on that; 144 would give it a scale of 1.
const std::vector<unsigned> kDpis = {96, 192};

// GDI+ runs for every test.
class CanvasTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no canvas is used without
    // GDI+.
    void SetUp() override { ASSERT_TRUE(gdiplus_.started()); }

private:
    // Belongs to the fixture while each Drawing is local to a test body or helper, so it outlives
    // them.
    DrawingContext gdiplus_;
};

TEST_F(CanvasTest, FillCoversExactlyTheScaledRectangle) {
    struct Case {
        unsigned dpi;
        RectF rect;
        RECT device;
    };
    // Each edge is rounded by itself, not the size. At 144 dpi the left edge 1 becomes 1.5 and
    // rounds to 2, the right edge 1 + 3 becomes 6, so the width is 4 and not a rounded 4.5. In the
    // last case 2.4 + 5 = 7.4 ends at 7 and 3.6 + 5 = 8.6 ends at 9.
    const std::vector<Case> cases = {
        {96, RectF(2, 3, 10, 5), {2, 3, 12, 8}},
        {192, RectF(2, 3, 10, 5), {4, 6, 24, 16}},
        {144, RectF(1, 1, 3, 3), {2, 2, 6, 6}},  // 1.5 and 6 device pixels, rounded
        {96, RectF(2.4, 3.6, 5, 5), {2, 4, 7, 9}},
    };
    for (const Case& c : cases) {
        Drawing d(c.dpi, 40, 30);
        // A colour that the fill does not use, set beforehand, so that a canvas leaving its own
        // brush colour in the DC is noticed.
        SetDCBrushColor(d.surface.dc(), RGB(1, 2, 3));
        d.canvas.fill(c.rect, kRed);
        EXPECT_EQ(GetDCBrushColor(d.surface.dc()), RGB(1, 2, 3)) << "the DC's brush colour is restored";
        // Every pixel of the surface is visited, so a fill that is one pixel too wide, too narrow
        // or shifted fails.
        for (int y = 0; y < d.surface.height(); ++y) {
            for (int x = 0; x < d.surface.width(); ++x) {
                // Left and top belong to the rectangle, right and bottom do not: 4 to 24 covers
                // columns 4 to 23.
                const bool inside =
                    x >= c.device.left && x < c.device.right && y >= c.device.top && y < c.device.bottom;
                // Fatal, so one misplaced edge reports its first wrong pixel and not hundreds of
                // them.
                ASSERT_EQ(d.surface.at(x, y), inside ? kRed : kBackground) << c.dpi << " dpi at " << x << "," << y;
            }
        }
    }
}

// All the calls share one surface and a single check at the end, so whatever any of them paints
// shows up there.
TEST_F(CanvasTest, EmptyOrMissingInputDrawsNothing) {
    Drawing d(96, 40, 30);
    // Read as blue, green, red this is Rgb{3, 2, 1}, which differs from the background; a picture
    // drawn by mistake would be seen.
    const std::uint8_t pixel[4] = {1, 2, 3, 0};
    d.canvas.fill(RectF(5, 5, 0, 10), kRed);
    d.canvas.fill(RectF(5, 5, -3, 10), kRed);
    // A NaN makes every ordered comparison false, so a plain test for a width of zero or less lets
    // this rectangle through. It needs its own handling to draw nothing.
    d.canvas.fill(RectF(std::nan(""), 5, 3, 10), kRed);
    d.canvas.fillPath(ui::Path(), kRed);
    d.canvas.strokePath(ui::Path(), kRed, 2);
    d.canvas.ellipse(RectF(5, 5, 0, 0), kRed, kRed, 1);
    // The box is a proper one here; only the absence of both colours leaves nothing to paint.
    d.canvas.ellipse(RectF(5, 5, 10, 10), std::nullopt, std::nullopt, 1);
    d.canvas.gradientBar(RectF(5, 5, 0, 4), 2, kRed, std::nullopt, kBlue);
    d.canvas.text(RectF(5, 5, 30, 20), "", ui::FontRole::label, kRed, {});
    d.canvas.text(RectF(5, 5, 0, 20), "hidden", ui::FontRole::label, kRed, {});
    // The sizes are valid, so the null pointer alone has to stop the call. The next three calls
    // have a real pixel and one bad size each: no width, a negative height, an empty target.
    d.canvas.picture({5, 5, 4, 4}, nullptr, 1, 1);
    d.canvas.picture({5, 5, 4, 4}, pixel, 0, 1);
    d.canvas.picture({5, 5, 4, 4}, pixel, 1, -1);
    d.canvas.picture({5, 5, 0, 4}, pixel, 1, 1);
    d.canvas.focusRect(RectF(5, 5, 0, 0), kRed);
    EXPECT_EQ(d.canvas.textWidth("", ui::FontRole::label), 0.0);
    // On an untouched surface inkBounds returns its starting values, left 40 and right 0, which is
    // how an empty result is recognised.
    const RECT ink = inkBounds(d.surface, kBackground);
    EXPECT_LE(ink.right, ink.left) << "something was drawn at " << ink.left << "," << ink.top;
}

// A picture of distinct pixels: B, G, R, unused.
std::vector<std::uint8_t> numbered(int width, int height) {
    // Pixel 0 is blue 40, green 200, red 0, and each following one changes all three channels, so
    // a flipped, shifted or channel-swapped copy cannot match. Blue never equals the background's
    // 30, so picture pixels also differ from untouched ones.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) {
        // Red wraps past 255 in the larger picture: pixel 47 has 7 * 47 = 329, stored as 73. Blue
        // and green stay in range and keep the pixels distinct. The fourth byte is not zero, to
        // show that it has no effect on the colour.
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(40 + i), static_cast<std::uint8_t>(200 - i),
                                   static_cast<std::uint8_t>(7 * i), 0xAB});
    }
    return bytes;
}

TEST_F(CanvasTest, PictureOfTheTargetsSizeIsCopiedExactly) {
    struct Case {
        unsigned dpi;
        ui::Rect target;
        int width, height;  // the picture's size, also the target's in device pixels
        int left, top;      // where it lands in device pixels
    };
    // The second target is 4 by 3 in device-independent pixels, which is 8 by 6 at 192 dpi, the
    // picture's own size. No stretching is needed, so exact equality can be asked for.
    const std::vector<Case> cases = {
        {96, {5, 6, 4, 3}, 4, 3, 5, 6},
        {192, {3, 2, 4, 3}, 8, 6, 6, 4},
    };
    for (const Case& c : cases) {
        Drawing d(c.dpi, 30, 20);
        const std::vector<std::uint8_t> bytes = numbered(c.width, c.height);
        d.canvas.picture(c.target, bytes.data(), c.width, c.height);
        for (int y = 0; y < d.surface.height(); ++y) {
            for (int x = 0; x < d.surface.width(); ++x) {
                // Position inside the picture; negative to the left of it or above it, which the
                // range check below turns into background.
                const int px = x - c.left;
                const int py = y - c.top;
                Rgb expected = kBackground;
                if (px >= 0 && px < c.width && py >= 0 && py < c.height) {
                    // Rows run from the top down with no padding, four bytes a pixel. In the 8 by
                    // 6 picture, pixel (2, 1) starts at byte (1 * 8 + 2) * 4 = 40.
                    const std::uint8_t* p = &bytes[static_cast<std::size_t>((py * c.width + px) * 4)];
                    expected = Rgb{p[2], p[1], p[0]};
                }
                ASSERT_EQ(d.surface.at(x, y), expected) << c.dpi << " dpi at " << x << "," << y;
            }
        }
    }
}

TEST_F(CanvasTest, ScaledPictureFillsTheScaledTarget) {
    // A one-colour picture is the same colour however it is smoothed.
    Drawing d(192, 15, 12);
    // Twelve equal pixels make the 4 by 3 picture. The bytes are blue 200, green 150, red 20,
    // hence the expected Rgb{20, 150, 200}.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 12; ++i) bytes.insert(bytes.end(), {200, 150, 20, 0});
    d.canvas.picture({5, 6, 4, 3}, bytes.data(), 4, 3);
    for (int y = 0; y < d.surface.height(); ++y) {
        for (int x = 0; x < d.surface.width(); ++x) {
            // The target at 5, 6 of size 4 by 3 doubles to columns 10 to 17 and rows 12 to 17.
            // Smoothing must not mix the background in at the border, so even the outermost pixels
            // are exact.
            const bool inside = x >= 10 && x < 18 && y >= 12 && y < 18;
            const Rgb expected = inside ? Rgb{20, 150, 200} : kBackground;
            ASSERT_EQ(d.surface.at(x, y), expected) << x << "," << y;
        }
    }

    // Two pixels stretched over 20: each keeps its side.
    Drawing wide(96, 30, 12);
    // In byte order blue, green, red, unused: the first pixel is pure red, the second pure blue.
    const std::uint8_t redBlue[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    // Each source pixel covers ten columns. The probes at 1 and 18 sit near the outer ends, away
    // from the middle where smoothing may mix the two colours.
    wide.canvas.picture({0, 0, 20, 10}, redBlue, 2, 1);
    EXPECT_TRUE(similar(wide.surface.at(1, 5), Rgb{255, 0, 0}, 40)) << ::testing::PrintToString(wide.surface.at(1, 5));
    EXPECT_TRUE(similar(wide.surface.at(18, 5), Rgb{0, 0, 255}, 40))
        << ::testing::PrintToString(wide.surface.at(18, 5));
    EXPECT_EQ(wide.surface.at(25, 5), kBackground);
}

TEST_F(CanvasTest, EllipseFillsItsInsideAndOutlinesItsEdge) {
    for (const unsigned dpi : kDpis) {
        Drawing filled(dpi);
        // The box spans 10 to 50 by 10 to 40, so the centre is (30, 25) and the half axes are 20
        // and 15. For the corner probe (11, 11) the ellipse equation gives 0.90 + 0.87, above 1,
        // which puts it outside.
        filled.canvas.ellipse(RectF(10, 10, 40, 30), kRed, std::nullopt, 1);
        EXPECT_EQ(filled.at(30, 25), kRed) << dpi;
        EXPECT_EQ(filled.at(13, 25), kRed) << dpi << ": near the left edge, inside";
        EXPECT_EQ(filled.at(11, 11), kBackground) << dpi << ": the corner of the box is outside";
        EXPECT_EQ(filled.at(48.5, 38.5), kBackground) << dpi;
        EXPECT_EQ(filled.at(55, 25), kBackground) << dpi;

        Drawing ring(dpi);
        ring.canvas.ellipse(RectF(10, 10, 40, 30), std::nullopt, kBlue, 3);
        EXPECT_EQ(ring.at(30, 25), kBackground) << dpi << ": no fill";
        // The probe lies half a pixel inside the box. A 3-wide outline covers it whether it is
        // centred on the edge or drawn just within it.
        EXPECT_TRUE(similar(ring.at(30.5, 10.5), kBlue, 40)) << dpi << ": the top of the ring";
        EXPECT_TRUE(similar(ring.at(10.5, 25.5), kBlue, 40)) << dpi << ": the left of the ring";

        Drawing both(dpi);
        // With both colours in one call the outline has to remain visible over the fill at the
        // edge, and the fill must still reach the centre.
        both.canvas.ellipse(RectF(10, 10, 40, 30), kRed, kBlue, 3);
        EXPECT_EQ(both.at(30, 25), kRed) << dpi;
        EXPECT_TRUE(similar(both.at(30.5, 10.5), kBlue, 40)) << dpi;
    }
}

TEST_F(CanvasTest, FillPathFillsTheFigureOnly) {
    // The slanted side runs along x + y = 70: (30, 20) adds up to 50 and is inside, (50, 50) adds
    // up to 100 and is outside.
    const ui::Path triangle = ui::Path().moveTo({10, 10}).lineTo({60, 10}).lineTo({10, 60}).close();
    for (const unsigned dpi : kDpis) {
        Drawing d(dpi);
        d.canvas.fillPath(triangle, kGreen);
        EXPECT_EQ(d.at(15, 15), kGreen) << dpi;
        EXPECT_EQ(d.at(30, 20), kGreen) << dpi;
        EXPECT_EQ(d.at(50, 50), kBackground) << dpi << ": beyond the diagonal";
        EXPECT_EQ(d.at(5, 30), kBackground) << dpi;

        Drawing plate(dpi);
        plate.canvas.fillPath(ui::roundedPath(RectF(10, 10, 60, 30), 10), kRed);
        EXPECT_EQ(plate.at(40, 25), kRed) << dpi;
        EXPECT_EQ(plate.at(11, 25), kRed) << dpi << ": along the straight left edge";
        EXPECT_EQ(plate.at(40, 11), kRed) << dpi << ": along the straight top edge";
        // Each corner's arc is centred 10 in from both sides, so (10.5, 10.5) is about 13.4 away
        // from (20, 20), beyond the radius of 10. A plate with square corners would fail here.
        for (const PointF corner : {PointF{10.5, 10.5}, PointF{69.5, 10.5}, PointF{69.5, 39.5}, PointF{10.5, 39.5}}) {
            EXPECT_EQ(plate.at(corner.x, corner.y), kBackground) << dpi << ": a rounded corner at " << corner.x;
        }
        EXPECT_EQ(plate.at(40, 41), kBackground) << dpi;
    }
}

TEST_F(CanvasTest, FillOpacityBlendsWithWhatIsUnder) {
    Drawing d(96);
    // Over black, white at opacity 128 of 255 comes out as the opacity itself, 128 in each
    // channel, and 64 likewise. The tolerance of 3 leaves room for rounding in the blend.
    d.canvas.fill(RectF(0, 0, 100, 100), Rgb{0, 0, 0});
    d.canvas.fillPath(ui::roundedPath(RectF(10, 10, 40, 40), 4), kWhite, 128);
    EXPECT_TRUE(similar(d.at(30, 30), Rgb{128, 128, 128}, 3)) << ::testing::PrintToString(d.at(30, 30));
    d.canvas.ellipse(RectF(60, 10, 30, 30), kWhite, std::nullopt, 1, 64);
    EXPECT_TRUE(similar(d.at(75, 25), Rgb{64, 64, 64}, 3)) << ::testing::PrintToString(d.at(75, 25));
}

TEST_F(CanvasTest, StrokeFollowsLinesArcsAndCurves) {
    struct Case {
        const char* name;
        ui::Path path;
        std::vector<PointF> on;   // pixels the stroke covers
        std::vector<PointF> off;  // pixels it must leave alone
    };
    // Arc angles begin at the right and grow clockwise on the screen, so 180 plus a sweep of 90
    // runs from (40, 60) to (60, 40), passing 60 - 20 * cos 45 = 45.9 on both axes. Only arcTo
    // draws the connecting line through (35, 60). After close the current point is back at (100,
    // 10), so the next line goes straight down through (100, 40). The curve's top is (120 + 3 * 80
    // + 3 * 80 + 120) / 8 = 90, short of its control points at 80.
    const std::vector<Case> cases = {
        {"a line",
         ui::Path().moveTo({10, 20}).lineTo({60, 20}),
         {{12, 20}, {35, 20}, {58, 20}},
         {{35, 26}, {35, 14}, {66, 20}}},
        {"an arc joined to the point moved to",
         ui::Path().moveTo({10, 60}).arcTo(RectF(40, 40, 40, 40), 180, 90),
         {{20, 60}, {35, 60}, {45.9, 45.9}, {60, 40}},
         {{60, 60}, {75, 75}}},
        {"an arc that starts its own figure",
         ui::Path().moveTo({10, 60}).lineTo({15, 60}).arc(RectF(40, 40, 40, 40), 180, 90),
         {{12, 60}, {45.9, 45.9}},
         {{25, 60}, {35, 60}}},
        {"a line after a closed figure starts at the figure's start",
         ui::Path().moveTo({100, 10}).lineTo({140, 10}).lineTo({140, 50}).close().lineTo({100, 70}),
         {{100, 40}, {100, 60}, {120, 30}},
         {{130, 60}, {110, 30}}},
        {"a cubic curve",
         ui::Path().moveTo({100, 120}).cubicTo({100, 80}, {160, 80}, {160, 120}),
         {{130, 90}, {100.5, 118}, {159.5, 118}},
         {{130, 110}, {130, 84}}},
    };
    for (const unsigned dpi : kDpis) {
        for (const Case& c : cases) {
            Drawing d(dpi);
            // A width of 3 reaches 1.5 to either side, so the points that must stay untouched are
            // placed several pixels away from the path.
            d.canvas.strokePath(c.path, kWhite, 3);
            for (const PointF p : c.on) {
                EXPECT_TRUE(similar(d.at(p.x, p.y), kWhite, 60))
                    << c.name << " at " << dpi << " dpi, on " << p.x << "," << p.y;
            }
            for (const PointF p : c.off) {
                EXPECT_EQ(d.at(p.x, p.y), kBackground) << c.name << " at " << dpi << " dpi, off " << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(CanvasTest, StrokeWidthScalesWithTheDpi) {
    for (const unsigned dpi : kDpis) {
        Drawing d(dpi);
        // If the width were left in device pixels, the stroke at 192 dpi would cover only rows 96
        // to 104, and the probe at y = 47, device row 94, would miss it.
        d.canvas.strokePath(ui::Path().moveTo({10, 50}).lineTo({100, 50}), kWhite, 8);
        // Between y = 46 and 54 in device-independent pixels, at any dpi.
        EXPECT_TRUE(similar(d.at(50, 47), kWhite, 60)) << dpi;
        EXPECT_TRUE(similar(d.at(50, 53), kWhite, 60)) << dpi;
        EXPECT_EQ(d.at(50, 44), kBackground) << dpi;
        EXPECT_EQ(d.at(50, 56), kBackground) << dpi;
    }
}

TEST_F(CanvasTest, GradientBarRunsFromFirstToLastThroughTheMiddle) {
    struct Case {
        const char* name;
        std::optional<Rgb> middle;
        Rgb atCentre;
    };
    // Without a middle colour the centre is the average of the ends: (250 + 10) / 2 = 130 for red
    // and blue, while green stays 10. With one, the centre is that colour itself.
    const std::vector<Case> cases = {
        {"two colours", std::nullopt, Rgb{130, 10, 130}},
        {"three colours", kGreen, kGreen},
    };
    for (const unsigned dpi : kDpis) {
        for (const Case& c : cases) {
            Drawing d(dpi);
            d.canvas.gradientBar(RectF(10, 10, 200, 12), 6, kRed, c.middle, kBlue);
            // Samples along y = 16, halfway down the bar, where the rounded ends reach furthest
            // out and even x = 11 is painted.
            const auto check = [&](double x, Rgb expected, const char* where) {
                EXPECT_TRUE(similar(d.at(x, 16), expected, 24))
                    << c.name << " at " << dpi << " dpi, " << where << ": " << ::testing::PrintToString(d.at(x, 16));
            };
            check(11, kRed, "left end");
            check(209, kBlue, "right end");
            check(110, c.atCentre, "centre");
            // The radius 6 is half the height, so the ends are half circles. This point is about
            // 7.8 from the centre (16, 16) of the left one, hence outside.
            EXPECT_EQ(d.at(10.5, 10.5), kBackground) << c.name << ": the rounded corner";
            EXPECT_EQ(d.at(209.5, 21.5), kBackground) << c.name << ": the rounded corner";
            EXPECT_EQ(d.at(110, 8), kBackground) << c.name;
            EXPECT_EQ(d.at(110, 24), kBackground) << c.name;
        }
    }
}

TEST_F(CanvasTest, GradientBarWithoutRadiusIsSquare) {
    Drawing d(96);
    // The same kind of corner probes as for the rounded bar, now expected to carry the end
    // colours: a radius of 0 must neither cut the corners nor stop the drawing.
    d.canvas.gradientBar(RectF(10, 10, 100, 12), 0, kRed, std::nullopt, kBlue);
    EXPECT_TRUE(similar(d.at(10.5, 10.5), kRed, 24)) << ::testing::PrintToString(d.at(10.5, 10.5));
    EXPECT_TRUE(similar(d.at(109.5, 21.5), kBlue, 24)) << ::testing::PrintToString(d.at(109.5, 21.5));
}

// The ink of one text drawn alone in a rectangle, in device pixels.
struct TextInk {
    RECT bounds;  // of every pixel that is not the background
    int strong;   // pixels close to the text colour
};

// Each text gets a new surface, so the bounds belong to it alone. The surface is larger than every
// box the tests use, so ink leaving a box is recorded and not cut off by the bitmap's edge.
TextInk inkOf(unsigned dpi, const RectF& rect, std::string_view text, ui::TextFormat format) {
    Drawing d(dpi, 480, 160);
    d.canvas.text(rect, text, ui::FontRole::label, kWhite, format);
    TextInk ink{inkBounds(d.surface, kBackground), 0};
    for (int y = 0; y < d.surface.height(); ++y) {
        // Counts pixels with all channels at 165 or more. The bounds also include faint smoothed
        // edges; this count tells real glyph strokes from those.
        for (int x = 0; x < d.surface.width(); ++x) ink.strong += similar(d.surface.at(x, y), kWhite, 90) ? 1 : 0;
    }
    return ink;
}

using H = ui::TextFormat::Horizontal;
using V = ui::TextFormat::Vertical;

TEST_F(CanvasTest, TextDrawsInsideItsRectangleOnly) {
    struct Case {
        const char* name;
        std::string text;
        ui::TextFormat format;
    };
    // The long texts would leave the box if the canvas did not cut, shorten or wrap them. An empty
    // format means centred both ways on one line.
    const std::vector<Case> cases = {
        {"centred", "Lumetra", {}},
        {"left, top", "Lumetra", {H::left, V::top, false, false}},
        {"right", "Lumetra", {H::right, V::center, false, false}},
        {"too long, elided",
         "A rather long line of text that cannot fit in the box",
         {H::left, V::center, false, true}},
        {"too long, clipped", "A rather long line of text that cannot fit in the box", {H::left, V::top, false, false}},
        {"wrapped", "Warm film look with soft highlights and lifted shadows", {H::left, V::top, true, true}},
        {"not a mnemonic", "&Save && close", {}},
        {"non-Latin", "\xD0\xA1\xD1\x82\xD0\xB8\xD0\xBB\xD0\xB8", {}},
    };
    const RectF box(20, 30, 90, 40);
    for (const unsigned dpi : kDpis) {
        const double s = dpi / 96.0;
        for (const Case& c : cases) {
            const TextInk ink = inkOf(dpi, box, c.text, c.format);
            // Needed because the bounds of an empty surface, left at its width and right at 0,
            // would satisfy all four limits below.
            EXPECT_GT(ink.strong, 0) << c.name << " at " << dpi << " dpi: nothing in the text colour";
            ASSERT_GT(ink.bounds.right, ink.bounds.left) << c.name;
            EXPECT_GE(ink.bounds.left, std::lround(box.x * s)) << c.name << " at " << dpi;
            EXPECT_GE(ink.bounds.top, std::lround(box.y * s)) << c.name << " at " << dpi;
            // The right and bottom bounds are one past the last inked pixel, so being equal to the
            // box's edge still means inside.
            EXPECT_LE(ink.bounds.right, std::lround(box.right() * s)) << c.name << " at " << dpi;
            EXPECT_LE(ink.bounds.bottom, std::lround(box.bottom() * s)) << c.name << " at " << dpi;
        }
    }
}

TEST_F(CanvasTest, TextIsPlacedAsItsFormatSays) {
    const RectF box(20, 30, 200, 100);
    const auto centreX = [](const RECT& r) { return (r.left + r.right) / 2.0; };
    const auto centreY = [](const RECT& r) { return (r.top + r.bottom) / 2.0; };
    for (const unsigned dpi : kDpis) {
        const double s = dpi / 96.0;
        const TextInk left = inkOf(dpi, box, "Grade", {H::left, V::top, false, false});
        const TextInk right = inkOf(dpi, box, "Grade", {H::right, V::top, false, false});
        const TextInk centred = inkOf(dpi, box, "Grade", {});
        // Glyphs do not start exactly at the box's edge, so a few pixels are allowed. The top gets
        // more, since a line has room above its letters.
        EXPECT_NEAR(left.bounds.left, box.x * s, 4 * s) << dpi;
        EXPECT_NEAR(left.bounds.top, box.y * s, 8 * s) << dpi << ": from the top";
        EXPECT_NEAR(right.bounds.right, box.right() * s, 4 * s) << dpi;
        EXPECT_NEAR(centreX(centred.bounds), box.center().x * s, 4 * s) << dpi;
        EXPECT_NEAR(centreY(centred.bounds), box.center().y * s, 4 * s) << dpi;

        // A wrapped block is centred as a whole, and is taller than one line.
        const std::string words = "Warm film look with soft highlights";
        // The same words in a box wide enough for one line give the height to compare with. Both
        // boxes share the vertical span 30 to 130 of the box above, so its centre, y = 80, applies
        // to the block as well.
        const TextInk line = inkOf(dpi, RectF(20, 30, 400, 100), words, {H::center, V::center, false, false});
        const TextInk block = inkOf(dpi, RectF(20, 30, 90, 100), words, {H::center, V::center, true, false});
        EXPECT_GT(block.bounds.bottom - block.bounds.top, 2 * (line.bounds.bottom - line.bounds.top)) << dpi;
        EXPECT_NEAR(centreY(block.bounds), box.center().y * s, 6 * s) << dpi;
    }
}

TEST_F(CanvasTest, AmpersandsAreShownNotTakenAsMnemonics) {
    // As mnemonics, eight ampersands would show as four.
    const std::string ampersands = "&&&&&&&&";
    for (const unsigned dpi : kDpis) {
        Drawing measure(dpi);
        // textWidth answers in device-independent pixels, while ink is measured in device pixels,
        // hence the conversion.
        const double width = measure.canvas.textWidth(ampersands, ui::FontRole::label) * dpi / 96.0;
        const TextInk ink = inkOf(dpi, RectF(20, 30, 300, 40), ampersands, {H::left, V::center, false, false});
        // Half of the ampersands would cover about half the width, well below 0.8. The full width
        // is not demanded because ink is a little narrower than the space the characters take up.
        EXPECT_GT(ink.bounds.right - ink.bounds.left, 0.8 * width) << dpi;
    }
}

TEST_F(CanvasTest, TextWidthIsInDeviceIndependentPixels) {
    struct Case {
        ui::FontRole role;
        double tolerance;  // between the widths at 96 and 192 dpi, in device-independent pixels
    };
    // 12 and 9 points are exactly twice the pixels at twice the dpi (16 and 32, 12 and 24);
    // 10 points are 13 pixels at 96 dpi but 27 at 192, so the label font is relatively wider.
    const std::vector<Case> cases = {
        {ui::FontRole::heading, 1},
        {ui::FontRole::small, 1},
        {ui::FontRole::number, 1},
        {ui::FontRole::label, 10},
    };
    Drawing at96(96);
    Drawing at192(192);
    for (const Case& c : cases) {
        const int role = static_cast<int>(c.role);
        const double shortWidth = at96.canvas.textWidth("Grade", c.role);
        const double longWidth = at96.canvas.textWidth("Grade the picture", c.role);
        EXPECT_GT(shortWidth, 10) << role;
        EXPECT_GT(longWidth, shortWidth + 20) << role;
        // The two results are compared without conversion. The checks above put the long text over
        // 30 wide, so a width returned in device pixels would be off by more than 30, beyond even
        // the label's tolerance.
        EXPECT_NEAR(at192.canvas.textWidth("Grade the picture", c.role), longWidth, c.tolerance) << role;
    }
}

TEST_F(CanvasTest, FocusRectIsADottedDevicePixelOutline) {
    for (const unsigned dpi : kDpis) {
        const int s = static_cast<int>(dpi / 96);
        Drawing d(dpi, 60, 40);
        d.canvas.focusRect(RectF(10, 10, 40, 20), kWhite);
        // Right and bottom are the last pixels inside the box, not one past it: columns 10 to 49
        // at 96 dpi, 20 to 99 at 192.
        const int left = 10 * s, top = 10 * s, right = 50 * s - 1, bottom = 30 * s - 1;
        int lit = 0, dark = 0;
        // The conditional picks which counter to raise. The top edge has 40 pixels at 96 dpi, so
        // alternating dots give about 20 of each; a difference of 2 is allowed.
        for (int x = left; x <= right; ++x) (d.surface.at(x, top) == kWhite ? lit : dark) += 1;
        EXPECT_GT(lit, 5) << dpi;
        EXPECT_GT(dark, 5) << dpi << ": dotted, not solid";
        EXPECT_LE(std::abs(lit - dark), 2) << dpi << ": every other pixel";
        int sideLit = 0;
        for (int y = top; y <= bottom; ++y) {
            sideLit += d.surface.at(left, y) == kWhite ? 1 : 0;
            sideLit += d.surface.at(right, y) == kWhite ? 1 : 0;
        }
        EXPECT_GT(sideLit, 4) << dpi << ": both sides";
        // Leaves out the first and last columns, where the dots of the sides lie.
        for (int x = left + 1; x < right; ++x) {
            EXPECT_EQ(d.surface.at(x, top + 1), kBackground) << dpi << ": one device pixel thick at " << x;
            EXPECT_EQ(d.surface.at(x, (top + bottom) / 2), kBackground) << dpi << ": not filled";
        }
        const RECT ink = inkBounds(d.surface, kBackground);
        EXPECT_GE(ink.left, left);
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.right, right + 1);
        EXPECT_LE(ink.bottom, bottom + 1);
    }
}

}  // namespace
}  // namespace lumetra::win32shell
