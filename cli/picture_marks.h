#pragma once
// Marks drawn onto a photo in plain code, the same pixels on every system: round dots and
// lines of a given width with soft (antialiased) edges, in one colour at a time.

#include <cstdint>
#include <span>

#include "engine/image/image8.h"

namespace lumetra::cli {

struct MarkColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A colour of full saturation and value at `hueDegrees`.
MarkColour hueColour(int hueDegrees);

struct MarkPoint {
    double x = 0, y = 0;  // picture pixels, a pixel's centre at +0.5
};

class PictureMarks {
public:
    explicit PictureMarks(plab::pipeline::Image8& picture) : picture_(picture) {}

    // A filled disc.
    void dot(MarkPoint centre, double radius, MarkColour colour);
    // A ring: the circle's line, `width` wide.
    void ring(MarkPoint centre, double radius, double width, MarkColour colour);
    // Straight lines from point to point, `width` wide with round ends; closed joins the
    // last point to the first.
    void polyline(std::span<const MarkPoint> points, double width, bool closed, MarkColour colour);
    // An axis-aligned rectangle's outline.
    void rectangle(MarkPoint topLeft, MarkPoint bottomRight, double width, MarkColour colour);

private:
    // Blends `colour` into every pixel of the box by the coverage `cover(x, y)` gives
    // (0 to 1, for the pixel's centre).
    template <typename Cover>
    void paint(double left, double top, double right, double bottom, MarkColour colour, Cover&& cover);

    plab::pipeline::Image8& picture_;
};

}  // namespace lumetra::cli
