/*
 * Turns window events into changes of the model, then pushes the result two ways: values, texts
 * and positions to the view, and a new grade to the capture engine. News travels back through
 * captureNotified(), which takes a snapshot into the model and refreshes what the reported changes
 * touch. The sync methods and layoutControls() copy model state to the view, so a handler changes
 * the model first and calls them afterwards. Handlers that change the grade or drive the camera do
 * nothing while engine_ is null, which is the case before start() and after stop().
 */
#include "app/ui/main_presenter.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/control_traits.h"
#include "app/ui/dropped_files.h"
#include "app/ui/layout.h"

namespace lumetra::ui {

namespace {

// Inclusive at both ends and based on enumerator order, so the tabs, tool buttons and channel
// buttons must each stay consecutive in Control.
bool between(Control c, Control first, Control last) {
    return index(c) >= index(first) && index(c) <= index(last);
}

int offset(Control c, Control first) { return static_cast<int>(index(c) - index(first)); }

}  // namespace

MainPresenter::MainPresenter(Language language, MainView& view, Dialogs& dialogs)
    : model_(language), view_(view), dialogs_(dialogs) {}

// stop() may still call the view to close the OBS output, so the view has to outlive the
// presenter.
MainPresenter::~MainPresenter() { stop(); }

void MainPresenter::start(std::unique_ptr<CaptureEngine> engine) {
    // The camera and mode selectors and Auto wait for the first news from the engine.
    for (Control c : {Control::cameraSelector, Control::modeSelector, Control::autoCorrect}) view_.setEnabled(c, false);
    // The view is filled while engine_ is still null, so events it raises in the meantime are
    // turned away by the handlers' engine checks. The engine is taken over after that and gets its
    // first grade at once.
    syncAll();
    engine_ = std::move(engine);
    sendGrade();
}

// A second call finds no open output and no engine, so the destructor can follow an explicit
// stop().
void MainPresenter::stop() {
    closeObsOutput();
    engine_.reset();
}

// ---- showing the state ---------------------------------------------------------------------------

void MainPresenter::resized(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    layoutControls();
}

void MainPresenter::layoutControls() {
    // Without a positive size there is nothing to place; the next resized() with a real size lays
    // everything out.
    if (width_ <= 0 || height_ <= 0) return;
    // A page that grew shorter (or a window that grew taller) scrolls back as far as needed.
    model_.setSidebarScroll(std::min(model_.sidebarScroll(), maximumSidebarScroll(width_, height_, model_.layoutState())));
    // Read after the scroll was limited, because the state carries the scroll. With a scroll of
    // 120 and a limit of 60, a state taken earlier would still move the page up by 120.
    const LayoutState state = model_.layoutState();
    const MainLayout layout = computeLayout(width_, height_, state);
    const Visibility visible = computeVisibility(state, layout);
    for (std::size_t c = 0; c < kControlCount; ++c) {
        view_.place(static_cast<Control>(c), layout.controls[c], visible.controls[c]);
    }
    for (std::size_t s = 0; s < kSliderCount; ++s) {
        view_.placeSlider(static_cast<Slider>(s), layout.sliders[s], visible.sliders[s]);
    }
    // The action buttons are always shown, and usable only while a tool is open.
    for (Control c : {Control::cancelTool, Control::resetTool, Control::saveStyleTool, Control::applyTool}) {
        view_.setEnabled(c, model_.tool() != Tool::none);
    }
    view_.repaintWindow();
}

void MainPresenter::syncSlider(Slider s) {
    view_.showSlider(s, model_.sliderValue(s), model_.sliderAppearance(s), model_.sliderEnabled(s));
}

// The LUT strength row and its remove button are not among the sliders counted by kSliderCount, so
// they are brought up to date separately.
void MainPresenter::syncSliders() {
    for (std::size_t s = 0; s < kSliderCount; ++s) syncSlider(static_cast<Slider>(s));
    view_.showStrength(model_.lutAmount(), model_.lutStrengthEnabled());
    view_.setEnabled(Control::removeLut, model_.removeLutEnabled());
}

// Besides texts this sets which controls are enabled and repaints the buttons, but it does not
// place or hide anything. A change that affects visibility needs layoutControls() as well.
void MainPresenter::syncTexts() {
    view_.setText(Control::cameraSelector, model_.cameraSelectorText());
    view_.setEnabled(Control::cameraSelector, model_.cameraSelectorEnabled());
    view_.setText(Control::modeSelector, model_.modeSelectorText());
    view_.setEnabled(Control::modeSelector, model_.modeSelectorEnabled());
    view_.setText(Control::modeInfo, model_.modeInfoText());
    view_.setEnabled(Control::autoCorrect, model_.autoEnabled());
    view_.setText(Control::autoStatus, model_.autoStatusText());
    view_.setText(Control::faceStatus, model_.faceStatusText());
    view_.setText(Control::makeupStatus, model_.makeupStatusText());
    view_.setText(Control::skinSummary, model_.skinSummaryText());
    view_.setText(Control::skinProtectionToggle, model_.skinProtectionText());
    view_.setText(Control::makeupToggle, model_.makeupToggleText());
    view_.setText(Control::checkSkin, model_.checkSkinText());
    view_.setText(Control::showSkinMask, model_.skinMaskText());
    view_.setText(Control::obsToggle, model_.obsToggleText());
    view_.setText(Control::lutName, model_.lutNameText());
    view_.setText(Control::myStyles, model_.myStylesText());
    const bool makeupOn = model_.makeup().enabled;
    view_.setEnabled(Control::lipColor, makeupOn);
    view_.setEnabled(Control::blushColor, makeupOn);
    // Every painted button may show the state: marks, badges, on and off.
    for (std::size_t c = 0; c < kControlCount; ++c) {
        if (controlTraits(static_cast<Control>(c)).kind == ControlKind::button) view_.repaint(static_cast<Control>(c));
    }
}

// For changes that may touch everything at once, such as undo or reset. It updates the view alone;
// the callers in clicked() follow it with sendGrade() so the picture changes too.
void MainPresenter::syncAll() {
    syncSliders();
    syncTexts();
    layoutControls();
    view_.repaint(Control::preview);
}

// The texts are refreshed after updateGrade(), so they show the model as it stands once the grade
// is computed.
void MainPresenter::sendGrade() {
    if (!engine_) return;
    engine_->setGrade(model_.updateGrade());
    syncTexts();
}

// ---- events ----------------------------------------------------------------------------------------

void MainPresenter::trackMoved(Slider s, std::int32_t value) {
    // The order of the tests matters: setSlider() changes the model, so it comes last and is not
    // reached for a disabled slider. It returns false when the value stays the same, and then no
    // new grade is sent.
    if (!engine_ || !model_.sliderEnabled(s) || !model_.setSlider(s, value)) return;
    syncSlider(s);
    sendGrade();
}

void MainPresenter::fieldCommitted(Slider s, const std::string& text) {
    if (!engine_ || !model_.sliderEnabled(s)) return;
    const std::optional<std::int32_t> typed = parseNumberField(text);
    const bool changed = typed && model_.setSlider(s, *typed);
    // A value that does not parse, or no change: the field shows the current value again.
    syncSlider(s);
    if (changed) sendGrade();
}

void MainPresenter::strengthMoved(std::int32_t value) {
    if (!engine_ || !model_.setLutAmount(value)) return;
    view_.showStrength(model_.lutAmount(), model_.lutStrengthEnabled());
    sendGrade();
}

// Works like fieldCommitted(): the row is shown again even when the text was rejected, so the
// field does not keep a value the model does not hold.
void MainPresenter::strengthCommitted(const std::string& text) {
    if (!engine_ || !model_.lutStrengthEnabled()) return;
    const std::optional<std::int32_t> typed = parseNumberField(text);
    const bool changed = typed && model_.setLutAmount(*typed);
    view_.showStrength(model_.lutAmount(), model_.lutStrengthEnabled());
    if (changed) sendGrade();
}

// Tool::none closes the open tool. No grade is sent, since this changes what is shown and not the
// style.
void MainPresenter::openTool(Tool tool) {
    model_.selectTool(tool);
    syncSliders();
    layoutControls();
    syncTexts();
}

void MainPresenter::selectHslChannel(int channel) {
    model_.selectHslChannel(channel);
    // The eight channels share three sliders, so these must be read again to show the values of
    // the newly selected channel.
    for (int k = 0; k < 3; ++k) syncSlider(hslSlider(k));
    syncTexts();
}

// The consecutive families are handled by position first, then the single buttons by name, and
// what remains goes to styleCommand().
void MainPresenter::clicked(Control c) {
    if (!engine_) return;
    if (between(c, Control::tabFrame, Control::tabStyles)) {
        model_.selectPage(static_cast<Page>(offset(c, Control::tabFrame)));
        layoutControls();
        syncTexts();
        return;
    }
    if (between(c, Control::toolButton0, Control::toolButton5)) return openTool(static_cast<Tool>(offset(c, Control::toolButton0)));
    if (between(c, Control::hslChannel0, Control::hslChannel7)) return selectHslChannel(offset(c, Control::hslChannel0));
    switch (c) {
        case Control::cameraSelector:
            chooseCamera();
            break;
        case Control::modeSelector:
            chooseCameraMode();
            break;
        case Control::refresh:
            engine_->refresh(model_.state().deviceId);
            break;
        case Control::autoCorrect:
            // Nothing is refreshed here: the outcome arrives later as autoApplied in
            // captureNotified().
            engine_->startAuto();
            break;
        case Control::undo:
            model_.undoAuto();
            syncAll();
            sendGrade();
            break;
        case Control::resetAll:
            model_.resetAll();
            syncAll();
            sendGrade();
            break;
        case Control::cancelTool:
        case Control::resetTool:
            model_.resetOrCancelTool(c == Control::cancelTool);
            syncAll();
            sendGrade();
            break;
        case Control::applyTool:
            // Applying just closes the tool, because each slider movement has already been stored
            // in the model and sent to the engine.
            openTool(Tool::none);
            break;
        case Control::obsToggle:
            toggleObsOutput();
            break;
        case Control::howToConnect:
            dialogs_.inform(fixed_texts::kObsHelpCaption, howToConnectText(model_.language()));
            break;
        case Control::skinProtectionToggle:
            model_.toggleSkinProtection();
            syncSliders();
            sendGrade();
            break;
        case Control::checkSkin:
        case Control::showSkinMask:
            model_.toggleSkinPreview(c == Control::checkSkin ? SkinPreview::check : SkinPreview::mask);
            // The engine gets the model's resulting preview rather than the button clicked, since
            // the toggle decides what is on afterwards.
            engine_->setSkinPreview(model_.skinPreview());
            syncTexts();
            layoutControls();
            // Repaints without waiting for a new frame, so an image that no longer matches the
            // choice leaves the preview at once.
            view_.repaint(Control::preview);
            break;
        case Control::makeupToggle:
            model_.toggleMakeup();
            syncSliders();
            sendGrade();
            break;
        default:
            styleCommand(c);  // the style, LUT, photo and colour commands
            break;
    }
}

// Menu positions count from 1, and 0 stands for no choice or no checked entry. With two cameras
// and the second in use, checked is 2, and choosing entry 1 selects devices[0].
void MainPresenter::chooseCamera() {
    const std::vector<CameraDevice> devices = model_.state().devices;
    std::vector<std::string> names;
    int checked = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        names.push_back(devices[i].name);
        if (devices[i].id == model_.state().deviceId) checked = static_cast<int>(i) + 1;
    }
    const int chosen = view_.popup(Control::cameraSelector, names, checked);
    // The engine may have gone while the menu was open; the list is the one the menu showed.
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= devices.size() && engine_) {
        engine_->select(devices[static_cast<std::size_t>(chosen - 1)].id);
    }
}

