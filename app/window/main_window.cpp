#include "app/window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include "app/texts/fixed_texts.h"
#include "app/ui/control_traits.h"
#include "app/ui/layout.h"
#include "app/window/drops.h"
#include "app/window/photo_window.h"
#include "app/window/qt_canvas.h"

namespace lumetra::qtshell {

using ui::Control;
using ui::Slider;

MainWindow::MainWindow(MainWindowOptions options)
    : options_(std::move(options)),
      presenter_(options_.language, *this, options_.dialogs ? *options_.dialogs : ownDialogs_) {
    setWindowTitle(qs(fixed_texts::kAppName));
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitScreen(true);

    // Creation order is the keyboard order.
    QWidget* previous = nullptr;
    const auto chain = [&](QWidget* next) {
        if (next == nullptr || next->focusPolicy() == Qt::NoFocus) return;
        if (previous != nullptr) setTabOrder(previous, next);
        previous = next;
    };
    for (const ui::CreatedItem& item : ui::creationOrder()) {
        if (const Control* c = std::get_if<Control>(&item)) {
            createControl(*c);
            chain(control(*c));
        } else {
            const Slider s = std::get<Slider>(item);
            createSlider(s);
            chain(sliders_[ui::index(s)].field);
            chain(sliders_[ui::index(s)].track);
        }
    }
    presenter_.resized(width(), height());
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });

    // The engine starts looking for cameras at once; its notifications come back as queued
    // calls on this window's thread, at most one outstanding.
    presenter_.start(std::make_unique<CameraCapture>(
        [this] { QMetaObject::invokeMethod(this, [this] { presenter_.captureNotified(); }, Qt::QueuedConnection); },
        options_.cameras, options_.capture));
}

MainWindow::~MainWindow() {
    // The focus moves while the children go away, after this window has stopped being one.
    disconnect(focusWatch_);
    // The output window goes first, then the engine stops its thread and closes the camera.
    presenter_.stop();
}

void MainWindow::fitScreen(bool initial) {
    const QScreen* where = screen();
    if (where == nullptr) return;
    const QRect work = where->availableGeometry();
    // Until the window manager has framed the window, a Windows frame at 96 dpi stands in.
    QSize frame = frameGeometry().size() - size();
    if (!isVisible() || frame.isEmpty()) frame = QSize(16, 39);
    const ui::WindowSizes sizes = ui::windowSizes({work.width(), work.height()}, {frame.width(), frame.height()});
    setMinimumSize(sizes.minimum.width, sizes.minimum.height);
    if (initial) resize(sizes.initial.width, sizes.initial.height);
}

void MainWindow::focusMoved(QWidget* now) {
    if (now == nullptr) return;
    for (std::size_t c = 0; c < ui::kControlCount; ++c) {
        if (controls_[c] == now) return presenter_.focusEntered(static_cast<Control>(c));
    }
    for (std::size_t s = 0; s < ui::kSliderCount; ++s) {
        if (sliders_[s].field == now || sliders_[s].track == now) return presenter_.focusEntered(static_cast<Slider>(s));
    }
}

// ---- creation ------------------------------------------------------------------------------------

QLabel* MainWindow::label(const std::string& text, ui::FontRole role, ui::Rgb color, Qt::Alignment alignment, bool wrap) {
    auto* l = new QLabel(qs(text), this);
    l->setTextFormat(Qt::PlainText);
    l->setFont(qtFont(role));
    l->setAlignment(alignment);
    l->setWordWrap(wrap);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, toColor(color));
    l->setPalette(p);
    return l;
}

void MainWindow::createControl(Control c) {
    const ui::ControlTraits& traits = ui::controlTraits(c);
    const Language language = options_.language;
    const std::string text = ui::initialText(c, language);
    QWidget* widget = nullptr;
    switch (traits.kind) {
        case ui::ControlKind::preview:
            widget = new PaintedArea(this, [this](ui::Canvas& canvas, const ui::Rect& rect) {
                presenter_.paintPreview(canvas, rect);
            });
            break;
        case ui::ControlKind::button: {
            auto* b = new FlatButton(this, [this, c](ui::Canvas& canvas, const ui::ButtonState& state) {
                presenter_.paintButton(canvas, c, state);
            });
            b->setText(qs(text));
            b->setFont(qtFont(traits.font));
            connect(b, &QAbstractButton::clicked, this, [this, c] { presenter_.clicked(c); });
            widget = b;
            break;
        }
        case ui::ControlKind::label:
            widget = label(text, traits.font, ui::colors::muted, traits.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter,
                           false);
            break;
        case ui::ControlKind::heading:
            widget = label(text, traits.font, ui::colors::text, Qt::AlignLeft | Qt::AlignVCenter, false);
            break;
        case ui::ControlKind::status:
            widget = label(text, traits.font, ui::colors::muted, Qt::AlignLeft | Qt::AlignTop, true);
            break;
        case ui::ControlKind::numberField: {
            auto* field = new NumberField(this);
            field->setText(qs(text));
            connect(field, &NumberField::committed, this,
                    [this, field] { presenter_.strengthCommitted(field->text().toStdString()); });
            widget = field;
            break;
        }
        case ui::ControlKind::track: {
            auto* track = new GradientTrack(this, 0, 100);
            track->setAccessibleName(qs(text));
            track->setAppearance(ui::strengthAppearance());
            connect(track, &GradientTrack::moved, this, [this](int value) { presenter_.strengthMoved(value); });
            widget = track;
            break;
        }
    }
    const std::string tip = ui::tooltipText(c, language);
    if (!tip.empty()) widget->setToolTip(qs(tip));
    controls_[ui::index(c)] = widget;
}

