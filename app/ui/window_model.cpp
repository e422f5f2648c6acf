/*
 * Holds the editable state behind the window (style document, colour correction, makeup, LUT, tool
 * and capture state) and derives the texts and flags a shell displays. Edits change the fields in
 * place; updateGrade then folds the makeup into the document, builds the grade and refreshes the
 * flags that the face and makeup status texts depend on, so it has to follow an edit. Camera
 * states enter through takeSnapshotFrom, which reports what changed and applies a finished
 * automatic result. The tool snapshot is retaken when a style or an automatic result replaces
 * values, so that cancelling does not bring back older ones.
 */
#include "app/ui/window_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/capture_api/preview_grade.h"
#include "app/files/text_encoding.h"
#include "app/texts/texts.h"
#include "app/ui/capture_status.h"
#include "app/ui/slider_table.h"
#include "engine/analysis/auto_apply.h"
#include "engine/analysis/skin_check_text.h"

namespace lumetra::ui {

namespace {

bool sameColor(const plab::style::StyleColor& a, const plab::style::StyleColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Exact comparison, colours included: any touch of a makeup control counts.
bool sameMakeup(const plab::style::StyleMakeup& a, const plab::style::StyleMakeup& b) {
    // updateGrade uses this to tell touched makeup from the defaults. A new field of StyleMakeup
    // has to be compared here too, or a change to it alone would not reach the saved style.
    return a.enabled == b.enabled && a.lips.strength == b.lips.strength && a.lips.feather == b.lips.feather &&
           sameColor(a.lips.color, b.lips.color) && a.blush.strength == b.blush.strength &&
           sameColor(a.blush.color, b.blush.color) && a.brows == b.brows && a.liner == b.liner &&
           a.lashes == b.lashes && a.wingLength == b.wingLength && a.wingLift == b.wingLift &&
           a.wingWidth == b.wingWidth && a.contour == b.contour;
}

}  // namespace

WindowModel::WindowModel(Language language) : language_(language) { takeToolSnapshot(); }

LayoutState WindowModel::layoutState() const {
    LayoutState s;
    s.page = page_;
    s.tool = tool_;
    s.undoAvailable = undoAvailable_;
    s.skinCheck = skinPreview_ == SkinPreview::check;
    s.hasUserStyles = !userStyles_.empty();
    s.styleHasLut = document_.style.lut.has_value();
    s.lutLoaded = lut_ != nullptr;
    s.sidebarScroll = sidebarScroll_;
    return s;
}

// ---- sliders and tools ------------------------------------------------------------------------

std::int32_t* WindowModel::sliderField(Slider slider) {
    plab::style::Style& style = document_.style;
    // Each channel has its own three values, so hue, hslSaturation and lightness point into
    // whichever channel is selected at the time of the call.
    plab::style::HslAdjustment& hsl = style.hsl[static_cast<std::size_t>(hslChannel_)];
    switch (slider) {
        case Slider::exposure: return &correction_.exposure;
        case Slider::temperature: return &correction_.temperature;
        case Slider::tint: return &correction_.tint;
        case Slider::contrast: return &style.contrast;
        case Slider::saturation: return &style.saturation;
        case Slider::sharpness: return &style.sharpness;
        case Slider::texture: return &style.textureDetail;
        case Slider::highlights: return &style.highlightRecovery;
        case Slider::hue: return &hsl.h;
        case Slider::hslSaturation: return &hsl.s;
        case Slider::lightness: return &hsl.l;
        case Slider::transition: return &style.skinProtectionTransition;
        case Slider::undertone: return &style.skinTone.undertone;
        case Slider::evenness: return &style.skinTone.evenness;
        case Slider::shield: return &style.skinTone.shield;
        case Slider::skinSaturation: return &style.zones.skin.saturation;
        case Slider::lipstick: return &makeup_.lips.strength;
        case Slider::feather: return &makeup_.lips.feather;
        case Slider::blush: return &makeup_.blush.strength;
        case Slider::brows: return &makeup_.brows;
        case Slider::eyeliner: return &makeup_.liner;
        case Slider::lashes: return &makeup_.lashes;
        case Slider::wingLength: return &makeup_.wingLength;
        case Slider::wingLift: return &makeup_.wingLift;
        case Slider::wingWidth: return &makeup_.wingWidth;
        case Slider::contouring: return &makeup_.contour;
        case Slider::count: break;
    }
    return nullptr;
}

std::int32_t WindowModel::sliderValue(Slider slider) const {
    return *const_cast<WindowModel*>(this)->sliderField(slider);
}

bool WindowModel::setSlider(Slider slider, std::int32_t value) {
    std::int32_t& field = *sliderField(slider);
    // Keeps the stored value in the table's range: 130 becomes 100, and -20 becomes 0 for blush
    // but remains -20 for exposure. The comparison comes after the clamp, so pushing past an end
    // reports no change.
    const std::int32_t clamped = std::clamp(value, sliderTraits(slider).minimum, 100);
    if (field == clamped) return false;
    field = clamped;
    return true;
}

bool WindowModel::sliderEnabled(Slider slider) const {
    if (slider == Slider::transition) return document_.style.skinProtection;
    // Relies on the makeup sliders being last in the enum, from lipstick on; a slider of another
    // kind added after them would follow the makeup switch.
    if (index(slider) >= index(Slider::lipstick)) return makeup_.enabled;
    return true;
}

TrackAppearance WindowModel::sliderAppearance(Slider slider) const {
    if (slider == Slider::hue || slider == Slider::hslSaturation || slider == Slider::lightness) {
        return hslAppearance(slider, hslChannel_);
    }
    return sliderTraits(slider).appearance;
}

void WindowModel::takeToolSnapshot() {
    // resetOrCancelTool reads these back by index(s), so frameSlider(i) must return the slider
    // whose index is i. The HSL array is kept whole below because the sliders reach just one
    // channel of it.
    for (int i = 0; i < kFrameSliders; ++i) snapshot_.frame[static_cast<std::size_t>(i)] = sliderValue(frameSlider(i));
    snapshot_.hsl = document_.style.hsl;
}

// Taking the snapshot here accepts the edits made under the previous tool: a later cancel goes
// back no further than this moment.
void WindowModel::selectTool(Tool next) {
    tool_ = next;
    takeToolSnapshot();
}

// Cancel returns to the snapshot and closes the tool; reset writes zeros and leaves both tool and
// snapshot alone. With exposure 20 at opening and 35 now, cancel gives 20, reset gives 0, and a
// cancel after that reset still gives 20.
void WindowModel::resetOrCancelTool(bool cancel) {
    const auto restore = [&](Slider s) {
        *sliderField(s) = cancel ? snapshot_.frame[index(s)] : 0;
    };
    switch (tool_) {
        case Tool::exposure:
            restore(Slider::exposure);
            break;
        case Tool::contrast:
            restore(Slider::contrast);
            break;
        case Tool::whiteBalance:
            restore(Slider::temperature);
            restore(Slider::tint);
            break;
        case Tool::saturation:
            restore(Slider::saturation);
            break;
        case Tool::hsl:
            // Cancel brings back all channels, since several may have been edited while the tool
            // was open; reset clears the selected one.
            if (cancel) {
                document_.style.hsl = snapshot_.hsl;
            } else {
                document_.style.hsl[static_cast<std::size_t>(hslChannel_)] = {};
            }
            break;
        case Tool::detail:
            restore(Slider::sharpness);
            restore(Slider::texture);
            restore(Slider::highlights);
            break;
        case Tool::none:
            break;
    }
    if (cancel) selectTool(Tool::none);
}

// The clamp keeps hslChannel_ a valid index into the HSL array, on which sliderField relies
// without checking.
void WindowModel::selectHslChannel(int channel) { hslChannel_ = std::clamp(channel, 0, plab::style::kHslChannelCount - 1); }

bool WindowModel::hslChannelChanged(int channel) const {
    const plab::style::HslAdjustment& a = document_.style.hsl[static_cast<std::size_t>(channel)];
    return a.h != 0 || a.s != 0 || a.l != 0;
}

// The HSL tool shows how many channels differ from zero; the others list their non-zero values.
// Values 12 and -5 under one tool give a plus sign and 12, the separator, then -5, whose minus
// comes from to_string. An empty string means that nothing is changed.
std::string WindowModel::toolBadge(Tool which) const {
    if (which == Tool::hsl) {
        int changed = 0;
        for (int c = 0; c < plab::style::kHslChannelCount; ++c) changed += hslChannelChanged(c) ? 1 : 0;
        return changed == 0 ? std::string() : std::to_string(changed);
    }
    std::string badge;
    for (int i = 0; i < kFrameSliders; ++i) {
        if (toolOfFrameSlider(i) != which) continue;
        const std::int32_t v = sliderValue(frameSlider(i));
        if (v == 0) continue;
        if (!badge.empty()) badge += fixed_texts::kSeparator;
        badge += (v > 0 ? fixed_texts::kPlusSign : "") + std::to_string(v);
    }
    return badge;
}

// ---- Face and Makeup pages ----------------------------------------------------------------------

void WindowModel::toggleSkinProtection() { document_.style.skinProtection = !document_.style.skinProtection; }

void WindowModel::toggleMakeup() { makeup_.enabled = !makeup_.enabled; }

void WindowModel::setMakeupColor(bool lips, plab::style::StyleColor color) {
    (lips ? makeup_.lips.color : makeup_.blush.color) = color;
}

void WindowModel::toggleSkinPreview(SkinPreview mode) {
    // Choosing the active mode again turns the preview off; choosing the other replaces it, so the
    // two cannot be on together.
    skinPreview_ = skinPreview_ == mode ? SkinPreview::none : mode;
    state_.skin = SkinDiagnostics{};  // a stale mask must not be shown
    skinSummaryText_ = skinSummary();
}

// ---- the grade ------------------------------------------------------------------------------------

PreviewGrade WindowModel::currentGrade() const { return makePreviewGrade(document_.style, correction_, makeup_, lut_); }

// Makeup edits go to makeup_ and enter document_ here. documentToSave copies document_ alone, so a
// save without this call after an edit would miss them. Once the style has makeup it is kept in
// step, even when the values return to the defaults. Folding comes before currentGrade, which
// reads the document.
PreviewGrade WindowModel::updateGrade() {
    // A style keeps the window's makeup once either has any: a later save carries it.
    if (document_.style.makeup || !sameMakeup(makeup_, plab::style::StyleMakeup{})) document_.style.makeup = makeup_;
    PreviewGrade grade = currentGrade();
    faceWorkInUse_ = gradeNeedsFaceWork(grade.uniforms);
    makeupTrackingInUse_ = makeupActive(makeup_);
    return grade;
}

// ---- styles and LUT ---------------------------------------------------------------------------------

void WindowModel::applyStyle(LoadedStyle loaded, int mark) {
    // correction_ is left as it is, so exposure, temperature and tint keep their values when the
    // style changes.
    document_ = std::move(loaded.document);
    makeup_ = document_.style.makeup.value_or(plab::style::StyleMakeup{});
    lut_ = std::move(loaded.lut);
    markStyle(mark);
    // The undo values were recorded against the replaced style, so writing them into the new one
    // would mix the two.
    undoAvailable_ = false;
    autoStatusText_.clear();
    takeToolSnapshot();
}

int WindowModel::rememberStyle(const std::filesystem::path& path, const std::string& name) {
    for (std::size_t i = 0; i < userStyles_.size(); ++i) {
        // The mark encodes the position in the list, so entries must not be reordered or removed
        // while a mark is in use. A known path keeps its entry and its old name. Paths are
        // compared as written, so two spellings of one file get two entries.
        if (userStyles_[i].path == path) return kFirstUserMark + static_cast<int>(i);
    }
    userStyles_.push_back({path, name.empty() ? utf8FromPath(path.stem()) : name});
    return kFirstUserMark + static_cast<int>(userStyles_.size() - 1);
}

plab::style::StyleDocument WindowModel::documentToSave(const std::filesystem::path& path) const {
    plab::style::StyleDocument copy = document_;
    copy.name = utf8FromPath(path.stem());
    return copy;
}

void WindowModel::setLut(LoadedLut loaded) {
    document_.style.lut = std::move(loaded.reference);
    lut_ = std::move(loaded.lut);
}

void WindowModel::removeLut() {
    document_.style.lut.reset();
    lut_.reset();
}

bool WindowModel::setLutAmount(std::int32_t amount) {
    if (!lut_ || !document_.style.lut) return false;
    const std::int32_t clamped = std::clamp(amount, 0, 100);
    if (document_.style.lut->amount == clamped) return false;
    document_.style.lut->amount = clamped;
    return true;
}

std::int32_t WindowModel::lutAmount() const { return document_.style.lut ? document_.style.lut->amount : 100; }

// An empty style with mark 0 goes the same way as a loaded one, so makeup, LUT and undo are
// cleared too, while correction_ stays.
void WindowModel::resetStyle() { applyStyle(LoadedStyle{}, 0); }

void WindowModel::resetAll() {
    // Cleared first, because resetStyle ends by taking the tool snapshot, which must already see
    // the new correction.
    correction_ = {};
    resetStyle();
}

// ---- capture state --------------------------------------------------------------------------------------

SnapshotChanges WindowModel::takeSnapshot(CameraState next) { return takeSnapshotFrom(next); }

// next gives up its contents: after the swap it holds the previous state. prev is another name for
// state_, so the comparisons have to be made before the swap.
SnapshotChanges WindowModel::takeSnapshotFrom(CameraState& next) {
    SnapshotChanges c;
    const CameraState& prev = state_;
    const bool devicesChanged = next.devices != prev.devices;
    c.cameraSelector = devicesChanged || next.deviceId != prev.deviceId || next.status != prev.status;
    c.modeSelector = next.status != prev.status || next.modes != prev.modes || next.requestedMode != prev.requestedMode;
    c.modeInfo = next.activeMode != prev.activeMode || next.fps != prev.fps || next.switchedToAuto != prev.switchedToAuto;
    if (next.status != prev.status || next.error != prev.error) {
        std::string line = captureStatusLine(next.status, next.error, language_);
        c.statusText = line != statusText_;
        statusText_ = std::move(line);
    }
    if (next.autoRunning != prev.autoRunning || next.status != prev.status) {
        c.autoControls = true;
        autoStatusText_ = next.autoRunning ? text(gradeTexts(language_), GradeText::autoRunning) : "";
    }
    c.faceStatus = next.faceStatus != prev.faceStatus || c.statusText;
    c.makeupStatus = next.makeupStatus != prev.makeupStatus || c.statusText;
    c.frame = next.frame != prev.frame || c.statusText;
    // Taken out before the swap so that the result is applied once and does not stay in state_.
    std::optional<plab::analysis::AutoResult> result = std::move(next.autoResult);
    next.autoResult.reset();
    std::swap(state_, next);

    if (skinPreview_ == SkinPreview::check) skinSummaryText_ = skinSummary();
    if (result) {
        plab::analysis::AutoResult previous;
        const GradeTexts& texts = gradeTexts(language_);
        // previous receives what undoAuto later puts back. The message is set after the step above
        // that clears it, as one snapshot can both end the run and bring the result. When the
        // values are unchanged, an earlier undo stays available.
        if (plab::analysis::applyAutoValues(*result, correction_, document_.style, &previous)) {
            undoValues_ = previous;
            undoAvailable_ = true;
            takeToolSnapshot();
            autoStatusText_ = text(texts, GradeText::autoApplied);
            c.autoApplied = true;
        } else {
            autoStatusText_ = text(texts, GradeText::autoUnchanged);
        }
        c.autoControls = true;
    }
    return c;
}

void WindowModel::undoAuto() {
    if (!undoAvailable_) return;
    plab::analysis::applyAutoValues(undoValues_, correction_, document_.style);
    undoAvailable_ = false;
    autoStatusText_.clear();
    // Keeps the same tool; the call is made for the fresh snapshot, without which a cancel would
    // bring back the values just undone.
    selectTool(tool_);
}

// ---- texts ---------------------------------------------------------------------------------------------------

std::string WindowModel::cameraNameOf(const std::string& id) const {
    for (const CameraDevice& device : state_.devices) {
        if (device.id == id) return device.name;
    }
    return fixed_texts::kNoCamera;
}

std::string WindowModel::cameraSelectorText() const {
    if (state_.devices.empty()) {
        return state_.status == CaptureStatus::searching ? text(mainTexts(language_), MainText::lookingForCameras)
                                                        : fixed_texts::kNoCamera;
    }
    return cameraNameOf(state_.deviceId);
}

bool WindowModel::cameraSelectorEnabled() const {
    return state_.status != CaptureStatus::searching && !state_.devices.empty();
}

std::string WindowModel::modeSelectorText() const {
    return state_.requestedMode ? cameraModeName(*state_.requestedMode) : text(mainTexts(language_), MainText::autoMode);
}

bool WindowModel::modeSelectorEnabled() const { return !state_.modes.empty() && state_.status == CaptureStatus::live; }

std::string WindowModel::modeInfoText() const {
    const MainTexts& texts = mainTexts(language_);
    std::vector<std::string> lines;
    if (state_.activeMode) lines.push_back(std::string(text(texts, MainText::cameraLabel)) + "  " + cameraModeName(*state_.activeMode));
    if (state_.fps > 0) {
        lines.push_back(std::string(text(texts, MainText::previewRate)) + "  " + std::to_string(state_.fps) +
                        fixed_texts::kFpsSuffix);
    }
    if (state_.switchedToAuto) lines.push_back(text(texts, MainText::switchedToAuto));
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

bool WindowModel::autoEnabled() const { return state_.status == CaptureStatus::live && !state_.autoRunning; }

std::string WindowModel::faceStatusText() const {
    // Stays empty when neither the last grade built by updateGrade nor a skin preview needs the
    // face. The camera is tested before the face status, so a detection stored earlier is not
    // shown while the camera is not live.
    if (!faceWorkInUse_ && skinPreview_ == SkinPreview::none) return {};
    const FaceTexts& texts = faceTexts(language_);
    if (state_.status != CaptureStatus::live) return text(texts, FaceText::waitingForCamera);
    switch (state_.faceStatus) {
        case FaceStatus::searching: return text(texts, FaceText::lookingForFace);
        case FaceStatus::detected: return text(texts, FaceText::faceDetected);
        case FaceStatus::unavailable: return text(texts, FaceText::faceDetectionUnavailable);
    }
    return {};
}

std::string WindowModel::makeupStatusText() const {
    if (!makeupTrackingInUse_) return {};
    const FaceTexts& texts = faceTexts(language_);
    if (state_.status != CaptureStatus::live) return text(texts, FaceText::waitingForCamera);
    if (state_.makeupStatus == 1) return text(texts, FaceText::faceDetected);
    if (state_.makeupStatus == 2) return text(makeupTexts(language_), MakeupText::couldNotStart);
    return text(texts, FaceText::lookingForFace);
}

std::string WindowModel::lutNameText() const {
    const GradeTexts& texts = gradeTexts(language_);
    if (!document_.style.lut) return text(texts, GradeText::noLut);
    const std::string& file = document_.style.lut->file;
    return lut_ ? file : std::string(text(texts, GradeText::missingLut)) + fixed_texts::kSeparator + file;
}

std::string WindowModel::myStylesText() const {
    // A mark below kFirstUserMark wraps to a huge unsigned number here; the first test of the
    // condition rejects it, and the second rejects a mark past the end of the list.
    const auto user = static_cast<std::size_t>(markedStyle_ - kFirstUserMark);
    if (markedStyle_ >= kFirstUserMark && user < userStyles_.size()) return userStyles_[user].name;
    return text(gradeTexts(language_), GradeText::myStyles);
}

std::string WindowModel::skinProtectionText() const {
    return text(faceTexts(language_), document_.style.skinProtection ? FaceText::skinProtectionOn : FaceText::skinProtectionOff);
}

std::string WindowModel::makeupToggleText() const {
    return text(makeupTexts(language_), makeup_.enabled ? MakeupText::makeupOn : MakeupText::makeupOff);
}

std::string WindowModel::checkSkinText() const {
    return text(faceTexts(language_), skinPreview_ == SkinPreview::check ? FaceText::closeSkinCheck : FaceText::checkSkin);
}

std::string WindowModel::skinMaskText() const {
    return text(faceTexts(language_), skinPreview_ == SkinPreview::mask ? FaceText::hideSkinMask : FaceText::showSkinMask);
}

std::string WindowModel::obsToggleText() const {
    return text(mainTexts(language_), obsOpen_ ? MainText::closeObsOutput : MainText::openObsOutput);
}

std::string WindowModel::skinSummary() const {
    // The stored diagnostics must also come from check mode: results made for the mask may still
    // arrive after the mode was switched.
    if (skinPreview_ != SkinPreview::check || state_.status != CaptureStatus::live ||
        state_.faceStatus != FaceStatus::detected || state_.skin.preview != SkinPreview::check) {
        return {};
    }
    return plab::skin::skinCheckText(state_.skin.summary, faceTexts(language_));
}

// ---- free functions ---------------------------------------------------------------------------------------------

std::string cameraModeName(const CameraMode& mode) {
    std::string name = std::to_string(mode.width) + fixed_texts::kTimes + std::to_string(mode.height);
    const double rate = frameRate(mode);
    if (rate > 0) {
        // 60/2 leaves no remainder and uses the whole format; 30000/1001 leaves 971 and uses the
        // fractional one. The modulo needs a non-zero fpsDenominator, so it relies on frameRate
        // giving no positive rate for a zero one.
        const bool whole = mode.fpsNumerator % mode.fpsDenominator == 0;
        char text[48];
        std::snprintf(text, sizeof text, whole ? fixed_texts::kWholeFpsFormat : fixed_texts::kFractionalFpsFormat, rate);
        name += text;
    }
    return name;
}

std::optional<std::int32_t> parseNumberField(const std::string& text) {
    // Seven characters keep the number at 9999999 or below, so neither strtol nor the final cast
    // can overflow. The rest is ignored: "12345678" reads as 1234567.
    const std::string head = text.substr(0, 7);
    const char* begin = head.c_str();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin) return std::nullopt;
    // strtol also takes "   " and "+" as nothing read; at least one digit must have been used.
    bool digit = false;
    for (const char* p = begin; p < end; ++p) digit = digit || (*p >= '0' && *p <= '9');
    if (!digit) return std::nullopt;
    // Trailing white space is accepted and anything else refuses the field: "12 " gives 12, "12a"
    // gives nothing.
    for (const char* p = end; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\v' && *p != '\f') return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace lumetra::ui