// Entry 1 is the automatic mode, so modes[i] sits at position i + 2: choosing entry 4 selects
// modes[2]. If no mode equals the requested one, the automatic entry stays checked.
void MainPresenter::chooseCameraMode() {
    // A copy, because the model's device may change while the menu is open and is compared with
    // this one afterwards.
    const std::string deviceBefore = model_.state().deviceId;
    const std::vector<CameraMode> modes = model_.state().modes;
    std::vector<std::string> names = {text(mainTexts(model_.language()), MainText::autoMode)};
    int checked = 1;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        names.push_back(cameraModeName(modes[i]));
        if (model_.state().requestedMode == modes[i]) checked = static_cast<int>(i) + 2;
    }
    const int chosen = view_.popup(Control::modeSelector, names, checked);
    // Only for the same camera, still live: the menu may have been open across a change.
    if (chosen == 0 || !engine_ || model_.state().deviceId != deviceBefore ||
        model_.state().status != CaptureStatus::live) {
        return;
    }
    if (chosen == 1) {
        engine_->selectMode(std::nullopt);
    } else if (static_cast<std::size_t>(chosen - 2) < modes.size()) {
        engine_->selectMode(modes[static_cast<std::size_t>(chosen - 2)]);
    }
}

// The model is marked open after the view reports success, so a failed attempt leaves the button
// as it was. The output starts with the current frame; later ones come from captureNotified().
void MainPresenter::toggleObsOutput() {
    if (model_.obsOpen()) {
        closeObsOutput();
    } else if (view_.openObsOutput(model_.state().frame)) {
        model_.setObsOpen(true);
    } else {
        dialogs_.warn(fixed_texts::kAppName, text(mainTexts(model_.language()), MainText::obsOutputFailed));
    }
    syncTexts();
}

