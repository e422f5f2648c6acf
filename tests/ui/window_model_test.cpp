/*
 * Checks the window's model without a window: the tests feed it slider values, tool and style
 * choices and capture snapshots, then read back the stored numbers and the texts and enabled flags
 * meant for display. The first three tests call free text and parsing functions; the others each
 * build their own English model, so no state passes between them. Camera states mostly come from
 * liveState or autoApplied and enter through takeSnapshot, whose returned flags say what changed.
 * Where makeup tracking is checked, updateGrade must run after the edit and before the check.
 */
#include "app/ui/window_model.h"

#include <gtest/gtest.h>

#include "app/capture_api/capture_codes.h"
#include "app/files/builtin_styles.h"
#include "app/texts/texts.h"
#include "app/ui/capture_status.h"

namespace lumetra::ui {
namespace {

// Each call makes a new PreviewFrame, so two live states differ in their frame pointer even though
// all the other values are equal.
CameraState liveState() {
    CameraState s;
    s.status = CaptureStatus::live;
    s.devices = {{"a", "Camera A"}};
    s.deviceId = "a";
    s.modes = {{640, 480, 30, 1}};
    s.activeMode = CameraMode{640, 480, 30, 1};
    s.fps = 30;
    s.frame = std::make_shared<PreviewFrame>();
    return s;
}

// A live state carrying an auto result that sets the exposure.
CameraState autoApplied(std::int32_t exposure) {
    CameraState s = liveState();
    plab::analysis::AutoResult result;
    // The slots are indexed by the AutoSlot value. Only the exposure slot is filled here; the
    // others stay as AutoResult creates them.
    result.slots[static_cast<std::size_t>(plab::analysis::AutoSlot::exposure)] = exposure;
    s.autoResult = result;
    return s;
}

// A failure line ends with two spaces and the code as eight hex digits, except for kStreamEnded,
// which stands alone. The last case casts 9, a value outside the named states used here, and
// expects an empty line.
TEST(StatusTexts, EveryCaptureStateAndCode) {
    struct Case {
        CaptureStatus status;
        std::int32_t error;
        std::string expected;
    };
    const Case cases[] = {
        {CaptureStatus::searching, 0, "Looking for cameras…"},
        {CaptureStatus::opening, 0, "Opening camera…"},
        {CaptureStatus::live, 0, "Live preview"},
        {CaptureStatus::noCameras, 0, "No cameras found. Connect a camera and click Refresh."},
        {CaptureStatus::failed, kAccessDenied, std::string(cameraBlockedText(Language::english)) + "  [0x80070005]"},
        {CaptureStatus::failed, kCameraTimeout,
         "The camera has stopped sending video. Click Refresh to reconnect.  [0x800705B4]"},
        {CaptureStatus::failed, kEndOfStream,
         "Cannot start the camera. Check the connection and click Refresh.  [0xC00D3E84]"},
        {CaptureStatus::failed, kStreamEnded, "The video stream ended."},
        {static_cast<CaptureStatus>(9), 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captureStatusLine(c.status, c.error, Language::english), c.expected);
    }
    EXPECT_EQ(captureStatusLine(CaptureStatus::live, 0, Language::russian), "Живой предпросмотр");
    EXPECT_EQ(captureStatusLine(CaptureStatus::failed, kStreamEnded, Language::russian), "Видеопоток закончился.");
}

// The rate is numerator over denominator with at most two decimals: 30000 / 1001 gives 29.97,
// while 30 / 1 shows no decimals. A rate of 0 / 0 leaves the FPS part out altogether.
TEST(CameraModeNames, WholeAndFractionalRates) {
    EXPECT_EQ(cameraModeName({1920, 1080, 30, 1}), "1920 × 1080 · 30 FPS");
    EXPECT_EQ(cameraModeName({1280, 720, 30000, 1001}), "1280 × 720 · 29.97 FPS");
    EXPECT_EQ(cameraModeName({640, 480, 60, 1}), "640 × 480 · 60 FPS");
    EXPECT_EQ(cameraModeName({640, 480, 0, 0}), "640 × 480");
}

// Spaces around the number and a leading sign are accepted, but a letter after the digits or a
// sign without digits gives no value. Only the first seven digits of an overlong entry count, so
// 1234567890 becomes 1234567. Slider ranges play no part yet: 250 comes back as it is.
TEST(NumberFields, ParseLikeStrtol) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {{"42", 42},   {"  -7", -7}, {"+12 ", 12},  {"250", 250}, {"", std::nullopt},
                          {"abc", std::nullopt}, {"12a", std::nullopt}, {"-", std::nullopt}, {" ", std::nullopt},
                          {"1234567890", 1234567}};
    for (const Case& c : cases) EXPECT_EQ(parseNumberField(c.text), c.value) << '"' << c.text << '"';
}

// setSlider returns whether the stored value changed after clamping, not whether the input was in
// range. So 250 returns true, because exposure moves from 0 to 100, while -7 for evenness returns
// false, because it clamps to the 0 already there.
TEST(Sliders, ClampToTheirRanges) {
    WindowModel model(Language::english);
    EXPECT_TRUE(model.setSlider(Slider::exposure, 250));
    EXPECT_EQ(model.correction().exposure, 100);
    EXPECT_TRUE(model.setSlider(Slider::highlights, 30));
    EXPECT_TRUE(model.setSlider(Slider::highlights, -50));  // 0..100
    EXPECT_EQ(model.document().style.highlightRecovery, 0);
    EXPECT_FALSE(model.setSlider(Slider::evenness, -7));    // already at the bottom of 0..100
    EXPECT_TRUE(model.setSlider(Slider::lipstick, 60));
    EXPECT_EQ(model.makeup().lips.strength, 60);
}

TEST(Tools, CancelRestoresTheOpenToolOnlyAndResetClearsIt) {
    WindowModel model(Language::english);
    model.selectTool(Tool::exposure);
    model.setSlider(Slider::exposure, 30);
    // Switching tools keeps what the previous one set, and the later cancel goes back to the
    // values at the moment this tool was opened: temperature 40 and tint -20 return to 0, exposure
    // remains 30.
    model.selectTool(Tool::whiteBalance);  // exposure stays 30
    model.setSlider(Slider::temperature, 40);
    model.setSlider(Slider::tint, -20);
    model.resetOrCancelTool(true);
    EXPECT_EQ(model.correction().exposure, 30);
    EXPECT_EQ(model.correction().temperature, 0);
    EXPECT_EQ(model.correction().tint, 0);
    EXPECT_EQ(model.tool(), Tool::none);

    // True cancels, restoring the whole tool and closing it; false resets and leaves the tool
    // open. For HSL the reset touches the selected channel 5 alone, whereas the cancel also takes
    // back the hue of 10 in channel 2.
    model.selectTool(Tool::hsl);
    model.selectHslChannel(2);
    model.setSlider(Slider::hue, 10);
    model.selectHslChannel(5);
    model.setSlider(Slider::lightness, -15);
    model.resetOrCancelTool(false);  // only the selected channel
    EXPECT_EQ(model.document().style.hsl[5].l, 0);
    EXPECT_EQ(model.document().style.hsl[2].h, 10);
    EXPECT_EQ(model.tool(), Tool::hsl);
    model.resetOrCancelTool(true);  // every channel back
    EXPECT_EQ(model.document().style.hsl[2].h, 0);
}

// A badge lists the changed values with their signs in a fixed order, not in the order they were
// set: highlights were set before texture but come last. The HSL badge counts changed channels
// instead, here channels 1 and 6.
TEST(Tools, BadgesShowChangedValues) {
    WindowModel model(Language::english);
    model.setSlider(Slider::sharpness, 12);
    model.setSlider(Slider::highlights, 5);
    model.setSlider(Slider::texture, -3);
    EXPECT_EQ(model.toolBadge(Tool::detail), "+12 · -3 · +5");
    EXPECT_EQ(model.toolBadge(Tool::exposure), "");
    model.selectHslChannel(1);
    model.setSlider(Slider::hslSaturation, 4);
    model.selectHslChannel(6);
    model.setSlider(Slider::hue, -4);
    EXPECT_EQ(model.toolBadge(Tool::hsl), "2");
}

// Being switched on is not enough for tracking to be in use: at least one strength must be above
// zero. With lipstick at 0 nothing is left to draw, and a contouring of 5 brings tracking back.
TEST(Makeup, AllStrengthsZeroIsNotTracking) {
    WindowModel model(Language::english);
    model.toggleMakeup();
    model.setSlider(Slider::lipstick, 0);
    model.updateGrade();
    EXPECT_FALSE(model.makeupTrackingInUse());
    model.setSlider(Slider::contouring, 5);
    model.updateGrade();
    EXPECT_TRUE(model.makeupTrackingInUse());
    // A style without makeup takes the window's once it was touched.
    EXPECT_TRUE(model.document().style.makeup.has_value());
}

// updateGrade alone must not write makeup into the style; only a change to the makeup does that,
// as the previous test shows.
TEST(Makeup, UntouchedMakeupStaysOutOfTheStyle) {
    WindowModel model(Language::english);
    model.updateGrade();
    EXPECT_FALSE(model.document().style.makeup.has_value());
}

// A user style is identified by its path. Remembering a.json again returns its first mark and
// keeps the name "Warm", and an empty name falls back to the file name without extension, so
// b.json becomes "b". Marks count up from kFirstUserMark in the order of the list.
TEST(Styles, RememberingAFileTwiceKeepsOneEntry) {
    WindowModel model(Language::english);
    EXPECT_EQ(model.rememberStyle("/styles/a.json", "Warm"), kFirstUserMark);
    EXPECT_EQ(model.rememberStyle("/styles/b.json", ""), kFirstUserMark + 1);
    EXPECT_EQ(model.rememberStyle("/styles/a.json", "Other name"), kFirstUserMark);
    ASSERT_EQ(model.userStyles().size(), 2u);
    EXPECT_EQ(model.userStyles()[0].name, "Warm");
    EXPECT_EQ(model.userStyles()[1].name, "b");
    model.markStyle(kFirstUserMark + 1);
    EXPECT_EQ(model.myStylesText(), "b");
}

TEST(Styles, ApplyingAStyleTakesItsMakeupAndLutAndClearsUndo) {
    WindowModel model(Language::english);
    model.takeSnapshot(autoApplied(40));
    ASSERT_TRUE(model.undoAvailable());
    // Overwrites the 40 from the auto result, so the later check for 20 proves that applyStyle
    // keeps the current scene value and does not go back to an earlier one.
    model.setSlider(Slider::exposure, 20);
    LoadedStyle withMakeup = loadBuiltinStyle(204);
    // The built-in style must carry makeup of its own, since the optional is dereferenced here
    // without a check.
    withMakeup.document.style.makeup->enabled = true;
    withMakeup.document.style.makeup->contour = 30;
    model.applyStyle(withMakeup, 5);
    EXPECT_EQ(model.markedStyle(), 5);
    EXPECT_FALSE(model.undoAvailable());
    EXPECT_EQ(model.correction().exposure, 20);  // the scene is not part of a style
    EXPECT_TRUE(model.makeup().enabled);
    EXPECT_EQ(model.makeup().contour, 30);
    // Unlike applying a style, a full reset also clears the scene corrections, along with the
    // makeup and the style mark.
    model.resetAll();
    EXPECT_EQ(model.correction().exposure, 0);
    EXPECT_FALSE(model.makeup().enabled);
    EXPECT_EQ(model.markedStyle(), 0);
}

// The LUT stays in the document, so its name can be shown and it can be removed, but it has no
// effect: the grade's amount is 0 in spite of the strength of 80, and the strength control is
// disabled.
TEST(Styles, MissingLutFileIsNamedAndLeftOutOfTheGrade) {
    WindowModel model(Language::english);
    LoadedStyle missingLut;  // a style whose LUT file was not found
    missingLut.document.style.lut = plab::style::StyleLut{"look.cube", 80, ""};
    model.applyStyle(missingLut, 0);
    EXPECT_EQ(model.lutNameText(), "Missing LUT file · look.cube");
    EXPECT_TRUE(model.removeLutEnabled());
    EXPECT_FALSE(model.lutStrengthEnabled());
    EXPECT_EQ(model.currentGrade().uniforms.lutAmount, 0.0f);
    model.removeLut();
    EXPECT_EQ(model.lutNameText(), "No LUT loaded");
}

TEST(Snapshots, TextsFollowTheCaptureState) {
    WindowModel model(Language::english);
    EXPECT_EQ(model.cameraSelectorText(), "Looking for cameras…");
    EXPECT_FALSE(model.cameraSelectorEnabled());

    CameraState none;
    none.status = CaptureStatus::noCameras;
    SnapshotChanges changes = model.takeSnapshot(none);
    EXPECT_TRUE(changes.statusText && changes.cameraSelector);
    EXPECT_EQ(model.cameraSelectorText(), "—");
    EXPECT_EQ(model.statusText(), "No cameras found. Connect a camera and click Refresh.");

    changes = model.takeSnapshot(liveState());
    EXPECT_EQ(model.cameraSelectorText(), "Camera A");
    EXPECT_TRUE(model.modeSelectorEnabled());
    EXPECT_EQ(model.modeInfoText(), "Camera  640 × 480 · 30 FPS\nPreview  30 FPS");
    EXPECT_TRUE(model.autoEnabled());
    EXPECT_EQ(model.faceStatusText(), "Looking for a face…");  // skin protection is on by default

    CameraState again = liveState();
    // liveState made a new frame, which would count as a change. Sharing the pointer already held
    // by the model makes the two snapshots equal, so none of the checked flags may be set.
    again.frame = model.state().frame;
    changes = model.takeSnapshot(again);
    EXPECT_FALSE(changes.statusText || changes.frame || changes.modeInfo);
}

// Taking the snapshot is what applies the result; no further call is needed. Undo then returns
// exposure from 40 to its value before that, 0, and is used up by doing so.
TEST(Snapshots, AutoResultIsAppliedOnceWithUndo) {
    WindowModel model(Language::english);
    model.takeSnapshot(liveState());
    const SnapshotChanges changes = model.takeSnapshot(autoApplied(40));
    EXPECT_TRUE(changes.autoApplied);
    EXPECT_EQ(model.correction().exposure, 40);
    EXPECT_TRUE(model.undoAvailable());
    EXPECT_EQ(model.autoStatusText(), "Auto adjustments applied.");
    model.undoAuto();
    EXPECT_EQ(model.correction().exposure, 0);
    EXPECT_FALSE(model.undoAvailable());
}

TEST(SkinSummary, LinesFromTheCheck) {
    WindowModel model(Language::english);
    model.toggleSkinPreview(SkinPreview::check);
    // The state repeats the preview the model asked for and reports a face, but has no summary at
    // first. That is the case in which the text speaks of too few samples.
    CameraState s = liveState();
    s.faceStatus = FaceStatus::detected;
    s.skin.preview = SkinPreview::check;
    model.takeSnapshot(s);
    EXPECT_EQ(model.skinSummaryText(), "Not enough skin samples");
    plab::skin::SkinSummary summary;
    summary.chroma = 0.05f;
    summary.hueZone = 1;
    // The shift is shown as a rounded size without its sign, so -7.4 becomes 7°. The ratio is
    // shown as its distance from 1: 1.126 gives +13%. The clipped share of 0.031 gives 3%.
    summary.hueShift = -7.4f;
    summary.chromaRatio = 1.126f;
    summary.clipShare = 0.031f;
    s.skin.summary = summary;
    model.takeSnapshot(s);
    EXPECT_EQ(model.skinSummaryText(), "Red-magenta shift 7°\nSaturation change +13%\nClipped highlights 3%");
    // Check and mask switch each other off.
    model.toggleSkinPreview(SkinPreview::mask);
    EXPECT_EQ(model.skinPreview(), SkinPreview::mask);
    EXPECT_EQ(model.checkSkinText(), "Check skin");
    EXPECT_EQ(model.skinMaskText(), "Hide skin mask");
}

}  // namespace
}  // namespace lumetra::ui