void MainWindow::createSlider(Slider s) {
    const ui::SliderTraits& traits = ui::sliderTraits(s);
    const std::string name = ui::sliderName(s, options_.language);
    SliderWidgets& w = sliders_[ui::index(s)];
    w.label = label(name, ui::FontRole::label, ui::colors::muted, Qt::AlignLeft | Qt::AlignVCenter, false);
    w.field = new NumberField(this);
    w.field->setText(qs(fixed_texts::kInitialSliderValue));
    w.track = new GradientTrack(this, traits.minimum, 100);
    w.track->setAccessibleName(qs(name));
    w.track->setAppearance(traits.appearance);
    connect(w.track, &GradientTrack::moved, this, [this, s](int value) { presenter_.trackMoved(s, value); });
    connect(w.field, &NumberField::committed, this,
            [this, s] { presenter_.fieldCommitted(s, sliders_[ui::index(s)].field->text().toStdString()); });
}

// ---- the view ------------------------------------------------------------------------------------------

void MainWindow::setText(Control c, const std::string& text) {
    const QString q = qs(text);
    if (auto* l = qobject_cast<QLabel*>(control(c))) {
        if (l->text() != q) l->setText(q);
    } else if (auto* b = qobject_cast<QAbstractButton*>(control(c))) {
        if (b->text() != q) b->setText(q);
    }
}

void MainWindow::setEnabled(Control c, bool enabled) { control(c)->setEnabled(enabled); }

void MainWindow::place(Control c, const ui::Rect& r, bool visible) {
    control(c)->setGeometry(r.x, r.y, r.width, r.height);
    control(c)->setVisible(visible);
}

void MainWindow::placeSlider(Slider s, const ui::SliderRects& r, bool visible) {
    const SliderWidgets& w = sliders_[ui::index(s)];
    const std::array<std::pair<QWidget*, ui::Rect>, 3> parts = {{{w.label, r.label}, {w.field, r.field}, {w.track, r.track}}};
    for (const auto& [widget, rect] : parts) {
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
        widget->setVisible(visible);
    }
}

void MainWindow::showSlider(Slider s, std::int32_t value, const ui::TrackAppearance& appearance, bool enabled) {
    const SliderWidgets& w = sliders_[ui::index(s)];
    w.track->setAppearance(appearance);
    w.track->setValue(value);
    if (w.field->text() != QString::number(value)) w.field->setText(QString::number(value));
    w.track->setEnabled(enabled);
    w.field->setEnabled(enabled);
}

void MainWindow::showStrength(std::int32_t value, bool enabled) {
    auto* track = static_cast<GradientTrack*>(control(Control::strengthTrack));
    auto* field = static_cast<NumberField*>(control(Control::strengthField));
    track->setValue(value);
    field->setText(QString::number(value));
    track->setEnabled(enabled);
    field->setEnabled(enabled);
}

void MainWindow::repaint(Control c) { control(c)->update(); }

void MainWindow::repaintWindow() { update(); }

int MainWindow::popup(Control anchor, const std::vector<std::string>& items, int checked) {
    QMenu menu(this);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Shown literally: an ampersand would otherwise mark a keyboard shortcut.
        QAction* action = menu.addAction(qs(items[i]).replace('&', QStringLiteral("&&")));
        action->setData(static_cast<int>(i) + 1);
        action->setCheckable(static_cast<int>(i) + 1 == checked);
        action->setChecked(static_cast<int>(i) + 1 == checked);
    }
    QWidget* under = control(anchor);
    const QAction* chosen = menu.exec(under->mapToGlobal(under->rect().bottomLeft()));
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

bool MainWindow::openObsOutput(const SharedFrame& frame) {
    obs_ = new ObsOutputWindow(this, frame);
    obs_->setAttribute(Qt::WA_DeleteOnClose);
    connect(obs_, &ObsOutputWindow::closed, this, [this] { presenter_.obsOutputClosed(); });
    obs_->show();
    return true;
}

void MainWindow::closeObsOutput() {
    if (!obs_) return;
    ObsOutputWindow* window = obs_.data();
    obs_.clear();
    window->disconnect(this);
    delete window;
}

void MainWindow::publishObsFrame(const SharedFrame& frame) {
    if (obs_) obs_->publish(frame);
}

void MainWindow::openPhotoWindow(const PreviewGrade& grade, const std::filesystem::path& photo) {
    qtshell::openPhotoWindow(this, grade, options_.language, photo, options_.dialogs);
}

// ---- events ------------------------------------------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    presenter_.paintBackground(canvas, width(), height());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    presenter_.resized(width(), height());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    presenter_.stop();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitScreen(false);
    if (!screenWatched_) {
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitScreen(false); });
        screenWatched_ = true;
    }
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    if (presenter_.wheel(at.x(), at.y(), event->angleDelta().y() / 120)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) presenter_.pointerPressed(event->position().toPoint().x(), event->position().toPoint().y());
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) presenter_.pointerMoved(event->position().toPoint().x(), event->position().toPoint().y());
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) presenter_.pointerReleased();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (presenter_.takesDrop(droppedFiles(event->mimeData()))) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    presenter_.dropped(droppedFiles(event->mimeData()));
    event->acceptProposedAction();
}

}  // namespace lumetra::qtshell
