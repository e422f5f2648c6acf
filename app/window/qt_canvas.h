#pragma once
// The drawing interface on QPainter, and the small conversions between the window's logic
// and Qt: UTF-8 texts, colours and the four fonts.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <string_view>

#include "app/ui/canvas.h"

namespace lumetra::qtshell {

inline QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline QColor toColor(ui::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// "Segoe UI" and "Consolas" are asked for; the system's sans-serif and monospace faces
// stand in where they are missing, at the same point sizes.
const QFont& qtFont(ui::FontRole role);

class QtCanvas : public ui::Canvas {
public:
    explicit QtCanvas(QPainter& painter) : painter_(painter) {}

    void fill(const ui::RectF& rect, ui::Rgb color) override;
    void fillPath(const ui::Path& path, ui::Rgb color, std::uint8_t opacity) override;
    void strokePath(const ui::Path& path, ui::Rgb color, double width) override;
    void ellipse(const ui::RectF& rect, std::optional<ui::Rgb> fill, std::optional<ui::Rgb> outline, double width,
                 std::uint8_t fillOpacity) override;
    void gradientBar(const ui::RectF& rect, double radius, ui::Rgb first, std::optional<ui::Rgb> middle,
                     ui::Rgb last) override;
    void text(const ui::RectF& rect, std::string_view text, ui::FontRole font, ui::Rgb color,
              ui::TextFormat format) override;
    double textWidth(std::string_view text, ui::FontRole font) override;
    void picture(const ui::Rect& target, const std::uint8_t* bgrx, std::int32_t width, std::int32_t height) override;
    void focusRect(const ui::RectF& rect, ui::Rgb color) override;

private:
    QPainter& painter_;
};

}  // namespace lumetra::qtshell
