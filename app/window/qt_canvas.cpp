#include "app/window/qt_canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <array>
#include <type_traits>

namespace lumetra::qtshell {

namespace {

QRectF qrect(const ui::RectF& r) { return QRectF(r.x, r.y, r.width, r.height); }
QPointF qpoint(const ui::PointF& p) { return QPointF(p.x, p.y); }

// The path's angles count clockwise on screen, Qt's counter-clockwise: both flip sign.
QPainterPath qpath(const ui::Path& path) {
    QPainterPath q;
    for (const ui::Path::Element& element : path.elements()) {
        std::visit(
            [&q](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, ui::Path::MoveTo>) {
                    q.moveTo(qpoint(e.to));
                } else if constexpr (std::is_same_v<E, ui::Path::LineTo>) {
                    q.lineTo(qpoint(e.to));
                } else if constexpr (std::is_same_v<E, ui::Path::ArcTo>) {
                    if (e.startsFigure) q.arcMoveTo(qrect(e.ellipse), -e.start);
                    q.arcTo(qrect(e.ellipse), -e.start, -e.sweep);
                } else if constexpr (std::is_same_v<E, ui::Path::CubicTo>) {
                    q.cubicTo(qpoint(e.control1), qpoint(e.control2), qpoint(e.to));
                } else {
                    q.closeSubpath();
                }
            },
            element);
    }
    return q;
}

QFont makeFont(const QString& family, QFont::StyleHint hint, int points, int weight) {
    QFont f(family, points, weight);
    f.setStyleHint(hint);
    if (!QFontDatabase::hasFamily(family)) {
        f.setFamily(QFontDatabase::systemFont(hint == QFont::Monospace ? QFontDatabase::FixedFont
                                                                       : QFontDatabase::GeneralFont)
                        .family());
    }
    return f;
}

int alignment(ui::TextFormat format) {
    using H = ui::TextFormat::Horizontal;
    int flags = format.horizontal == H::left ? Qt::AlignLeft : format.horizontal == H::right ? Qt::AlignRight
                                                                                            : Qt::AlignHCenter;
    flags |= format.vertical == ui::TextFormat::Vertical::top ? Qt::AlignTop : Qt::AlignVCenter;
    if (format.wrap) flags |= Qt::TextWordWrap;
    return flags;
}

}  // namespace

const QFont& qtFont(ui::FontRole role) {
    static const std::array<QFont, 4> kFonts = {
        makeFont("Segoe UI", QFont::SansSerif, 10, QFont::Normal),
        makeFont("Segoe UI", QFont::SansSerif, 12, QFont::DemiBold),
        makeFont("Segoe UI", QFont::SansSerif, 9, QFont::Normal),
        makeFont("Consolas", QFont::Monospace, 9, QFont::Normal),
    };
    return kFonts[static_cast<std::size_t>(role)];
}

void QtCanvas::fill(const ui::RectF& rect, ui::Rgb color) { painter_.fillRect(qrect(rect), toColor(color)); }

void QtCanvas::fillPath(const ui::Path& path, ui::Rgb color, std::uint8_t opacity) {
    QColor c = toColor(color);
    c.setAlpha(opacity);
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.fillPath(qpath(path), c);
    painter_.restore();
}

void QtCanvas::strokePath(const ui::Path& path, ui::Rgb color, double width) {
    QPen pen(toColor(color), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.strokePath(qpath(path), pen);
    painter_.restore();
}

void QtCanvas::ellipse(const ui::RectF& rect, std::optional<ui::Rgb> fill, std::optional<ui::Rgb> outline,
                       double width, std::uint8_t fillOpacity) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(outline ? QPen(toColor(*outline), width) : QPen(Qt::NoPen));
    QColor brush = fill ? toColor(*fill) : QColor();
    brush.setAlpha(fillOpacity);
    painter_.setBrush(fill ? QBrush(brush) : QBrush(Qt::NoBrush));
    painter_.drawEllipse(qrect(rect));
    painter_.restore();
}

void QtCanvas::gradientBar(const ui::RectF& rect, double radius, ui::Rgb first, std::optional<ui::Rgb> middle,
                           ui::Rgb last) {
    const QRectF r = qrect(rect);
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, toColor(first));
    if (middle) gradient.setColorAt(0.5, toColor(*middle));
    gradient.setColorAt(1, toColor(last));
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(gradient);
    painter_.drawRoundedRect(r, radius, radius);
    painter_.restore();
}

void QtCanvas::text(const ui::RectF& rect, std::string_view text, ui::FontRole role, ui::Rgb color,
                    ui::TextFormat format) {
    const QFont& f = qtFont(role);
    QString shown = qs(text);
    if (format.elide && !format.wrap) shown = QFontMetricsF(f).elidedText(shown, Qt::ElideRight, rect.width);
    painter_.save();
    painter_.setFont(f);
    painter_.setPen(toColor(color));
    painter_.drawText(qrect(rect), alignment(format), shown);
    painter_.restore();
}

double QtCanvas::textWidth(std::string_view text, ui::FontRole role) {
    return QFontMetricsF(qtFont(role)).horizontalAdvance(qs(text));
}

void QtCanvas::picture(const ui::Rect& target, const std::uint8_t* bgrx, std::int32_t width, std::int32_t height) {
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, target.width != width || target.height != height);
    // The pixels are shown in place: RGB32 reads B, G, R and ignores the fourth byte.
    painter_.drawImage(QRect(target.x, target.y, target.width, target.height),
                       QImage(bgrx, width, height, width * 4, QImage::Format_RGB32));
    painter_.restore();
}

void QtCanvas::focusRect(const ui::RectF& rect, ui::Rgb color) {
    painter_.save();
    painter_.setPen(QPen(toColor(color), 1, Qt::DotLine));
    painter_.drawRect(qrect(rect));
    painter_.restore();
}

}  // namespace lumetra::qtshell
