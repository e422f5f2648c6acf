#include "app/window/photo_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/ui/dropped_files.h"
#include "app/window/qt_canvas.h"
#include "app/window/drops.h"

namespace lumetra::qtshell {

PhotoWindow::PhotoWindow(QWidget* owner, PreviewGrade grade, Language language, std::filesystem::path source,
                         std::shared_ptr<ui::Dialogs> dialogs)
    : QWidget(owner, Qt::Window),
      session_(std::move(grade), language, std::move(source)),
      givenDialogs_(std::move(dialogs)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setWindowTitle(qs(session_.title()));
    setMinimumSize(ui::kPhotoMinimumWidth, ui::kPhotoMinimumHeight);
    setFont(qtFont(ui::FontRole::label));

    export_ = new FlatButton(this, [this](ui::Canvas& canvas, const ui::ButtonState& b) {
        session_.paintExportButton(canvas, b);
    });
    export_->setText(qs(session_.exportButtonText()));
    connect(export_, &QAbstractButton::clicked, this, &PhotoWindow::exportPhoto);

    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect work = screen->availableGeometry();
        const ui::Rect placed = ui::photoWindowPlacement({work.x(), work.y(), work.width(), work.height()});
        resize(placed.width, placed.height);
        move(placed.x, placed.y);
    } else {
        resize(980, 620);
    }
    showState();
    connect(&timer_, &QTimer::timeout, this, &PhotoWindow::poll);
    timer_.start(ui::kPhotoPollMilliseconds);
}

void PhotoWindow::showState() {
    export_->setEnabled(session_.exportEnabled());
    update();
}

void PhotoWindow::poll() {
    const ui::PhotoSession::Progress progress = session_.poll();
    if (progress.changed) showState();
    if (progress.loaded && isActiveWindow()) export_->setFocus();
    if (!session_.busy()) timer_.stop();
}

void PhotoWindow::exportPhoto() {
    session_.exportPhoto(dialogs());
    showState();
    if (session_.busy() && !timer_.isActive()) timer_.start(ui::kPhotoPollMilliseconds);
}

void PhotoWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const ui::Rect r = ui::photoExportButtonRect(width(), height());
    export_->setGeometry(r.x, r.y, r.width, r.height);
}

void PhotoWindow::closeEvent(QCloseEvent* event) {
    if (session_.requestClose()) {
        event->accept();
    } else {
        event->ignore();
        update();
    }
}

void PhotoWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!ui::photosAmong(droppedFiles(event->mimeData())).empty()) event->acceptProposedAction();
}

void PhotoWindow::dropEvent(QDropEvent* event) {
    // Each photo dropped here opens in a window of its own, with this window's grade.
    for (const std::filesystem::path& photo : ui::photosAmong(droppedFiles(event->mimeData()))) {
        openPhotoWindow(parentWidget(), session_.grade(), session_.language(), photo, givenDialogs_);
    }
    event->acceptProposedAction();
}

void PhotoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    session_.paint(canvas, width(), height());
}

PhotoWindow* openPhotoWindow(QWidget* owner, const PreviewGrade& grade, Language language,
                             const std::filesystem::path& photo, std::shared_ptr<ui::Dialogs> dialogs) {
    auto* window = new PhotoWindow(owner, grade, language, photo, std::move(dialogs));
    window->show();
    return window;
}

}  // namespace lumetra::qtshell
