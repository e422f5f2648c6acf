#include "app/window/drawing_kit.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>

namespace lumetra::ui {

QColor toColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

namespace {

QPen linePen(Rgb color, qreal width) {
    QPen pen(toColor(color), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath roundedPath(const QRectF& r, qreal radius) {
    QPainterPath path;
    const qreal d = std::min({2 * radius, r.width(), r.height()});
    if (d <= 0) return path;
    path.arcMoveTo(r.x(), r.y(), d, d, 180);
    path.arcTo(r.x(), r.y(), d, d, 180, -90);
    path.arcTo(r.right() - d, r.y(), d, d, 90, -90);
    path.arcTo(r.right() - d, r.bottom() - d, d, d, 0, -90);
    path.arcTo(r.x(), r.bottom() - d, d, d, 270, -90);
    path.closeSubpath();
    return path;
}

QPointF at(const QRectF& r, qreal fx, qreal fy) { return {r.x() + fx * r.width(), r.y() + fy * r.height()}; }

QFont font(const QString& family, QFont::StyleHint hint, int points, int weight) {
    QFont f(family, points, weight);
    f.setStyleHint(hint);
    // The face asked for may be missing: let the system's face of the same kind stand in.
    if (!QFontDatabase::hasFamily(family)) {
        f.setFamily(QFontDatabase::systemFont(hint == QFont::Monospace ? QFontDatabase::FixedFont
                                                                       : QFontDatabase::GeneralFont)
                        .family());
    }
    return f;
}

}  // namespace

void rounded(QPainter& painter, const QRectF& rect, qreal radius, std::optional<Rgb> fill, std::optional<Rgb> border) {
    if (rect.isEmpty()) return;
    const QPainterPath path = roundedPath(rect, radius);
    if (path.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill) painter.fillPath(path, toColor(*fill));
    if (border) painter.strokePath(path, QPen(toColor(*border), 1));
    painter.restore();
}

void circle(QPainter& painter, const QRectF& rect, std::optional<Rgb> fill, std::optional<Rgb> border, qreal penWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border ? QPen(toColor(*border), penWidth) : Qt::NoPen);
    painter.setBrush(fill ? QBrush(toColor(*fill)) : Qt::NoBrush);
    painter.drawEllipse(rect);
    painter.restore();
}

void drop(QPainter& painter, const QRectF& r, Rgb color, qreal penWidth) {
    QPainterPath path(at(r, 0.5, 0));
    path.cubicTo(at(r, 0.37, 0.22), at(r, 0, 0.38), at(r, 0, 0.66));
    path.cubicTo(at(r, 0, 1), at(r, 1, 1), at(r, 1, 0.66));
    path.cubicTo(at(r, 1, 0.38), at(r, 0.63, 0.22), at(r, 0.5, 0));
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, linePen(color, penWidth));
    painter.restore();
}

void icon(QPainter& painter, const QRectF& r, Icon which, Rgb color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen = linePen(color, std::max<qreal>(1, r.width() / 11));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { painter.drawLine(at(r, x1, y1), at(r, x2, y2)); };
    const auto polyline = [&](std::initializer_list<QPointF> fractions, bool closed) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& f : fractions) {
            if (first) path.moveTo(at(r, f.x(), f.y()));
            else path.lineTo(at(r, f.x(), f.y()));
            first = false;
        }
        if (closed) path.closeSubpath();
        painter.drawPath(path);
    };
    switch (which) {
        case Icon::exposure:
            line(0.13, 0.31, 0.87, 0.31);
            line(0.5, 0.04, 0.5, 0.57);
            line(0.13, 0.83, 0.87, 0.83);
            break;
        case Icon::contrast: {
            QPainterPath half;
            half.moveTo(r.center());
            half.arcTo(r, 90, 180);  // the left half, counter-clockwise in Qt's angles
            half.closeSubpath();
            painter.fillPath(half, toColor(color));
            painter.drawEllipse(r);
            break;
        }
        case Icon::close:
            line(0.2, 0.2, 0.8, 0.8);
            line(0.8, 0.2, 0.2, 0.8);
            break;
        case Icon::reset:
            // An arc from 222 degrees sweeping 300 degrees the other way round, in Qt's
            // counter-clockwise angles.
            painter.drawArc(r, -222 * 16, 300 * 16);
            line(0.03, 0.44, 0.03, 0.14);
            line(0.03, 0.44, 0.31, 0.44);
            break;
        case Icon::save:
            painter.drawEllipse(QRectF(r.x(), r.y(), 0.76 * r.width(), r.height()));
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
    painter.restore();
}

const Fonts& fonts() {
    static const Fonts kFonts = [] {
        Fonts f;
        f.label = font("Segoe UI", QFont::SansSerif, 10, QFont::Normal);
        f.heading = font("Segoe UI", QFont::SansSerif, 12, QFont::DemiBold);
        f.small = font("Segoe UI", QFont::SansSerif, 9, QFont::Normal);
        f.number = font("Consolas", QFont::Monospace, 9, QFont::Normal);
        return f;
    }();
    return kFonts;
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Rgb color, int flags,
              bool elide) {
    painter.save();
    painter.setFont(font);
    painter.setPen(toColor(color));
    QString shown = text;
    if (elide && !(flags & Qt::TextWordWrap)) {
        shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    }
    painter.drawText(rect, flags, shown);
    painter.restore();
}

}  // namespace lumetra::ui
