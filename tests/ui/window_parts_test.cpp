// The pieces every shell shares: the slider track's behaviour, where a save goes, the OBS
// window's rules, fitting a frame, and what the painters draw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/control_traits.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_presenter.h"
#include "app/ui/obs_output.h"
#include "app/ui/track.h"
#include "app/ui/video_frame.h"
#include "tests/ui/fake_dialogs.h"
#include "tests/ui/presenter_doubles.h"

namespace lumetra::ui {
namespace {

// The pointer marks the thumb's middle, so 9 pixels are taken off first: x = 100 leaves 91 of 182,
// half the range, which is 50 for 0..100 and 0 for -100..100. Positions beyond the ends clamp, and
// a track narrower than the thumb gives the minimum, with no room to divide by. thumbLeft goes the
// other way, from value to left edge.
TEST(Track, PositionsFollowTheThumbArithmetic) {
    struct Case {
        int x, width, minimum, expected;
    };
    // A 200-pixel track of 0..100: the thumb's 18 pixels leave 182 to move in.
    const Case cases[] = {{9, 200, 0, 0},      {191, 200, 0, 100},  {100, 200, 0, 50},  {0, 200, 0, 0},
                          {500, 200, 0, 100},  {100, 200, -100, 0}, {9, 200, -100, -100}, {5, 10, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(TrackInput::valueAt(c.x, c.width, c.minimum, 100), c.expected) << c.x;
    EXPECT_EQ(TrackInput::thumbLeft(50, 200, 0, 100), 91);
    EXPECT_EQ(TrackInput::thumbLeft(-100, 200, -100, 100), 0);
}

// The steps build on each other: each call starts from the value and the last press left by the
// one before. A returned number is the new value, and nullopt means that nothing changed. The last
// three arguments of press are the time, the longest gap for a double-click and the distance
// allowed between its two presses.
TEST(Track, ClicksDragsKeysAndTheWheel) {
    TrackInput track;
    track.setRange(-100, 100);
    track.setResetValue(0);
    EXPECT_EQ(track.press(191, 10, 200, 1000, 500, 2), 100);
    EXPECT_EQ(track.drag(100, 10, 200, 2), 0);  // away from the first click
    track.release();
    // That drag left the first click: the next press is a new first click, not a reset.
    EXPECT_EQ(track.press(191, 10, 200, 1100, 500, 2), 100);
    // 200 ms after the press at 1100 and one pixel away, so within the limits of 500 and 2. The
    // result is the reset value 0, not the value under the pointer.
    track.release();
    // A second press close by and soon enough resets, even without a double-click event.
    EXPECT_EQ(track.press(192, 11, 200, 1300, 500, 2), 0);
    EXPECT_EQ(track.press(191, 10, 200, 2000, 500, 2), 100);
    track.release();
    // 600 ms have passed since the press at 2000, so this counts as a new first click. It lands on
    // the 100 already set and therefore reports no change.
    EXPECT_EQ(track.press(191, 10, 200, 2600, 500, 2), std::nullopt) << "too late for a double-click, same value";
    EXPECT_EQ(track.doubleClick(), 0);
    EXPECT_EQ(track.doubleClick(), std::nullopt);
    EXPECT_EQ(track.key(TrackInput::Key::right), 1);
    // Up lowers the value and page down raises it by 10, so the vertical keys run from small at
    // the top to large at the bottom.
    EXPECT_EQ(track.key(TrackInput::Key::up), 0);
    EXPECT_EQ(track.key(TrackInput::Key::pageDown), 10);
    EXPECT_EQ(track.key(TrackInput::Key::home), -100);
    EXPECT_EQ(track.key(TrackInput::Key::left), std::nullopt);
    EXPECT_EQ(track.wheel(3), -97);
    EXPECT_EQ(track.key(TrackInput::Key::end), 100);
    EXPECT_FALSE(track.setValue(250));  // clamped to 100, which it already is
}

// The filters are pairs of description and pattern, each ended by a null character, and the
// literal's own terminator closes the list. Filter numbers start at 1, and 7, past the end, falls
// back to the first. Of "*.jpg;*.jpeg" the first pattern counts. An extension that was typed is
// kept with its case, and the dot in the folder "a.b" is not taken for one.
TEST(SavedPath, ATypedNameWithoutExtensionTakesTheFiltersFirst) {
    const char* photo = "PNG image (*.png)\0*.png\0JPEG image (*.jpg)\0*.jpg;*.jpeg\0";
    const char* style = "Lumetra style (*.json)\0*.json\0";
    struct Case {
        const char* filters;
        const char* typed;
        int filter;
        const char* expected;
    };
    const Case cases[] = {
        {photo, "out", 1, "out.png"},  {photo, "out", 2, "out.jpg"},      {photo, "out.JPEG", 1, "out.JPEG"},
        {photo, "out", 7, "out.png"},  {style, "mine", 1, "mine.json"},   {style, "a.b/mine", 1, "a.b/mine.json"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(savedPath({c.typed, c.filter}, c.filters), std::filesystem::path(c.expected)) << c.typed;
    }
}

// The window opens 24 pixels right of and 48 below the given corner, then is moved back inside the
// work area: 1700 + 24 would pass the right edge, so the left becomes 1920 - 640 = 1280. The size
// is never reduced, which is why the top left corner wins when the window does not fit.
TEST(ObsOutput, OpensBesideTheMainWindowInsideTheWorkArea) {
    const Rect work{0, 0, 1920, 1040};
    EXPECT_EQ(obsOutputPlacement(100, 50, 640, 360, work), (Rect{124, 98, 640, 360}));
    EXPECT_EQ(obsOutputPlacement(1700, 900, 640, 360, work), (Rect{1280, 680, 640, 360}));
    EXPECT_EQ(obsOutputPlacement(-500, -500, 640, 360, work), (Rect{0, 0, 640, 360}));
    // Larger than the screen: stuck to the work area's top left.
    EXPECT_EQ(obsOutputPlacement(100, 100, 4000, 3000, {10, 20, 1920, 1040}), (Rect{10, 20, 4000, 3000}));
}

TEST(ObsOutput, TheClientAreaFollowsTheFrame) {
    const auto frame = [](std::int32_t w, std::int32_t h) {
        auto f = std::make_shared<PreviewFrame>();
        f->width = w;
        f->height = h;
        return SharedFrame(f);
    };
    // Without a frame the size is 640 × 360. The first frame has the same size, so it asks for a
    // repaint but no resize.
    ObsOutputFrame shown(nullptr);
    EXPECT_EQ(shown.width(), 640);
    EXPECT_EQ(shown.height(), 360);
    const SharedFrame first = frame(640, 360);
    ObsOutputFrame::Change change = shown.publish(first);
    EXPECT_TRUE(change.repaint);
    EXPECT_FALSE(change.resize);
    // The same frame published again needs no repaint.
    change = shown.publish(first);
    EXPECT_FALSE(change.repaint);
    change = shown.publish(frame(480, 640));
    EXPECT_TRUE(change.resize);
    EXPECT_EQ(shown.width(), 480);
    EXPECT_EQ(shown.height(), 640);
}

// A canvas that keeps what was drawn in a form a test can read.
class RecordingCanvas : public Canvas {
public:
    std::vector<std::pair<RectF, Rgb>> fills;
    std::vector<std::string> texts;
    std::vector<Rect> pictures;
    int paths = 0;

    void fill(const RectF& rect, Rgb color) override { fills.emplace_back(rect, color); }
    void fillPath(const Path&, Rgb, std::uint8_t) override { ++paths; }
    void strokePath(const Path&, Rgb, double) override { ++paths; }
    void ellipse(const RectF&, std::optional<Rgb>, std::optional<Rgb>, double, std::uint8_t) override { ++paths; }
    void gradientBar(const RectF&, double, Rgb, std::optional<Rgb>, Rgb) override { ++paths; }
    void text(const RectF&, std::string_view text, FontRole, Rgb, TextFormat) override { texts.emplace_back(text); }
    // Seven units for each byte, whatever the font, so layout that depends on text width gives the
    // same result on every machine.
    double textWidth(std::string_view text, FontRole) override { return 7.0 * static_cast<double>(text.size()); }
    void picture(const Rect& target, const std::uint8_t*, std::int32_t, std::int32_t) override {
        pictures.push_back(target);
    }
    void focusRect(const RectF&, Rgb) override {}
};

// The frame is scaled to the tighter side and rounded down: 1000 / 640 × 360 = 562.5 gives 562,
// and (1000 - 562) / 2 = 219 is the top. In the 4:3 case the height limits instead, and the width
// becomes 581. An empty target still yields a 1 × 1 rectangle, so the size is never zero.
TEST(VideoFrame, FittedWithBarsAroundNeverUnder) {
    EXPECT_EQ(fittedFrameRect({0, 0, 1000, 1000}, 640, 360), (Rect{0, 219, 1000, 562}));
    EXPECT_EQ(fittedFrameRect({0, 0, 0, 0}, 640, 360), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(fittedFrameRect({10, 20, 780, 436}, 640, 480), (Rect{109, 20, 581, 436}));

    PreviewFrame frame;
    frame.width = 640;
    frame.height = 360;
    frame.pixels.assign(640 * 360, 0);
    RecordingCanvas canvas;
    drawVideoFrame(canvas, {0, 0, 1000, 1000}, &frame);
    ASSERT_EQ(canvas.pictures.size(), 1u);
    EXPECT_EQ(canvas.pictures[0], (Rect{0, 219, 1000, 562}));
    // The bars cover just what the picture leaves free. The lower one starts at 219 + 562 = 781,
    // and 219 more pixels reach the bottom at 1000.
    ASSERT_EQ(canvas.fills.size(), 2u);  // the bars above and below
    EXPECT_EQ(canvas.fills[0].first, RectF(0, 0, 1000, 219));
    EXPECT_EQ(canvas.fills[1].first, RectF(0, 781, 1000, 219));

    RecordingCanvas empty;
    drawVideoFrame(empty, {0, 0, 100, 50}, nullptr);
    EXPECT_TRUE(empty.pictures.empty());
    ASSERT_EQ(empty.fills.size(), 1u);
    EXPECT_EQ(empty.fills[0].second, colors::black);
}

TEST(Painting, ThePreviewShowsTheStatusWithoutAFrame) {
    // The view and the dialogs are declared before the presenter that takes them, so they are
    // destroyed after it.
    testing::RecordingView view;
    testing::FakeDialogs dialogs;
    MainPresenter presenter(Language::english, view, dialogs);
    RecordingCanvas canvas;
    presenter.paintPreview(canvas, {0, 0, 780, 436});
    EXPECT_EQ(canvas.texts, std::vector<std::string>{"Looking for cameras…"});

    auto engine = std::make_unique<testing::ScriptedEngine>();
    // The state has to be set before the engine is moved into the presenter, because the test's
    // own pointer is empty afterwards. captureNotified then plays the part of the engine's signal
    // that there is something new to fetch.
    engine->state = testing::liveCamera();
    presenter.start(std::move(engine));
    presenter.captureNotified();
    RecordingCanvas live;
    presenter.paintPreview(live, {0, 0, 780, 436});
    EXPECT_EQ(live.texts, std::vector<std::string>{"Live preview"});  // the badge over the frame
}

// Sharpness is the only changed value of the Detail tool, so its badge is "+12" without the other
// parts. The label is drawn before the badge, and the comparison depends on that order.
TEST(Painting, ButtonsDrawTheirTextAndTheToolsTheirBadge) {
    testing::RecordingView view;
    testing::FakeDialogs dialogs;
    MainPresenter presenter(Language::english, view, dialogs);
    presenter.model().setSlider(Slider::sharpness, 12);
    RecordingCanvas tool;
    presenter.paintButton(tool, toolButton(5), {116, 86, "Detail"});
    EXPECT_EQ(tool.texts, (std::vector<std::string>{"Detail", "+12"}));
    RecordingCanvas removeLut;
    presenter.paintButton(removeLut, Control::removeLut, {24, 23, "Remove LUT"});
    EXPECT_TRUE(removeLut.texts.empty());  // an icon, no text
    RecordingCanvas style;
    presenter.paintButton(style, builtinStyleButton(0), {111, 48, initialText(builtinStyleButton(0), Language::english)});
    ASSERT_EQ(style.texts.size(), 1u);
    EXPECT_EQ(style.texts[0], initialText(builtinStyleButton(0), Language::english));
}

TEST(ControlTraitss, EveryControlHasItsKindTextAndTooltip) {
    EXPECT_EQ(initialText(Control::builtinStyle8, Language::english), "Amber Room");
    EXPECT_EQ(initialText(Control::tabFrame, Language::russian), "Кадр");
    EXPECT_EQ(initialText(Control::obsHeading, Language::russian), "OBS");
    EXPECT_EQ(tooltipText(Control::removeLut, Language::english), "Remove LUT");
    EXPECT_EQ(tooltipText(hslChannelButton(1), Language::english), "Orange");
    EXPECT_EQ(tooltipText(Control::refresh, Language::english), "");
    EXPECT_EQ(sliderName(Slider::exposure, Language::russian), "Экспозиция");
    EXPECT_EQ(sliderName(Slider::contouring, Language::english), "Contouring");
    EXPECT_EQ(sliderName(Slider::hue, Language::english), "Hue");
    EXPECT_EQ(controlTraits(Control::modeInfo).kind, ControlKind::status);
    EXPECT_EQ(controlTraits(Control::standardHeading).font, FontRole::small);
    // Walks every control by number, which needs the Control values to run from 0 to kControlCount
    // - 1 without gaps. A button added without an English text fails here, and the number printed
    // tells which one.
    for (std::size_t c = 0; c < kControlCount; ++c) {
        const ControlTraits& traits = controlTraits(static_cast<Control>(c));
        if (traits.kind == ControlKind::button) {
            EXPECT_FALSE(initialText(static_cast<Control>(c), Language::english).empty()) << c;
        }
    }
}

}  // namespace
}  // namespace lumetra::ui
