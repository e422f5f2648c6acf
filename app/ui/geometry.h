#pragma once
// Rectangles and points in device-independent pixels (96 per inch): whole ones for placing
// controls, fractional ones for drawing. A shell scales both to its screen.

#include <algorithm>
#include <cstdint>

namespace lumetra::ui {

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t right() const { return x + width; }    // exclusive
    std::int32_t bottom() const { return y + height; }  // exclusive
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

struct PointF {
    double x = 0;
    double y = 0;
    bool operator==(const PointF&) const = default;
};

struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    RectF() = default;
    RectF(double x_, double y_, double width_, double height_) : x(x_), y(y_), width(width_), height(height_) {}
    explicit RectF(const Rect& r) : x(r.x), y(r.y), width(r.width), height(r.height) {}

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    PointF center() const { return {x + width / 2, y + height / 2}; }
    bool empty() const { return width <= 0 || height <= 0; }
    // Each edge moved by its own amount, right and bottom measured inwards as negative.
    RectF adjusted(double left, double top, double rightEdge, double bottomEdge) const {
        return {x + left, y + top, width - left + rightEdge, height - top + bottomEdge};
    }
    // The point at fractions (fx, fy) of the rectangle: (0, 0) its top left, (1, 1) its bottom right.
    PointF at(double fx, double fy) const { return {x + fx * width, y + fy * height}; }
    bool operator==(const RectF&) const = default;
};

}  // namespace lumetra::ui
