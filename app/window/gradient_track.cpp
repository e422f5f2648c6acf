#include "app/window/gradient_track.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "app/window/drawing_kit.h"

namespace lumetra::ui {

namespace {

// MulDiv: a * b / c rounded to the nearest, as the trackbar arithmetic expects.
int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long rounded = (product >= 0) == (c >= 0) ? product + (product >= 0 ? half : -half)
                                                         : product - (product >= 0 ? half : -half);
    return static_cast<int>(rounded / c);
}

// The radius around a first click within which a second one counts as a double-click.
constexpr int kDoubleClickReach = 2;

}  // namespace

GradientTrack::GradientTrack(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientTrack::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = std::clamp(value_, minimum_, maximum_);
    update();
}

void GradientTrack::setAppearance(const TrackAppearance& appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    update();
}

void GradientTrack::setValue(int value) {
    const int clamped = std::clamp(value, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    update();
}

int GradientTrack::positionAt(int x, int width, int minimum, int maximum) {
    int usable = width - kThumb;
    if (usable < 2) usable = 1;
    const int offset = std::clamp(x - kThumb / 2, 0, usable);
    return minimum + mulDiv(offset, maximum - minimum, usable);
}

void GradientTrack::change(int value) {
    const int clamped = std::clamp(value, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    update();
    Q_EMIT moved(value_);
}

void GradientTrack::dragTo(int x) { change(positionAt(x, width(), minimum_, maximum_)); }

bool GradientTrack::nearLastClick(const QPoint& point) const {
    return std::abs(point.x() - lastClickAt_.x()) <= kDoubleClickReach &&
           std::abs(point.y() - lastClickAt_.y()) <= kDoubleClickReach;
}

void GradientTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toColor(appearance_.background));
    const int w = width(), h = height();
    if (w <= kThumb) return;

    const QRectF track(0, h / 2 - kTrack / 2, w, kTrack);
    if (isEnabled()) {
        QLinearGradient gradient(track.topLeft(), track.topRight());
        gradient.setColorAt(0, toColor(appearance_.first));
        if (appearance_.third) {
            gradient.setColorAt(0.5, toColor(appearance_.second));
            gradient.setColorAt(1, toColor(*appearance_.third));
        } else {
            gradient.setColorAt(1, toColor(appearance_.second));
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(track, kTrack / 2.0, kTrack / 2.0);
        painter.restore();
    } else {
        rounded(painter, track, kTrack / 2.0, colors::plate, std::nullopt);
    }

    int range = maximum_ - minimum_;
    if (range < 2) range = 1;
    const int x = mulDiv(value_ - minimum_, w - kThumb, range);
    const QRectF thumb(x, h / 2 - kThumb / 2, kThumb, kThumb);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawEllipse(thumb.translated(0, 1));
    painter.restore();
    circle(painter, thumb, isEnabled() ? Rgb{249, 249, 252} : colors::disabled, std::nullopt, 0);
    if (hasFocus()) circle(painter, thumb, std::nullopt, colors::accent, 2);
}

void GradientTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    if (lastClick_.isValid() && lastClick_.elapsed() <= QApplication::styleHints()->mouseDoubleClickInterval() &&
        nearLastClick(point)) {
        lastClick_.invalidate();
        change(appearance_.resetValue);
        return;
    }
    lastClick_.start();
    lastClickAt_ = point;
    dragging_ = true;
    dragTo(point.x());
}

void GradientTrack::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (lastClick_.isValid() && !nearLastClick(point)) lastClick_.invalidate();
    dragTo(point.x());
}

void GradientTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void GradientTrack::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    lastClick_.invalidate();
    change(appearance_.resetValue);
}

void GradientTrack::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // As a standard trackbar: left and up step down, right and down step up.
        case Qt::Key_Left:
        case Qt::Key_Up:
            change(value_ - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            change(value_ + 1);
            break;
        case Qt::Key_PageUp:
            change(value_ - pageStep_);
            break;
        case Qt::Key_PageDown:
            change(value_ + pageStep_);
            break;
        case Qt::Key_Home:
            change(minimum_);
            break;
        case Qt::Key_End:
            change(maximum_);
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void GradientTrack::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) change(value_ + steps);
    event->accept();
}

}  // namespace lumetra::ui
