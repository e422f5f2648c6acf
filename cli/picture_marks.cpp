#include "cli/picture_marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::cli {

namespace {

// Coverage of a pixel whose centre lies `distance` from an edge, inside when negative: a
// one-pixel ramp, which reads as an antialiased edge.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

double segmentDistance(MarkPoint p, MarkPoint a, MarkPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

MarkColour hueColour(int hueDegrees) {
    const int h = ((hueDegrees % 360) + 360) % 360;
    const double f = (h % 60) / 60.0;
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(255.0 * v)); };
    switch (h / 60) {
        case 0: return {255, byte(f), 0};
        case 1: return {byte(1 - f), 255, 0};
        case 2: return {0, 255, byte(f)};
        case 3: return {0, byte(1 - f), 255};
        case 4: return {byte(f), 0, 255};
        default: return {255, 0, byte(1 - f)};
    }
}

template <typename Cover>
void PictureMarks::paint(double left, double top, double right, double bottom, MarkColour colour, Cover&& cover) {
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(picture_.width() - 1, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(picture_.height() - 1, static_cast<int>(std::ceil(bottom)));
    const std::uint8_t rgb[3] = {colour.r, colour.g, colour.b};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double a = cover(MarkPoint{x + 0.5, y + 0.5});
            if (a <= 0) continue;
            std::uint8_t* p = picture_.at(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(p[c] + a * (rgb[c] - p[c])));
        }
    }
}

void PictureMarks::dot(MarkPoint centre, double radius, MarkColour colour) {
    paint(centre.x - radius - 1, centre.y - radius - 1, centre.x + radius + 1, centre.y + radius + 1, colour,
          [&](MarkPoint p) { return coverage(std::hypot(p.x - centre.x, p.y - centre.y) - radius); });
}

void PictureMarks::ring(MarkPoint centre, double radius, double width, MarkColour colour) {
    const double outer = radius + width / 2 + 1;
    paint(centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer, colour, [&](MarkPoint p) {
        return coverage(std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) - width / 2);
    });
}

void PictureMarks::polyline(std::span<const MarkPoint> points, double width, bool closed, MarkColour colour) {
    if (points.empty()) return;
    double left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const MarkPoint p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const double margin = width / 2 + 1;
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    // The whole line at once, by its nearest segment: joins are not painted twice.
    paint(left - margin, top - margin, right + margin, bottom + margin, colour, [&](MarkPoint p) {
        double nearest = std::hypot(p.x - points[0].x, p.y - points[0].y);
        for (std::size_t i = 0; i < segments; ++i) {
            nearest = std::min(nearest, segmentDistance(p, points[i], points[(i + 1) % points.size()]));
        }
        return coverage(nearest - width / 2);
    });
}

void PictureMarks::rectangle(MarkPoint topLeft, MarkPoint bottomRight, double width, MarkColour colour) {
    const MarkPoint corners[4] = {topLeft, {bottomRight.x, topLeft.y}, bottomRight, {topLeft.x, bottomRight.y}};
    polyline(corners, width, true, colour);
}

}  // namespace lumetra::cli
