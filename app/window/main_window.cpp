#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/layout.h"
#include "app/window/drawing_kit.h"

namespace lumetra::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(const char* text) { return QString::fromUtf8(text); }

// Every popup menu item shows its text literally: an ampersand would otherwise mark a
// keyboard shortcut.
QString menuText(const std::string& text) { return qs(text).replace('&', QStringLiteral("&&")); }

// Shows a menu of items under `anchor` and returns the chosen position + 1, or 0.
int popup(QWidget* anchor, const std::vector<std::string>& items, int checked) {
    QMenu menu(anchor);
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu.addAction(menuText(items[i]));
        action->setData(static_cast<int>(i) + 1);
        if (static_cast<int>(i) + 1 == checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    const QAction* chosen = menu.exec(anchor->mapToGlobal(anchor->rect().bottomLeft()));
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options)
    : model_(options.language), options_(std::move(options)), dialogs_(options_.dialogs ? options_.dialogs : systemDialogs()) {
    setWindowTitle(qs(fixed_texts::kAppName));
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The Windows frame at 96 dpi takes 16 x 39 pixels of the 1010 x 730 smallest window.
    setMinimumSize(kMinimumWidth - 16, kMinimumHeight - 39);
    resize(kInitialWidth, kInitialHeight);
    createControls();

    // The engine starts looking for cameras at once; its notifications come back as queued
    // calls on this window's thread, at most one outstanding.
    capture_ = std::make_unique<CameraCapture>(
        [this] { QMetaObject::invokeMethod(this, &MainWindow::onCaptureNotification, Qt::QueuedConnection); },
        options_.cameras, options_.capture);
    syncAll();
    sendGrade();
}

MainWindow::~MainWindow() {
    // The output window goes first, then the engine stops its thread and closes the camera.
    closeObsOutput();
    capture_.reset();
}

// ---- creation ------------------------------------------------------------------------------------

FlatButton* MainWindow::button(Control c, const std::string& text) {
    auto* b = new FlatButton(this);
    b->setText(qs(text));
    b->setFont(fonts().label);
    b->setPainter([this, c](QPainter& painter, const FlatButton& self) { paintButton(painter, c, self); });
    connect(b, &QAbstractButton::clicked, this, [this, c] { onClicked(c); });
    controls_[index(c)] = b;
    return b;
}

QLabel* MainWindow::label(Control c, const std::string& text, bool heading, bool wrap) {
    auto* l = new QLabel(qs(text), this);
    l->setTextFormat(Qt::PlainText);
    l->setFont(heading ? fonts().heading : fonts().label);
    l->setAlignment(wrap ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(wrap);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, toColor(heading ? colors::text : colors::muted));
    l->setPalette(p);
    controls_[index(c)] = l;
    return l;
}

void MainWindow::createSlider(Slider s) {
    const SliderTraits& traits = sliderTraits(s);
    const Language language = model_.language();
    const char* name = nullptr;
    switch (traits.table) {
        case TextTableId::main: name = mainTexts(language)[static_cast<std::size_t>(traits.slot)]; break;
        case TextTableId::face: name = faceTexts(language)[static_cast<std::size_t>(traits.slot)]; break;
        case TextTableId::makeup: name = makeupTexts(language)[static_cast<std::size_t>(traits.slot)]; break;
        case TextTableId::hsl: name = hslTexts(language)[static_cast<std::size_t>(traits.slot)]; break;
        default: name = ""; break;
    }
    SliderWidgets& w = sliders_[index(s)];
    w.label = new QLabel(qs(name), this);
    w.label->setFont(fonts().label);
    w.label->setTextFormat(Qt::PlainText);
    w.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette p = w.label->palette();
    p.setColor(QPalette::WindowText, toColor(colors::muted));
    w.label->setPalette(p);
    w.field = new NumberField(this);
    w.field->setText(qs(fixed_texts::kInitialSliderValue));
    w.track = new GradientTrack(this);
    w.track->setAccessibleName(qs(name));
    w.track->setRange(traits.minimum, 100);
    w.track->setPageStep(10);
    w.track->setAppearance(traits.appearance);
    connect(w.track, &GradientTrack::moved, this, [this, s](int value) { onTrackMoved(s, value); });
    connect(w.field, &NumberField::committed, this, [this, s] { onFieldCommitted(s); });
}

void MainWindow::createControl(Control c) {
    const Language language = model_.language();
    const MainTexts& main = mainTexts(language);
    const GradeTexts& grade = gradeTexts(language);
    const FaceTexts& face = faceTexts(language);
    const MakeupTexts& makeup = makeupTexts(language);
    const ToolsTexts& tools = toolsTexts(language);
    const HslTexts& hsl = hslTexts(language);
    const int i = static_cast<int>(c);
    if (c == Control::preview) {
        auto* area = new PaintedArea(this);
        area->setPainter([this](QPainter& painter, const QRect& rect) { paintPreview(painter, rect); });
        controls_[index(c)] = area;
        return;
    }
    if (i >= static_cast<int>(Control::builtinStyle0) && i <= static_cast<int>(Control::builtinStyle11)) {
        const auto n = static_cast<std::size_t>(i - static_cast<int>(Control::builtinStyle0));
        button(c, grade[static_cast<std::size_t>(GradeText::builtinStyle1) + n]);
        return;
    }
    if (i >= static_cast<int>(Control::toolButton0) && i <= static_cast<int>(Control::toolButton5)) {
        button(c, tools[static_cast<std::size_t>(i - static_cast<int>(Control::toolButton0))]);
        return;
    }
    if (i >= static_cast<int>(Control::hslChannel0) && i <= static_cast<int>(Control::hslChannel7)) {
        const char* name = hsl[static_cast<std::size_t>(i - static_cast<int>(Control::hslChannel0))];
        button(c, name)->setToolTip(qs(name));
        return;
    }
    switch (c) {
        case Control::tabFrame: button(c, text(main, MainText::frameTab)); break;
        case Control::tabFace: button(c, text(face, FaceText::faceTab)); break;
        case Control::tabMakeup: button(c, text(makeup, MakeupText::makeupTab)); break;
        case Control::tabStyles: button(c, text(grade, GradeText::stylesHeading)); break;
        case Control::cameraLabel: label(c, text(main, MainText::cameraLabel), false, false); break;
        case Control::cameraSelector: button(c, text(main, MainText::lookingForCameras)); break;
        case Control::modeLabel: label(c, text(main, MainText::modeLabel), false, false); break;
        case Control::modeSelector: button(c, text(main, MainText::autoMode)); break;
        case Control::modeInfo: label(c, "", false, true)->setFont(fonts().small); break;
        case Control::refresh: button(c, text(main, MainText::refresh)); break;
        case Control::autoCorrect: button(c, text(grade, GradeText::autoButton)); break;
        case Control::undo: button(c, text(grade, GradeText::undo)); break;
        case Control::resetAll: button(c, text(main, MainText::resetAll)); break;
        case Control::autoStatus: label(c, "", false, true)->setFont(fonts().small); break;
        case Control::obsHeading: label(c, fixed_texts::kObsHeading, true, false); break;
        case Control::obsToggle: button(c, text(main, MainText::openObsOutput)); break;
        case Control::howToConnect: button(c, text(main, MainText::howToConnect)); break;
        case Control::openPhoto: button(c, text(main, MainText::openPhoto)); break;
        case Control::checkSkin: button(c, text(face, FaceText::checkSkin)); break;
        case Control::showSkinMask: button(c, text(face, FaceText::showSkinMask)); break;
        case Control::skinSummary: label(c, "", false, true)->setFont(fonts().small); break;
        case Control::skinProtectionHeading: label(c, text(face, FaceText::skinProtectionHeading), true, false); break;
        case Control::skinProtectionToggle: button(c, text(face, FaceText::skinProtectionOn)); break;
        case Control::faceStatus: label(c, "", false, true)->setFont(fonts().small); break;
        case Control::skinToneHeading: label(c, text(face, FaceText::skinToneHeading), true, false); break;
        case Control::makeupToggle: button(c, text(makeup, MakeupText::makeupOff)); break;
        case Control::makeupStatus: label(c, "", false, true)->setFont(fonts().small); break;
        case Control::lipColor: button(c, text(makeup, MakeupText::lipColor)); break;
        case Control::blushColor: button(c, text(makeup, MakeupText::blushColor)); break;
        case Control::stylesHeading: label(c, text(grade, GradeText::stylesHeading), true, false); break;
        case Control::importStyle: button(c, text(grade, GradeText::importStyle)); break;
        case Control::standardHeading: label(c, text(grade, GradeText::standardHeading), false, false)->setFont(fonts().small); break;
        case Control::myStyles: button(c, text(grade, GradeText::myStyles)); break;
        case Control::saveStyle: button(c, text(grade, GradeText::saveStyle)); break;
        case Control::resetStyle: button(c, text(grade, GradeText::resetStyle)); break;
        case Control::lutHeading: label(c, fixed_texts::kLutHeading, true, false); break;
        case Control::lutName: label(c, text(grade, GradeText::noLut), false, false); break;
        case Control::importLut: button(c, text(grade, GradeText::importLut)); break;
        case Control::removeLut: button(c, text(grade, GradeText::removeLut))->setToolTip(qs(text(grade, GradeText::removeLut))); break;
        case Control::strengthLabel: label(c, text(grade, GradeText::strength), false, false); break;
        case Control::strengthField: {
            auto* field = new NumberField(this);
            field->setText(qs(fixed_texts::kInitialStrength));
            connect(field, &NumberField::committed, this, [this] { onStrengthCommitted(); });
            controls_[index(c)] = field;
            break;
        }
        case Control::strengthTrack: {
            auto* track = new GradientTrack(this);
            track->setAccessibleName(qs(text(grade, GradeText::strength)));
            track->setRange(0, 100);
            track->setAppearance(strengthAppearance());
            connect(track, &GradientTrack::moved, this, [this](int value) { onStrengthMoved(value); });
            controls_[index(c)] = track;
            break;
        }
        case Control::exportLook: button(c, text(grade, GradeText::exportLook)); break;
        case Control::cancelTool: button(c, text(tools, ToolsText::cancelTool))->setToolTip(qs(text(tools, ToolsText::cancelTool))); break;
        case Control::resetTool: button(c, text(tools, ToolsText::resetTool))->setToolTip(qs(text(tools, ToolsText::resetTool))); break;
        case Control::saveStyleTool: button(c, text(grade, GradeText::saveStyle))->setToolTip(qs(text(grade, GradeText::saveStyle))); break;
        case Control::applyTool: button(c, text(tools, ToolsText::applyTool))->setToolTip(qs(text(tools, ToolsText::applyTool))); break;
        case Control::toolHint: {
            QLabel* hint = label(c, text(tools, ToolsText::chooseTool), false, false);
            hint->setAlignment(Qt::AlignCenter);
            break;
        }
        default:
            break;
    }
}

void MainWindow::createControls() {
    // Creation order is the keyboard order.
    QWidget* previous = nullptr;
    const auto chain = [&](QWidget* next) {
        if (next == nullptr || next->focusPolicy() == Qt::NoFocus) return;
        if (previous != nullptr) setTabOrder(previous, next);
        previous = next;
    };
    for (const CreatedItem& item : creationOrder()) {
        if (const Control* c = std::get_if<Control>(&item)) {
            createControl(*c);
            chain(controls_[index(*c)]);
        } else {
            const Slider s = std::get<Slider>(item);
            createSlider(s);
            chain(sliders_[index(s)].field);
            chain(sliders_[index(s)].track);
        }
    }
    // The camera and mode selectors and Auto wait for the first news from the engine.
    for (Control c : {Control::cameraSelector, Control::modeSelector, Control::autoCorrect}) control(c)->setEnabled(false);
}

// ---- placing and syncing -----------------------------------------------------------------------------

void MainWindow::layoutControls() {
    if (width() <= 0 || height() <= 0) return;
    const LayoutState state = model_.layoutState();
    const MainLayout layout = computeLayout(width(), height(), state);
    const Visibility visible = computeVisibility(state);
    const auto place = [](QWidget* widget, const Rect& r, bool show) {
        if (widget == nullptr) return;
        widget->setGeometry(r.x, r.y, r.width, r.height);
        widget->setVisible(show);
    };
    for (std::size_t c = 0; c < kControlCount; ++c) {
        place(controls_[c], layout.controls[c], visible.controls[c]);
    }
    for (std::size_t s = 0; s < kSliderCount; ++s) {
        const SliderRects& r = layout.sliders[s];
        place(sliders_[s].label, r.label, visible.sliders[s]);
        place(sliders_[s].field, r.field, visible.sliders[s]);
        place(sliders_[s].track, r.track, visible.sliders[s]);
    }
    // The action buttons are always shown, and usable only while a tool is open.
    for (Control c : {Control::cancelTool, Control::resetTool, Control::saveStyleTool, Control::applyTool}) {
        control(c)->setEnabled(model_.tool != Tool::none);
    }
    update();
}

void MainWindow::syncSlider(Slider s) {
    SliderWidgets& w = sliders_[index(s)];
    const std::int32_t value = model_.sliderValue(s);
    w.track->setAppearance(model_.sliderAppearance(s));
    w.track->setValue(value);
    if (w.field->text() != QString::number(value)) w.field->setText(QString::number(value));
    const bool enabled = model_.sliderEnabled(s);
    w.track->setEnabled(enabled);
    w.field->setEnabled(enabled);
}

void MainWindow::syncSliders() {
    for (std::size_t s = 0; s < kSliderCount; ++s) syncSlider(static_cast<Slider>(s));
    auto* strengthTrack = static_cast<GradientTrack*>(control(Control::strengthTrack));
    auto* strengthField = static_cast<NumberField*>(control(Control::strengthField));
    strengthTrack->setValue(model_.lutAmount());
    strengthField->setText(QString::number(model_.lutAmount()));
    strengthTrack->setEnabled(model_.lutStrengthEnabled());
    strengthField->setEnabled(model_.lutStrengthEnabled());
    control(Control::removeLut)->setEnabled(model_.removeLutEnabled());
}

void MainWindow::syncTexts() {
    const auto setText = [this](Control c, const std::string& text) {
        QString q = qs(text);
        if (auto* l = qobject_cast<QLabel*>(control(c))) {
            if (l->text() != q) l->setText(q);
        } else if (auto* b = qobject_cast<QAbstractButton*>(control(c))) {
            if (b->text() != q) b->setText(q);
        }
    };
    setText(Control::cameraSelector, model_.cameraSelectorText());
    control(Control::cameraSelector)->setEnabled(model_.cameraSelectorEnabled());
    setText(Control::modeSelector, model_.modeSelectorText());
    control(Control::modeSelector)->setEnabled(model_.modeSelectorEnabled());
    setText(Control::modeInfo, model_.modeInfoText());
    control(Control::autoCorrect)->setEnabled(model_.autoEnabled());
    setText(Control::autoStatus, model_.autoStatusText);
    setText(Control::faceStatus, model_.faceStatusText());
    setText(Control::makeupStatus, model_.makeupStatusText());
    setText(Control::skinSummary, model_.skinSummaryText);
    setText(Control::skinProtectionToggle, model_.skinProtectionText());
    setText(Control::makeupToggle, model_.makeupToggleText());
    setText(Control::checkSkin, model_.checkSkinText());
    setText(Control::showSkinMask, model_.skinMaskText());
    setText(Control::obsToggle, model_.obsToggleText());
    setText(Control::lutName, model_.lutNameText());
    setText(Control::myStyles, model_.myStylesText());
    const bool makeupOn = model_.makeup.enabled;
    control(Control::lipColor)->setEnabled(makeupOn);
    control(Control::blushColor)->setEnabled(makeupOn);
    for (QWidget* w : controls_) {
        if (auto* b = qobject_cast<FlatButton*>(w)) b->update();
    }
}

void MainWindow::syncAll() {
    syncSliders();
    syncTexts();
    layoutControls();
    control(Control::preview)->update();
}

void MainWindow::sendGrade() {
    if (!capture_) return;
    capture_->setGrade(model_.updateGrade());
    syncTexts();
}

// ---- events ------------------------------------------------------------------------------------------------

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closeObsOutput();
    capture_.reset();
    event->accept();
}

