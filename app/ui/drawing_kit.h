#pragma once
// The small drawing kit behind the window's flat dark look: anti-aliased rounded plates,
// circles, the water drop and eight line icons, drawn on any canvas. Nothing is kept
// between calls.

#include <optional>
#include <string>

#include "app/ui/canvas.h"

namespace lumetra::ui {

// What a push button painted by the window is at this moment, as its toolkit knows it.
struct ButtonState {
    double width = 0;
    double height = 0;
    std::string text;
    bool enabled = true;
    bool pressed = false;
    bool focused = false;  // has the focus and shows it (the focus came from the keyboard)

    // The plate: the button's rectangle with its right and bottom edge moved in by one, so
    // that two neighbours never touch.
    RectF plate() const { return RectF(0, 0, width - 1, height - 1); }
};

enum class Icon { exposure, contrast, close, reset, save, apply, chevron, detail };

// The outline of a rectangle with rounded corners of diameter min(2 * radius, width,
// height); empty when that diameter is not positive.
Path roundedPath(const RectF& rect, double radius);

// A rounded rectangle: nothing for an empty rectangle; a one-pixel border only when a
// border colour is given.
void rounded(Canvas& canvas, const RectF& rect, double radius, std::optional<Rgb> fill, std::optional<Rgb> border);
// An ellipse inscribed in the rectangle; fill and outline each only when given.
void circle(Canvas& canvas, const RectF& rect, std::optional<Rgb> fill, std::optional<Rgb> border, double penWidth);
// The outline of a water drop (the Saturation tool's glyph).
void drop(Canvas& canvas, const RectF& rect, Rgb color, double penWidth);
void icon(Canvas& canvas, const RectF& rect, Icon which, Rgb color);

}  // namespace lumetra::ui
