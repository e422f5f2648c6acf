#pragma once
// Everything the main window holds and every change its controls make, without a toolkit:
// the scene correction, the style, the window's makeup, the LUT, the tools and their
// snapshot, the style list, the skin preview, and the capture state last read. A shell
// (the Qt window) turns clicks into calls here and shows what comes back.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_api/capture_state.h"
#include "app/files/grade_files.h"
#include "app/texts/language.h"
#include "app/ui/controls.h"
#include "app/ui/layout.h"
#include "app/ui/slider_table.h"
#include "engine/analysis/auto_result.h"
#include "engine/lut/cube.h"
#include "engine/style/style.h"

namespace lumetra::ui {

// One entry of My styles: the file it came from or went to, and the name it shows.
struct UserStyle {
    std::filesystem::path path;
    std::string name;
};

// What opening a tool remembers, so Cancel can go back.
struct ToolSnapshot {
    std::array<std::int32_t, kFrameSliders> frame{};
    std::array<plab::style::HslAdjustment, plab::style::kHslChannelCount> hsl{};
};

// What changed between two capture snapshots, so the shell updates only those controls.
struct SnapshotChanges {
    bool cameraSelector = false;  // its text or enabled state
    bool modeSelector = false;
    bool modeInfo = false;
    bool statusText = false;
    bool autoControls = false;  // the Auto button's enabled state and the auto status
    bool faceStatus = false;
    bool makeupStatus = false;
    bool frame = false;  // another frame to show
    bool autoApplied = false;  // an auto result changed sliders: refresh them all and the grade
};

// Marks: 0 none, 1..12 a built-in style, 13 + i the user style at position i.
inline constexpr int kFirstUserMark = 13;

class WindowModel {
public:
    explicit WindowModel(Language language);

    Language language() const { return language_; }

    // ---- state, read ----------------------------------------------------------------------
    const plab::style::SceneCorrection& correction() const { return correction_; }
    const plab::style::StyleDocument& document() const { return document_; }
    const plab::style::StyleMakeup& makeup() const { return makeup_; }
    const std::shared_ptr<const plab::lut::CubeLut>& lut() const { return lut_; }
    bool undoAvailable() const { return undoAvailable_; }
    const std::vector<UserStyle>& userStyles() const { return userStyles_; }
    int markedStyle() const { return markedStyle_; }
    int hslChannel() const { return hslChannel_; }
    Page page() const { return page_; }
    Tool tool() const { return tool_; }
    const std::string& statusText() const { return statusText_; }
    const std::string& autoStatusText() const { return autoStatusText_; }
    const std::string& skinSummaryText() const { return skinSummaryText_; }
    SkinPreview skinPreview() const { return skinPreview_; }
    bool faceWorkInUse() const { return faceWorkInUse_; }
    bool makeupTrackingInUse() const { return makeupTrackingInUse_; }
    // The capture state last read.
    const CameraState& state() const { return state_; }
    bool obsOpen() const { return obsOpen_; }

    LayoutState layoutState() const;

    // ---- pages and the OBS window ------------------------------------------------------------
    // A page opens scrolled to its top.
    void selectPage(Page page) {
        page_ = page;
        sidebarScroll_ = 0;
    }
    std::int32_t sidebarScroll() const { return sidebarScroll_; }
    void setSidebarScroll(std::int32_t scroll) { sidebarScroll_ = scroll < 0 ? 0 : scroll; }
    void setObsOpen(bool open) { obsOpen_ = open; }

    // ---- sliders and tools ----------------------------------------------------------------
    std::int32_t sliderValue(Slider slider) const;
    // Sets a slider's value, clamped to its range; false when nothing changed.
    bool setSlider(Slider slider, std::int32_t value);
    bool sliderEnabled(Slider slider) const;
    TrackAppearance sliderAppearance(Slider slider) const;

    void selectTool(Tool tool);
    void resetOrCancelTool(bool cancel);
    void selectHslChannel(int channel);
    // The value badge of a tool button: the tool's non-zero values ("+12 · -5"), or for the
    // HSL tool the number of channels with any change.
    std::string toolBadge(Tool tool) const;
    bool hslChannelChanged(int channel) const;