void MainWindow::onTrackMoved(Slider s, int value) {
    if (!capture_ || !model_.setSlider(s, value)) return;
    syncSlider(s);
    sendGrade();
}

void MainWindow::onFieldCommitted(Slider s) {
    if (!capture_ || !sliders_[index(s)].field->isEnabled()) return;
    const std::optional<std::int32_t> typed = parseNumberField(sliders_[index(s)].field->text().toStdString());
    if (typed && model_.setSlider(s, *typed)) {
        syncSlider(s);
        sendGrade();
    } else {
        syncSlider(s);  // a value that does not parse, or no change: show the current one again
    }
}

void MainWindow::onStrengthMoved(int value) {
    if (!capture_ || !model_.setLutAmount(value)) return;
    static_cast<NumberField*>(control(Control::strengthField))->setText(QString::number(model_.lutAmount()));
    sendGrade();
}

void MainWindow::onStrengthCommitted() {
    auto* field = static_cast<NumberField*>(control(Control::strengthField));
    if (!capture_ || !field->isEnabled()) return;
    const std::optional<std::int32_t> typed = parseNumberField(field->text().toStdString());
    if (typed && model_.setLutAmount(*typed)) {
        static_cast<GradientTrack*>(control(Control::strengthTrack))->setValue(model_.lutAmount());
        sendGrade();
    }
    field->setText(QString::number(model_.lutAmount()));
}

