#pragma once
// The drawing interface every painter of the window draws through: a dozen calls that a
// toolkit answers with its own painter (QPainter, GDI and GDI+). Coordinates are
// device-independent pixels of the surface being painted; the canvas scales them to the
// screen. Everything but plain fills, text and pictures is anti-aliased.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ui/geometry.h"
#include "app/ui/palette.h"

namespace lumetra::ui {

// The four fonts of the interface: "Segoe UI" 10 pt, 12 pt semibold and 9 pt, and
// "Consolas" 9 pt (a toolkit stands in the system's faces of the same kind where missing).
enum class FontRole { label, heading, small, number };

struct TextFormat {
    enum class Horizontal { left, center, right };
    enum class Vertical { top, center };
    Horizontal horizontal = Horizontal::center;
    Vertical vertical = Vertical::center;
    bool wrap = false;   // break lines at word boundaries
    bool elide = false;  // a single line that does not fit ends in an ellipsis
};

// A figure of lines, arcs and curves. Angles are degrees, clockwise from the positive x axis
// (y grows downwards), as GDI+ counts them; an arc runs over the ellipse inscribed in its
// rectangle.
class Path {
public:
    struct MoveTo {
        PointF to;
    };
    struct LineTo {
        PointF to;
    };
    struct ArcTo {
        RectF ellipse;
        double start;
        double sweep;
        bool startsFigure;  // the arc opens a new figure instead of joining the last point
    };
    struct CubicTo {
        PointF control1, control2, to;
    };
    struct Close {};
    using Element = std::variant<MoveTo, LineTo, ArcTo, CubicTo, Close>;

    Path& moveTo(PointF to);
    Path& lineTo(PointF to);
    // An arc joined to the current point by a straight line.
    Path& arcTo(const RectF& ellipse, double start, double sweep);
    // An arc that begins a figure of its own.
    Path& arc(const RectF& ellipse, double start, double sweep);
    Path& cubicTo(PointF control1, PointF control2, PointF to);
    Path& close();

    bool empty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }

private:
    std::vector<Element> elements_;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // A plain rectangle, not anti-aliased.
    virtual void fill(const RectF& rect, Rgb color) = 0;
    // The inside of a path; opacity 0..255.
    virtual void fillPath(const Path& path, Rgb color, std::uint8_t opacity = 255) = 0;
    // The outline of a path with round caps and joins.
    virtual void strokePath(const Path& path, Rgb color, double width) = 0;
    // An ellipse inscribed in the rectangle: its inside and its outline, each only when given.
    virtual void ellipse(const RectF& rect, std::optional<Rgb> fill, std::optional<Rgb> outline, double width,
                         std::uint8_t fillOpacity = 255) = 0;
    // A rounded bar filled with a horizontal gradient from `first` to `last`, through
    // `middle` at its centre when given.
    virtual void gradientBar(const RectF& rect, double radius, Rgb first, std::optional<Rgb> middle, Rgb last) = 0;
    // UTF-8 text on a transparent background, shown literally (no mnemonics).
    virtual void text(const RectF& rect, std::string_view text, FontRole font, Rgb color, TextFormat format) = 0;
    virtual double textWidth(std::string_view text, FontRole font) = 0;
    // A picture of B, G, R, unused bytes per pixel (rows without padding) scaled into the
    // target, smoothly when its size differs; the target is whole pixels.
    virtual void picture(const Rect& target, const std::uint8_t* bgrx, std::int32_t width, std::int32_t height) = 0;
    // A dotted rectangle outline, the keyboard focus cue.
    virtual void focusRect(const RectF& rect, Rgb color) = 0;
};

}  // namespace lumetra::ui
