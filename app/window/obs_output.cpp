#include "app/window/obs_output.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "app/window/video_frame.h"

namespace lumetra::ui {

ObsOutputWindow::ObsOutputWindow(QWidget* owner, SharedFrame frame) : QWidget(nullptr), frame_(std::move(frame)) {
    setWindowTitle(QString::fromUtf8(kObsOutputTitle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never transparent, so a compositor-based capture always sees the picture.
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setWindowIcon(owner != nullptr ? owner->windowIcon() : QIcon());
    const int width = frame_ ? frame_->width : kObsDefaultWidth;
    const int height = frame_ ? frame_->height : kObsDefaultHeight;
    sizeFor(width, height);
    setMinimumSize(1, 1);

    // Beside the main window, kept inside the work area of its screen.
    QPoint position = owner != nullptr ? owner->frameGeometry().topLeft() + QPoint(24, 48) : QPoint(0, 0);
    if (const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        position.setX(std::clamp(position.x(), work.left(), std::max(work.left(), work.right() + 1 - width)));
        position.setY(std::clamp(position.y(), work.top(), std::max(work.top(), work.bottom() + 1 - height)));
    }
    move(position);
}

void ObsOutputWindow::sizeFor(int width, int height) { resize(width, height); }

void ObsOutputWindow::publish(const SharedFrame& frame) {
    if (frame == frame_) return;
    frame_ = frame;
    if (frame_ && (frame_->width != width() || frame_->height != height())) sizeFor(frame_->width, frame_->height);
    update();
}

void ObsOutputWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawVideoFrame(painter, rect(), frame_.get());
}

void ObsOutputWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT closed();
}

}  // namespace lumetra::ui
