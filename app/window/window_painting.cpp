// How the main window paints its background, its buttons and its preview.

#include <QFontMetricsF>
#include <QPainter>

#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/layout.h"
#include "app/window/drawing_kit.h"
#include "app/window/main_window.h"
#include "app/window/video_frame.h"

namespace lumetra::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

Rgb byteColor(const plab::style::StyleColor& c) {
    const auto byte = [](float v) {
        const float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
    };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

// The plate of a button: its rectangle with the right and bottom edge moved in by one, so
// that two neighbours never touch.
QRectF plateOf(const FlatButton& b) { return QRectF(0, 0, b.width() - 1, b.height() - 1); }

bool between(Control c, Control first, Control last) {
    return static_cast<int>(c) >= static_cast<int>(first) && static_cast<int>(c) <= static_cast<int>(last);
}

}  // namespace

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toColor(colors::panel));
    const QColor divider = toColor(colors::divider);
    for (const Line& line : backgroundLines(width(), height(), model_.layoutState())) {
        if (line.x1 == line.x2) {
            painter.fillRect(line.x1, line.y1, 1, line.y2 - line.y1, divider);
        } else {
            painter.fillRect(line.x1, line.y1, line.x2 - line.x1, 1, divider);
        }
    }
}

void MainWindow::paintToolButton(QPainter& painter, Tool tool, const FlatButton& b) const {
    const QRectF plate = plateOf(b);
    const qreal cx = (plate.left() + plate.right()) / 2;
    const qreal top = plate.top();
    const bool open = model_.tool == tool;
    const std::string badge = model_.toolBadge(tool);
    if (b.showsFocus() || b.isDown() || open) {
        rounded(painter, plate.adjusted(3, 0, -3, 0), 10, b.isDown() ? colors::activePlate : colors::toolPlate,
                b.showsFocus() ? std::optional(colors::accent) : std::nullopt);
    }
    const qreal ct = top + 4;
    const Rgb circleFill = open ? colors::activePlate : colors::plate;
    circle(painter, QRectF(cx - 22, ct, 44, 44), circleFill, badge.empty() ? std::nullopt : std::optional(colors::accent), 2);
    const Rgb glyph = badge.empty() ? colors::text : colors::valueBlue;
    const QRectF box(cx - 8, ct + 14, 16, 16);
    switch (tool) {
        case Tool::exposure: icon(painter, box, Icon::exposure, glyph); break;
        case Tool::contrast: icon(painter, box, Icon::contrast, glyph); break;
        case Tool::detail: icon(painter, box, Icon::detail, glyph); break;
        case Tool::saturation: drop(painter, QRectF(cx - 7, ct + 12, 14, 22), glyph, 2); break;
        case Tool::whiteBalance:
            rounded(painter, QRectF(cx - 3, ct + 10, 6, 20), 3, glyph, std::nullopt);
            circle(painter, QRectF(cx - 6, ct + 23, 12, 12), glyph, std::nullopt, 0);
            painter.fillRect(QRectF(cx - 1, ct + 12, 2, 13), toColor(circleFill));
            break;
        case Tool::hsl:
            drawText(painter, QRectF(cx - 22, ct, 44, 44), QString::fromUtf8(fixed_texts::kHslBadge), fonts().heading,
                     glyph, Qt::AlignCenter);
            break;
        case Tool::none: break;
    }
    drawText(painter, QRectF(plate.left(), top + 51, plate.width(), 17), b.text(), fonts().small,
             open ? colors::text : colors::muted, Qt::AlignHCenter | Qt::AlignVCenter, true);
    drawText(painter, QRectF(plate.left(), top + 68, plate.width(), plate.bottom() - top - 68), qs(badge), fonts().number,
             colors::valueBlue, Qt::AlignHCenter | Qt::AlignTop);
}

void MainWindow::paintChannelButton(QPainter& painter, int channel, const FlatButton& b) const {
    const QRectF plate = plateOf(b);
    const qreal cx = (plate.left() + plate.right()) / 2;
    const qreal top = plate.top();
    const Rgb swatch = hslSwatch(channel);
    if (b.showsFocus() || b.isDown()) {
        rounded(painter, plate, 7, colors::plate, b.showsFocus() ? std::optional(colors::accent) : std::nullopt);
    }
    const QRectF ring(cx - 14, top + 2, 28, 28);
    circle(painter, ring, std::nullopt, swatch, 2);
    if (model_.hslChannel == channel) circle(painter, ring.adjusted(5, 5, -5, -5), swatch, std::nullopt, 0);
    if (model_.hslChannelChanged(channel)) circle(painter, QRectF(cx - 2, top + 33, 4, 4), swatch, std::nullopt, 0);
}

void MainWindow::paintActionButton(QPainter& painter, Control c, const FlatButton& b) const {
    const QRectF plate = plateOf(b);
    if (b.showsFocus() || b.isDown()) {
        rounded(painter, plate, 7, colors::plate, b.showsFocus() ? std::optional(colors::accent) : std::nullopt);
    }
    const Icon which = c == Control::cancelTool ? Icon::close
                       : c == Control::resetTool ? Icon::reset
                       : c == Control::saveStyleTool ? Icon::save
                                                     : Icon::apply;
    const QPointF centre = plate.center();
    icon(painter, QRectF(centre.x() - 8, centre.y() - 8, 16, 16), which, b.isEnabled() ? colors::text : colors::disabled);
}