void MainPresenter::closeObsOutput() {
    if (model_.obsOpen()) view_.closeObsOutput();
    model_.setObsOpen(false);
}

// The view reports that the output has already closed, so just the flag and the button text
// follow. Calling closeObsOutput() here would ask the view to close it again.
void MainPresenter::obsOutputClosed() {
    model_.setObsOpen(false);
    syncTexts();
}

void MainPresenter::captureNotified() {
    if (!engine_) return;
    ++snapshotsTaken_;
    engine_->snapshotInto(incoming_);
    const SnapshotChanges changes = model_.takeSnapshotFrom(incoming_);
    // The branches run from the widest refresh to the narrowest. An applied Auto result changes
    // the style itself, so the sliders must move and the engine needs the new grade; other news
    // touches texts, and the layout too if the Auto controls changed.
    if (changes.autoApplied) {
        syncAll();
        sendGrade();
    } else if (changes.cameraSelector || changes.modeSelector || changes.modeInfo || changes.statusText ||
               changes.autoControls || changes.faceStatus || changes.makeupStatus) {
        syncTexts();
        if (changes.autoControls) layoutControls();
    } else if (model_.skinPreview() == SkinPreview::check) {
        // While the skin check is on, the texts are refreshed with each snapshot, even if no
        // change was reported.
        syncTexts();
    }
    // Published on each notification, whereas the preview is repainted just when the snapshot
    // brings a new frame.
    if (model_.obsOpen()) view_.publishObsFrame(model_.state().frame);
    if (changes.frame) view_.repaint(Control::preview);
}