    // ---- Face and Makeup pages --------------------------------------------------------------
    void toggleSkinProtection();
    void toggleMakeup();
    void setMakeupColor(bool lips, plab::style::StyleColor color);
    // The two preview buttons: a mode switches itself off and the other one off.
    void toggleSkinPreview(SkinPreview mode);

    // ---- the grade -----------------------------------------------------------------------------
    PreviewGrade currentGrade() const;
    // Brings the style's makeup section in step with the window, works out whether face work
    // and face tracking are in use, and returns the grade to send.
    PreviewGrade updateGrade();

    // ---- styles and LUT ---------------------------------------------------------------------
    void applyStyle(LoadedStyle loaded, int mark);
    int rememberStyle(const std::filesystem::path& path, const std::string& name);
    void markStyle(int mark) { markedStyle_ = mark; }
    // A style document ready to save under path: the current one named after the file.
    plab::style::StyleDocument documentToSave(const std::filesystem::path& path) const;
    void setLut(LoadedLut loaded);
    void removeLut();
    bool setLutAmount(std::int32_t amount);
    std::int32_t lutAmount() const;
    bool lutStrengthEnabled() const { return lut_ != nullptr; }
    bool removeLutEnabled() const { return document_.style.lut.has_value(); }
    void resetAll();
    void resetStyle();

    // ---- capture state ------------------------------------------------------------------------
    // Takes a new snapshot and says what to update. An auto result in it is applied here.
    SnapshotChanges takeSnapshot(CameraState next);
    // The same, leaving the previous state in next: a window that reads every snapshot into
    // that one state reuses its storage from frame to frame.
    SnapshotChanges takeSnapshotFrom(CameraState& next);
    void undoAuto();

    // ---- texts ----------------------------------------------------------------------------------
    std::string cameraSelectorText() const;
    bool cameraSelectorEnabled() const;
    std::string modeSelectorText() const;
    bool modeSelectorEnabled() const;
    std::string modeInfoText() const;
    bool autoEnabled() const;
    std::string faceStatusText() const;
    std::string makeupStatusText() const;
    std::string lutNameText() const;
    std::string myStylesText() const;
    std::string skinProtectionText() const;
    std::string makeupToggleText() const;
    std::string checkSkinText() const;
    std::string skinMaskText() const;
    std::string obsToggleText() const;
    // The skin check's summary lines for the kept state.
    std::string skinSummary() const;

private:
    std::int32_t* sliderField(Slider slider);
    void takeToolSnapshot();
    std::string cameraNameOf(const std::string& id) const;

    Language language_;
    plab::style::SceneCorrection correction_;
    plab::style::StyleDocument document_;
    plab::style::StyleMakeup makeup_;
    std::shared_ptr<const plab::lut::CubeLut> lut_;
    plab::analysis::AutoResult undoValues_;
    bool undoAvailable_ = false;
    std::vector<UserStyle> userStyles_;
    int markedStyle_ = 0;
    int hslChannel_ = 0;
    Page page_ = Page::frame;
    std::int32_t sidebarScroll_ = 0;
    Tool tool_ = Tool::exposure;
    ToolSnapshot snapshot_;
    std::string statusText_;
    std::string autoStatusText_;
    std::string skinSummaryText_;
    SkinPreview skinPreview_ = SkinPreview::none;
    bool faceWorkInUse_ = true;
    bool makeupTrackingInUse_ = false;
    CameraState state_;
    bool obsOpen_ = false;
};

// "1920 × 1080 · 30 FPS", "1280 × 720 · 29.97 FPS", or the size alone without a rate.
std::string cameraModeName(const CameraMode& mode);

// A number field's text read as the C library's strtol would with base 10: leading white
// space and a sign, at least one digit, nothing but white space after. At most the first
// 7 characters count.
std::optional<std::int32_t> parseNumberField(const std::string& text);

}  // namespace lumetra::ui
