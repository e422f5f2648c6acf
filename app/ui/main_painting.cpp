// How the main window paints its background, its buttons and its preview.

#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/drawing_kit.h"
#include "app/ui/layout.h"
#include "app/ui/main_presenter.h"
#include "app/ui/video_frame.h"

namespace lumetra::ui {

namespace {

using H = TextFormat::Horizontal;
using V = TextFormat::Vertical;

// Both ends count, and the test works on enumerator positions, so a family of buttons must stay
// consecutive in Control. A control inserted inside such a run would be painted as a member of it.
bool between(Control c, Control first, Control last) {
    return index(c) >= index(first) && index(c) <= index(last);
}

// Zero-based place in a family of buttons: the third tool button gives 2. It is meaningful once
// between() has placed the control in that family.
int offset(Control c, Control first) { return static_cast<int>(index(c) - index(first)); }

// Paints back to front: plate, circle, glyph, then the two lines of text. The model's badge text
// does double duty: when it is not empty, the circle gets an accent ring and the glyph turns blue,
// and the same text is printed below the name.
void paintToolButton(Canvas& canvas, Tool tool, const ButtonState& b, const WindowModel& model) {
    const RectF plate = b.plate();
    const double cx = (plate.x + plate.right()) / 2;
    const double top = plate.y;
    const bool open = model.tool() == tool;
    const std::string badge = model.toolBadge(tool);
    if (b.focused || b.pressed || open) {
        // A pressed button keeps the pressed fill even if its tool is open, and the accent outline
        // is left to keyboard focus alone.
        rounded(canvas, plate.adjusted(3, 0, -3, 0), 10, b.pressed ? colors::activePlate : colors::toolPlate,
                b.focused ? std::optional(colors::accent) : std::nullopt);
    }
    // The rows are stacked from the plate's top: the circle takes 4 to 48, the name 51 to 68, and
    // the badge what is left of the plate. Moving one row means moving the ones below it.
    const double ct = top + 4;
    const Rgb circleFill = open ? colors::activePlate : colors::plate;
    circle(canvas, RectF(cx - 22, ct, 44, 44), circleFill, badge.empty() ? std::nullopt : std::optional(colors::accent), 2);
    const Rgb glyph = badge.empty() ? colors::text : colors::valueBlue;
    // The 16-pixel box sits in the middle of the 44-pixel circle: 14 pixels above it and 14 below.
    const RectF box(cx - 8, ct + 14, 16, 16);
    switch (tool) {
        case Tool::exposure: icon(canvas, box, Icon::exposure, glyph); break;
        case Tool::contrast: icon(canvas, box, Icon::contrast, glyph); break;
        case Tool::detail: icon(canvas, box, Icon::detail, glyph); break;
        case Tool::saturation: drop(canvas, RectF(cx - 7, ct + 12, 14, 22), glyph, 2); break;
        case Tool::whiteBalance:
            // A thermometer: its tube, its bulb, and the bar inside in the circle's colour.
            rounded(canvas, RectF(cx - 3, ct + 10, 6, 20), 3, glyph, std::nullopt);
            circle(canvas, RectF(cx - 6, ct + 23, 12, 12), glyph, std::nullopt, 0);
            // The bar looks like a gap in the tube because it has the colour behind the tube. It
            // must be drawn after the tube and use circleFill, which differs while the tool is
            // open.
            canvas.fill(RectF(cx - 1, ct + 12, 2, 13), circleFill);
            break;
        case Tool::hsl:
            canvas.text(RectF(cx - 22, ct, 44, 44), fixed_texts::kHslBadge, FontRole::heading, glyph, {});
            break;
        case Tool::none: break;
    }
    canvas.text(RectF(plate.x, top + 51, plate.width, 17), b.text, FontRole::small, open ? colors::text : colors::muted,
                {H::center, V::center, false, true});
    canvas.text(RectF(plate.x, top + 68, plate.width, plate.bottom() - top - 68), badge, FontRole::number,
                colors::valueBlue, {H::center, V::top});
}

// Three marks show independent facts in the channel's own colour: the ring is there for each
// channel, a filled disc inside it marks the selected one, and a small dot below it marks a
// channel that was changed.
void paintChannelButton(Canvas& canvas, int channel, const ButtonState& b, const WindowModel& model) {
    const RectF plate = b.plate();
    const double cx = (plate.x + plate.right()) / 2;
    const double top = plate.y;
    const Rgb swatch = hslSwatch(channel);
    if (b.focused || b.pressed) {
        rounded(canvas, plate, 7, colors::plate, b.focused ? std::optional(colors::accent) : std::nullopt);
    }
    const RectF ring(cx - 14, top + 2, 28, 28);
    circle(canvas, ring, std::nullopt, swatch, 2);
    // An inset of 5 on each side leaves a disc 18 pixels across inside the 28-pixel ring, so a
    // band of background stays visible between them.
    if (model.hslChannel() == channel) circle(canvas, ring.adjusted(5, 5, -5, -5), swatch, std::nullopt, 0);
    if (model.hslChannelChanged(channel)) circle(canvas, RectF(cx - 2, top + 33, 4, 4), swatch, std::nullopt, 0);
}

void paintActionButton(Canvas& canvas, Control c, const ButtonState& b) {
    const RectF plate = b.plate();
    if (b.focused || b.pressed) {
        rounded(canvas, plate, 7, colors::plate, b.focused ? std::optional(colors::accent) : std::nullopt);
    }
    // The last icon is the fallback, so a control added between cancelTool and applyTool gets the
    // apply icon until it has a case of its own.
    const Icon which = c == Control::cancelTool  ? Icon::close
                       : c == Control::resetTool ? Icon::reset
                       : c == Control::saveStyleTool ? Icon::save
                                                     : Icon::apply;
    const PointF centre = plate.center();
    icon(canvas, RectF(centre.x - 8, centre.y - 8, 16, 16), which, b.enabled ? colors::text : colors::disabled);
}

// A button is "on" while what it switches is on; Auto is on whenever it can be used.
bool isOn(Control c, const ButtonState& b, const WindowModel& model) {
    switch (c) {
        case Control::tabFrame: return model.page() == Page::frame;
        case Control::tabFace: return model.page() == Page::face;
        case Control::tabMakeup: return model.page() == Page::makeup;
        case Control::tabStyles: return model.page() == Page::styles;
        case Control::autoCorrect: return b.enabled;
        case Control::skinProtectionToggle: return model.document().style.skinProtection;
        case Control::checkSkin: return model.skinPreview() == SkinPreview::check;
        case Control::showSkinMask: return model.skinPreview() == SkinPreview::mask;
        case Control::makeupToggle: return model.makeup().enabled;
        // These buttons do not get the accent fill. A marked style and the open OBS output are
        // shown by paintCommandButton() with a quieter plate instead.
        default: return false;
    }
}

// Sorts the button into overlapping kinds first, then chooses fill, outline, text colour and text
// box from them. The order of the tests below decides which kind wins where two apply.
void paintCommandButton(Canvas& canvas, Control c, const ButtonState& b, const WindowModel& model) {
    const bool builtin = between(c, Control::builtinStyle0, Control::builtinStyle11);
    const bool flat = c == Control::importStyle || c == Control::importLut || c == Control::removeLut ||
                      c == Control::exportLook || c == Control::howToConnect;
    const bool selector = c == Control::cameraSelector || c == Control::myStyles || c == Control::modeSelector;
    const bool on = isOn(c, b, model);
    // The model counts marked styles from 1, so builtinStyle0 matches 1 and builtinStyle11 matches
    // 12. A value of 0 matches none of these buttons.
    const bool marked = builtin && model.markedStyle() == offset(c, Control::builtinStyle0) + 1;
    const bool active = marked || (c == Control::obsToggle && model.obsOpen());

    // Being on comes first because a pressed button that is on needs its own accent shade. A
    // pressed marked style loses its active plate for the moment, but keeps its accent outline.
    Rgb fill = colors::plate;
    if (on) {
        fill = b.pressed ? colors::pressedAccent : colors::accent;
    } else if (b.pressed) {
        fill = colors::pressedPlate;
    } else if (flat) {
        fill = colors::panel;
    } else if (active) {
        fill = colors::activePlate;
    }
    const RectF plate = b.plate();
    rounded(canvas, plate, builtin ? 8 : 6, fill, marked || b.focused ? std::optional(colors::accent) : std::nullopt);

    const Rgb textColor = !b.enabled ? colors::disabled : on ? colors::white : flat ? colors::linkBlue : colors::text;
    // This button is an icon alone: it returns before the text is drawn, so its b.text does not
    // appear.
    if (c == Control::removeLut) {
        const PointF centre = plate.center();
        icon(canvas, RectF(centre.x - 6, centre.y - 6, 12, 12), Icon::close, textColor);
        return;
    }
    RectF box = plate;
    TextFormat format{H::center, V::center, false, true};
    if (builtin) {
        box = plate.adjusted(10, 8, -8, 0);
        format = {H::left, V::top, true, false};
    } else if (c == Control::exportLook) {
        box = plate.adjusted(8, 0, -8, 0);
        format = {H::left, V::center, false, true};
    } else if (selector) {
        // The 24 pixels kept free on the right hold the chevron, which runs from 17 to 8 pixels
        // before the edge. That leaves 7 pixels between the text box and the chevron.
        box = plate.adjusted(8, 0, -24, 0);
        format = {H::left, V::center, false, true};
        const double cy = plate.center().y;
        icon(canvas, RectF(plate.right() - 17, cy - 4, 9, 8), Icon::chevron, b.enabled ? colors::muted : colors::disabled);
    }
    // The dot shows the makeup colour itself, read from the model at each paint. Cutting 16 pixels
    // off the left of the box moves the centred text 8 pixels to the right, to make room for the
    // dot.
    if (c == Control::lipColor || c == Control::blushColor) {
        const plab::style::StyleColor& color = c == Control::lipColor ? model.makeup().lips.color : model.makeup().blush.color;
        const double cy = plate.center().y;
        circle(canvas, RectF(plate.x + 8, cy - 5, 10, 10), rgbFromUnit(color.r, color.g, color.b), std::nullopt, 0);
        box = plate.adjusted(16, 0, 0, 0);
    }
    canvas.text(box, b.text, FontRole::label, textColor, format);
}

}  // namespace

// Lines and thumb come from the same layout state that layoutControls() places the controls by, so
// they stay in step with the page and its scroll. The fill has to come first because it covers the
// whole client area.
void MainPresenter::paintBackground(Canvas& canvas, std::int32_t width, std::int32_t height) const {
    canvas.fill(RectF(0, 0, width, height), colors::panel);
    for (const Line& line : backgroundLines(width, height, model_.layoutState())) {
        // A vertical line has equal x values, so its width would come out as 0 and is set to 1
        // here. The end is exclusive: a line from y 10 to y 20 fills the ten rows 10 to 19.
        if (line.x1 == line.x2) {
            canvas.fill(RectF(line.x1, line.y1, 1, line.y2 - line.y1), colors::divider);
        } else {
            canvas.fill(RectF(line.x1, line.y1, line.x2 - line.x1, 1), colors::divider);
        }
    }
    // A sidebar page that does not fit the window shows how far it is scrolled.
    const Rect thumb = sidebarScrollThumb(width, height, model_.layoutState());
    // A radius of half the width makes the thumb's ends round.
    if (!thumb.empty()) rounded(canvas, RectF(thumb), thumb.width / 2.0, colors::disabled, std::nullopt);
}

// Coordinates are the button's own, starting at 0, 0. The panel colour goes down first so that the
// area around the rounded plate matches the window behind it; then the control's range picks the
// painter.
void MainPresenter::paintButton(Canvas& canvas, Control c, const ButtonState& b) const {
    canvas.fill(RectF(0, 0, b.width, b.height), colors::panel);
    if (between(c, Control::toolButton0, Control::toolButton5)) {
        // The position is cast straight to Tool, so the first six values of Tool must stand in the
        // same order as the tool buttons. clicked() relies on the same match.
        return paintToolButton(canvas, static_cast<Tool>(offset(c, Control::toolButton0)), b, model_);
    }
    if (between(c, Control::hslChannel0, Control::hslChannel7)) {
        return paintChannelButton(canvas, offset(c, Control::hslChannel0), b, model_);
    }
    if (between(c, Control::cancelTool, Control::applyTool)) return paintActionButton(canvas, c, b);
    paintCommandButton(canvas, c, b, model_);
}

void MainPresenter::paintPreview(Canvas& canvas, const Rect& rect) const {
    const CameraState& state = model_.state();
    // The chosen preview and the one in the snapshot can differ just after a click, until the
    // engine catches up. The plain frame is shown meanwhile, so a mask never appears under the
    // label of the check, or the reverse.
    const bool skinShown = model_.skinPreview() != SkinPreview::none && model_.skinPreview() == state.skin.preview &&
                           state.skin.image != nullptr;
    drawVideoFrame(canvas, rect, skinShown ? state.skin.image.get() : state.frame.get());
    const std::string& status = model_.statusText();
    const RectF area(rect);
    if (state.frame) {
        if (!status.empty()) {
            const double width = canvas.textWidth(status, FontRole::number);
            // The badge has 7 pixels on each side of the text: a status 80 wide gives a badge 94
            // wide. It starts 36 above the bottom and is 26 high, which leaves a margin of 10.
            const RectF badge(area.x + 10, area.bottom() - 36, 14 + width, 26);
            rounded(canvas, badge, 6, colors::badge, std::nullopt);
            canvas.text(badge, status, FontRole::number, colors::text, {});
        }
        if (skinShown) {
            const FaceTexts& face = faceTexts(model_.language());
            const char* label =
                text(face, model_.skinPreview() == SkinPreview::mask ? FaceText::maskLabel : FaceText::checkLegend);
            const double width = canvas.textWidth(label, FontRole::small);
            // The label wants its width plus 14, but stops 10 pixels before the preview's right
            // edge. With the area at x 0 and 780 wide, a label of 200 ends at 224; one of 900 is
            // held at 770.
            const double right = std::min(area.x + 24 + width, area.right() - 10);
            const RectF badge(area.x + 10, area.y + 10, right - area.x - 10, 26);
            rounded(canvas, badge, 6, colors::badge, std::nullopt);
            canvas.text(badge, label, FontRole::small, colors::text, {H::center, V::center, false, true});
        }
        return;
    }
    // With no frame the status moves from the badge to the middle of the preview, and an empty
    // status is replaced by the text about looking for cameras.
    const std::string placeholder =
        status.empty() ? std::string(text(mainTexts(model_.language()), MainText::lookingForCameras)) : status;
    canvas.text(area.adjusted(18, 0, -18, 0), placeholder, FontRole::label, colors::placeholder,
                {H::center, V::center, true, false});
}

}  // namespace lumetra::ui