// Wheel, thumb and focus all scroll through here, so they may ask for values out of range: with a
// limit of 120, 300 becomes 120 and -20 becomes 0. An unchanged value returns early and spares a
// full layout.
void MainPresenter::scrollSidebar(std::int32_t scroll) {
    const std::int32_t limit = maximumSidebarScroll(width_, height_, model_.layoutState());
    const std::int32_t clamped = std::clamp(scroll, 0, limit);
    if (clamped == model_.sidebarScroll()) return;
    model_.setSidebarScroll(clamped);
    layoutControls();
}

bool MainPresenter::wheel(std::int32_t x, std::int32_t, std::int32_t notches) {
    // One notch scrolls about a slider's row.
    constexpr std::int32_t kNotch = 48;
    if (x < frameOf(width_, height_, model_.layoutState()).sidebarLeft || notches == 0) return false;
    const std::int32_t before = model_.sidebarScroll();
    // A positive notch scrolls towards the top: from 100, one notch gives 52 and minus one gives
    // 148. At either end the scroll stays the same and the result is false.
    scrollSidebar(before - notches * kNotch);
    return model_.sidebarScroll() != before;
}

void MainPresenter::pointerPressed(std::int32_t x, std::int32_t y) {
    const Rect thumb = sidebarScrollThumb(width_, height_, model_.layoutState());
    // The thumb is thin: it can be taken a few pixels to either side.
    if (thumb.empty() || x < thumb.x - 4 || x >= thumb.right() + 4) return;
    if (y >= thumb.y && y < thumb.bottom()) {
        // The grip is the distance from the thumb's top to the pointer, which keeps the thumb from
        // jumping when taken. With the top at 100 and a press at 112 it is 12, so a move to 130
        // asks for a top of 118.
        thumbGrip_ = y - thumb.y;
    } else {
        // A press on the track moves the thumb's middle there and holds it.
        thumbGrip_ = thumb.height / 2;
        // The grip must be set before this call, which otherwise returns at once. For a thumb 60
        // high, a press at 200 asks for a top of 170.
        pointerMoved(x, y);
    }
}

