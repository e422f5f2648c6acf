#include "app/window/obs_output.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/ui/video_frame.h"
#include "app/window/qt_canvas.h"

namespace lumetra::qtshell {

ObsOutputWindow::ObsOutputWindow(QWidget* owner, SharedFrame frame) : QWidget(nullptr), shown_(std::move(frame)) {
    setWindowTitle(qs(ui::kObsOutputTitle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never transparent, so a compositor-based capture always sees the picture.
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setWindowIcon(owner != nullptr ? owner->windowIcon() : QIcon());
    setMinimumSize(1, 1);
    const QPoint ownerAt = owner != nullptr ? owner->frameGeometry().topLeft() : QPoint(-24, -48);
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    const ui::Rect placed = ui::obsOutputPlacement(ownerAt.x(), ownerAt.y(), shown_.width(), shown_.height(),
                                                   {work.x(), work.y(), work.width(), work.height()});
    resize(placed.width, placed.height);
    move(placed.x, placed.y);
}

void ObsOutputWindow::publish(const SharedFrame& frame) {
    if (!shown_.publish(frame).repaint) return;
    // The size is asserted with every new frame, also after a window manager changed it.
    if (frame && size() != QSize(shown_.width(), shown_.height())) resize(shown_.width(), shown_.height());
    update();
}

void ObsOutputWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    ui::drawVideoFrame(canvas, {0, 0, width(), height()}, shown_.frame().get());
}

void ObsOutputWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT closed();
}

}  // namespace lumetra::qtshell
