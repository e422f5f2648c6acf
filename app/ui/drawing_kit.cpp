#include "app/ui/drawing_kit.h"

#include <algorithm>
#include <initializer_list>

namespace lumetra::ui {

Path roundedPath(const RectF& r, double radius) {
    Path path;
    const double d = std::min({2 * radius, r.width, r.height});
    if (d <= 0) return path;
    path.arc(RectF(r.x, r.y, d, d), 180, 90);
    path.arcTo(RectF(r.right() - d, r.y, d, d), 270, 90);
    path.arcTo(RectF(r.right() - d, r.bottom() - d, d, d), 0, 90);
    path.arcTo(RectF(r.x, r.bottom() - d, d, d), 90, 90);
    path.close();
    return path;
}

void rounded(Canvas& canvas, const RectF& rect, double radius, std::optional<Rgb> fill, std::optional<Rgb> border) {
    if (rect.empty()) return;
    const Path path = roundedPath(rect, radius);
    if (path.empty()) return;
    if (fill) canvas.fillPath(path, *fill);
    if (border) canvas.strokePath(path, *border, 1);
}

void circle(Canvas& canvas, const RectF& rect, std::optional<Rgb> fill, std::optional<Rgb> border, double penWidth) {
    canvas.ellipse(rect, fill, border, penWidth);
}

void drop(Canvas& canvas, const RectF& r, Rgb color, double penWidth) {
    Path path;
    path.moveTo(r.at(0.5, 0));
    path.cubicTo(r.at(0.37, 0.22), r.at(0, 0.38), r.at(0, 0.66));
    path.cubicTo(r.at(0, 1), r.at(1, 1), r.at(1, 0.66));
    path.cubicTo(r.at(1, 0.38), r.at(0.63, 0.22), r.at(0.5, 0));
    path.close();
    canvas.strokePath(path, color, penWidth);
}

void icon(Canvas& canvas, const RectF& r, Icon which, Rgb color) {
    const double pen = std::max(1.0, r.width / 11);
    const auto line = [&](double x1, double y1, double x2, double y2) {
        canvas.strokePath(Path().moveTo(r.at(x1, y1)).lineTo(r.at(x2, y2)), color, pen);
    };
    const auto polyline = [&](std::initializer_list<PointF> fractions, bool closed) {
        Path path;
        bool first = true;
        for (const PointF& f : fractions) {
            if (first) {
                path.moveTo(r.at(f.x, f.y));
            } else {
                path.lineTo(r.at(f.x, f.y));
            }
            first = false;
        }
        if (closed) path.close();
        canvas.strokePath(path, color, pen);
    };
    switch (which) {
        case Icon::exposure:
            line(0.13, 0.31, 0.87, 0.31);
            line(0.5, 0.04, 0.5, 0.57);
            line(0.13, 0.83, 0.87, 0.83);
            break;
        case Icon::contrast:
            // The left half filled, then the whole outline.
            canvas.fillPath(Path().moveTo(r.center()).arcTo(r, 90, 180).close(), color);
            canvas.ellipse(r, std::nullopt, color, pen);
            break;
        case Icon::close:
            line(0.2, 0.2, 0.8, 0.8);
            line(0.8, 0.2, 0.2, 0.8);
            break;
        case Icon::reset:
            canvas.strokePath(Path().arc(r, 222, -300), color, pen);
            line(0.03, 0.44, 0.03, 0.14);
            line(0.03, 0.44, 0.31, 0.44);
            break;
        case Icon::save:
            canvas.ellipse(RectF(r.x, r.y, 0.76 * r.width, r.height), std::nullopt, color, pen);
            polyline({{0.16, 0.52}, {0.33, 0.67}, {0.57, 0.36}}, false);
            line(0.8, 0.72, 1, 0.72);
            line(0.9, 0.61, 0.9, 0.83);
            break;
        case Icon::apply:
            polyline({{0.1, 0.53}, {0.38, 0.79}, {0.9, 0.22}}, false);
            break;
        case Icon::chevron:
            polyline({{0.12, 0.37}, {0.5, 0.69}, {0.88, 0.37}}, false);
            break;
        case Icon::detail:
            polyline({{0.08, 0.88}, {0.5, 0.14}, {0.92, 0.88}}, true);
            break;
    }
}

}  // namespace lumetra::ui