void MainWindow::openTool(Tool tool) {
    model_.selectTool(tool);
    syncSliders();
    layoutControls();
    syncTexts();
}

void MainWindow::onClicked(Control c) {
    if (!capture_) return;
    const int i = static_cast<int>(c);
    if (i >= static_cast<int>(Control::tabFrame) && i <= static_cast<int>(Control::tabStyles)) {
        model_.page = static_cast<Page>(i - static_cast<int>(Control::tabFrame));
        layoutControls();
        syncTexts();
        return;
    }
    if (i >= static_cast<int>(Control::toolButton0) && i <= static_cast<int>(Control::toolButton5)) {
        openTool(static_cast<Tool>(i - static_cast<int>(Control::toolButton0)));
        return;
    }
    if (i >= static_cast<int>(Control::hslChannel0) && i <= static_cast<int>(Control::hslChannel7)) {
        model_.selectHslChannel(i - static_cast<int>(Control::hslChannel0));
        for (int k = 0; k < 3; ++k) syncSlider(hslSlider(k));
        syncTexts();
        return;
    }
    switch (c) {
        case Control::cameraSelector:
            chooseCamera();
            break;
        case Control::modeSelector:
            chooseCameraMode();
            break;
        case Control::refresh:
            capture_->refresh(model_.state.deviceId);
            break;
        case Control::autoCorrect:
            capture_->startAuto();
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
            openTool(Tool::none);
            break;
        case Control::obsToggle:
            toggleObsOutput();
            break;
        case Control::howToConnect:
            dialogs_->inform(this, qs(fixed_texts::kObsHelpCaption), qs(howToConnectText(model_.language())));
            break;
        case Control::skinProtectionToggle:
            model_.toggleSkinProtection();
            syncSliders();
            sendGrade();
            break;
        case Control::checkSkin:
        case Control::showSkinMask:
            model_.toggleSkinPreview(c == Control::checkSkin ? SkinPreview::check : SkinPreview::mask);
            capture_->setSkinPreview(model_.skinPreview);
            syncTexts();
            layoutControls();
            control(Control::preview)->update();
            break;
        case Control::makeupToggle:
            model_.toggleMakeup();
            syncSliders();
            sendGrade();
            break;
        default:
            onStyleCommand(c);  // the style, LUT, photo and colour commands
            break;
    }
}

