/*
 * Records drawing steps in call order, without computing or checking geometry; each call returns
 * the same path so that calls can be chained.
 */
#include "app/ui/canvas.h"

namespace lumetra::ui {

Path& Path::moveTo(PointF to) {
    elements_.emplace_back(MoveTo{to});
    return *this;
}

Path& Path::lineTo(PointF to) {
    elements_.emplace_back(LineTo{to});
    return *this;
}

Path& Path::arcTo(const RectF& ellipse, double start, double sweep) {
    // The false marks an arc joined to the figure so far; arc below stores true.
    elements_.emplace_back(ArcTo{ellipse, start, sweep, false});
    return *this;
}

Path& Path::arc(const RectF& ellipse, double start, double sweep) {
    elements_.emplace_back(ArcTo{ellipse, start, sweep, true});
    return *this;
}

Path& Path::cubicTo(PointF control1, PointF control2, PointF to) {
    elements_.emplace_back(CubicTo{control1, control2, to});
    return *this;
}

Path& Path::close() {
    elements_.emplace_back(Close{});
    return *this;
}

}  // namespace lumetra::ui