void MainWindow::paintButton(QPainter& painter, Control c, const FlatButton& b) const {
    painter.fillRect(b.rect(), toColor(colors::panel));
    if (between(c, Control::toolButton0, Control::toolButton5)) {
        return paintToolButton(painter, static_cast<Tool>(static_cast<int>(c) - static_cast<int>(Control::toolButton0)), b);
    }
    if (between(c, Control::hslChannel0, Control::hslChannel7)) {
        return paintChannelButton(painter, static_cast<int>(c) - static_cast<int>(Control::hslChannel0), b);
    }
    if (between(c, Control::cancelTool, Control::applyTool)) return paintActionButton(painter, c, b);

    const bool builtin = between(c, Control::builtinStyle0, Control::builtinStyle11);
    const bool flat = c == Control::importStyle || c == Control::importLut || c == Control::removeLut ||
                      c == Control::exportLook || c == Control::howToConnect;
    const bool selector = c == Control::cameraSelector || c == Control::myStyles || c == Control::modeSelector;
    bool on = false;
    switch (c) {
        case Control::tabFrame: on = model_.page == Page::frame; break;
        case Control::tabFace: on = model_.page == Page::face; break;
        case Control::tabMakeup: on = model_.page == Page::makeup; break;
        case Control::tabStyles: on = model_.page == Page::styles; break;
        case Control::autoCorrect: on = b.isEnabled(); break;
        case Control::skinProtectionToggle: on = model_.document.style.skinProtection; break;
        case Control::checkSkin: on = model_.skinPreview == SkinPreview::check; break;
        case Control::showSkinMask: on = model_.skinPreview == SkinPreview::mask; break;
        case Control::makeupToggle: on = model_.makeup.enabled; break;
        default: break;
    }
    const bool marked = builtin && model_.markedStyle == static_cast<int>(c) - static_cast<int>(Control::builtinStyle0) + 1;
    const bool active = marked || (c == Control::obsToggle && model_.obsOpen);
    const bool pressed = b.isDown();

    Rgb fill = colors::plate;
    if (on) {
        fill = pressed ? colors::pressedAccent : colors::accent;
    } else if (pressed) {
        fill = colors::pressedPlate;
    } else if (flat) {
        fill = colors::panel;
    } else if (active) {
        fill = colors::activePlate;
    }
    const QRectF plate = plateOf(b);
    rounded(painter, plate, builtin ? 8 : 6, fill,
            marked || b.showsFocus() ? std::optional(colors::accent) : std::nullopt);

    const Rgb textColor = !b.isEnabled() ? colors::disabled : on ? colors::white : flat ? colors::linkBlue : colors::text;
    if (c == Control::removeLut) {
        const QPointF centre = plate.center();
        icon(painter, QRectF(centre.x() - 6, centre.y() - 6, 12, 12), Icon::close, textColor);
        return;
    }
    QRectF box = plate;
    int flags = Qt::AlignCenter;
    bool wrap = false;
    if (builtin) {
        box = plate.adjusted(10, 8, -8, 0);
        flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        wrap = true;
    } else if (c == Control::exportLook) {
        box = plate.adjusted(8, 0, -8, 0);
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (selector) {
        box = plate.adjusted(8, 0, -24, 0);
        flags = Qt::AlignLeft | Qt::AlignVCenter;
        const qreal cy = plate.center().y();
        icon(painter, QRectF(plate.right() - 17, cy - 4, 9, 8), Icon::chevron,
             b.isEnabled() ? colors::muted : colors::disabled);
    }
    if (c == Control::lipColor || c == Control::blushColor) {
        const Rgb dot = byteColor(c == Control::lipColor ? model_.makeup.lips.color : model_.makeup.blush.color);
        const qreal cy = plate.center().y();
        circle(painter, QRectF(plate.left() + 8, cy - 5, 10, 10), dot, std::nullopt, 0);
        box = plate.adjusted(16, 0, 0, 0);
    }
    drawText(painter, box, b.text(), fonts().label, textColor, flags, !wrap);
}

void MainWindow::paintPreview(QPainter& painter, const QRect& rect) const {
    const CameraState& state = model_.state;
    const bool skinShown = model_.skinPreview != SkinPreview::none && model_.skinPreview == state.skin.preview &&
                           state.skin.image != nullptr;
    const PreviewFrame* shown = skinShown ? state.skin.image.get() : state.frame.get();
    drawVideoFrame(painter, rect, shown);
    const QString status = qs(model_.statusText);
    if (state.frame) {
        if (!status.isEmpty()) {
            const qreal width = QFontMetricsF(fonts().number).horizontalAdvance(status);
            const QRectF badge(rect.left() + 10, rect.bottom() + 1 - 36, 14 + width, 26);
            rounded(painter, badge, 6, colors::badge, std::nullopt);
            drawText(painter, badge, status, fonts().number, colors::text, Qt::AlignCenter);
        }
        if (skinShown) {
            const FaceTexts& face = faceTexts(model_.language());
            const QString label = QString::fromUtf8(
                text(face, model_.skinPreview == SkinPreview::mask ? FaceText::maskLabel : FaceText::checkLegend));
            const qreal width = QFontMetricsF(fonts().small).horizontalAdvance(label);
            const qreal right = std::min<qreal>(rect.left() + 24 + width, rect.right() + 1 - 10);
            const QRectF badge(rect.left() + 10, rect.top() + 10, right - rect.left() - 10, 26);
            rounded(painter, badge, 6, colors::badge, std::nullopt);
            drawText(painter, badge, label, fonts().small, colors::text, Qt::AlignCenter, true);
        }
        return;
    }
    const QString placeholder =
        status.isEmpty() ? QString::fromUtf8(text(mainTexts(model_.language()), MainText::lookingForCameras)) : status;
    drawText(painter, QRectF(rect.adjusted(18, 0, -18, 0)), placeholder, fonts().label, colors::placeholder,
             Qt::AlignCenter | Qt::TextWordWrap);
}

}  // namespace lumetra::ui