// The x position is ignored, so a drag goes on when the pointer strays sideways. It lasts until
// pointerReleased() clears the grip.
void MainPresenter::pointerMoved(std::int32_t, std::int32_t y) {
    if (!thumbGrip_) return;
    scrollSidebar(sidebarScrollForThumb(y - *thumbGrip_, width_, height_, model_.layoutState()));
}

void MainPresenter::pointerReleased() { thumbGrip_.reset(); }

// Brings a page item that receives focus into view, for instance when the keyboard moves to one
// that is scrolled away. Items outside the page do not scroll and are skipped.
void MainPresenter::focusEntered(CreatedItem item) {
    const bool onPage = std::visit([](auto which) { return onSidebarPage(which); }, item);
    if (!onPage || width_ <= 0 || height_ <= 0) return;
    LayoutState unscrolled = model_.layoutState();
    // With the scroll at 0 the rectangles are positions on the page; subtracting the real scroll
    // below gives where they are on screen.
    unscrolled.sidebarScroll = 0;
    const MainLayout layout = computeLayout(width_, height_, unscrolled);
    Rect area;
    if (const Control* c = std::get_if<Control>(&item)) {
        area = layout[*c];
    } else {
        const SliderRects& r = layout[std::get<Slider>(item)];
        // A slider counts as one area, from its label's top left corner to its track's bottom
        // right, so its parts come into view together.
        area = {r.label.x, r.label.y, r.track.right() - r.label.x, r.track.bottom() - r.label.y};
    }
    // The least scroll that shows the whole of it below the tabs.
    const std::int32_t scroll = model_.sidebarScroll();
    if (area.y - scroll < kSidebarTop) {
        // Leaves 8 pixels below the tabs: an item at 100 with a scroll of 80 is at 20, above 49,
        // so the scroll becomes 43 and the item lands at 57. Near the page's top the result can be
        // negative and is limited to 0.
        scrollSidebar(area.y - kSidebarTop - 8);
    } else if (area.bottom() - scroll > height_) {
        // The same margin at the bottom: in a window 691 high, an item ending at 800 gives a
        // scroll of 117 and ends at 683.
        scrollSidebar(area.bottom() - height_ + 8);
    }
}

bool MainPresenter::takesDrop(const std::vector<std::filesystem::path>& files) const { return mainWindowTakes(files); }

// Files are handled one by one in the given order, so a drop may mix kinds. The grade for a photo
// window is read at that photo's turn, not once for the whole drop.
void MainPresenter::dropped(const std::vector<std::filesystem::path>& files) {
    if (!engine_) return;
    for (const std::filesystem::path& file : files) {
        switch (droppedFileKind(file)) {
            case DroppedFile::photo:
                view_.openPhotoWindow(model_.currentGrade(), file);
                break;
            case DroppedFile::lut:
                importLut(file);
                break;
            case DroppedFile::style:
                importStyle(file);
                break;
            case DroppedFile::other:
                break;
        }
    }
}

}  // namespace lumetra::ui