void MainWindow::chooseCamera() {
    std::vector<std::string> names;
    int checked = 0;
    for (std::size_t i = 0; i < model_.state.devices.size(); ++i) {
        names.push_back(model_.state.devices[i].name);
        if (model_.state.devices[i].id == model_.state.deviceId) checked = static_cast<int>(i) + 1;
    }
    const int chosen = popup(control(Control::cameraSelector), names, checked);
    // The list may have changed while the menu was open.
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= model_.state.devices.size() && capture_) {
        capture_->select(model_.state.devices[static_cast<std::size_t>(chosen - 1)].id);
    }
}

void MainWindow::chooseCameraMode() {
    const std::string deviceBefore = model_.state.deviceId;
    const std::vector<CameraMode> modes = model_.state.modes;
    std::vector<std::string> names = {text(mainTexts(model_.language()), MainText::autoMode)};
    int checked = 1;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        names.push_back(cameraModeName(modes[i]));
        if (model_.state.requestedMode == modes[i]) checked = static_cast<int>(i) + 2;
    }
    const int chosen = popup(control(Control::modeSelector), names, checked);
    // Only for the same camera, still live: the menu may have been open across a change.
    if (chosen == 0 || !capture_ || model_.state.deviceId != deviceBefore || model_.state.status != CaptureStatus::live) {
        return;
    }
    if (chosen == 1) {
        capture_->selectMode(std::nullopt);
    } else if (static_cast<std::size_t>(chosen - 2) < modes.size()) {
        capture_->selectMode(modes[static_cast<std::size_t>(chosen - 2)]);
    }
}

void MainWindow::toggleObsOutput() {
    if (obs_) {
        closeObsOutput();
    } else {
        obs_ = new ObsOutputWindow(this, model_.state.frame);
        obs_->setAttribute(Qt::WA_DeleteOnClose);
        connect(obs_, &ObsOutputWindow::closed, this, [this] {
            model_.obsOpen = false;
            syncTexts();
        });
        obs_->show();
        model_.obsOpen = true;
    }
    syncTexts();
}

void MainWindow::closeObsOutput() {
    if (obs_) {
        ObsOutputWindow* window = obs_.data();
        obs_.clear();
        window->disconnect(this);
        delete window;
    }
    model_.obsOpen = false;
}

void MainWindow::onCaptureNotification() {
    if (!capture_) return;
    ++snapshotsTaken_;
    const SnapshotChanges changes = model_.takeSnapshot(capture_->snapshot());
    if (changes.autoApplied) {
        syncAll();
        sendGrade();
    } else if (changes.cameraSelector || changes.modeSelector || changes.modeInfo || changes.statusText ||
               changes.autoControls || changes.faceStatus || changes.makeupStatus) {
        syncTexts();
        if (changes.autoControls) layoutControls();
    } else if (model_.skinPreview == SkinPreview::check) {
        syncTexts();
    }
    if (obs_) obs_->publish(model_.state.frame);
    if (changes.frame) control(Control::preview)->update();
}

}  // namespace lumetra::ui
