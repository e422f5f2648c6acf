// The main window's decisions through a recording view, a scripted engine and scripted
// dialogs: what each click does, the menus, drops, the OBS window and the start-up look.

#include "app/ui/main_presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/files/builtin_styles.h"
#include "app/files/style_argument.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fake_dialogs.h"
#include "tests/ui/presenter_doubles.h"

namespace lumetra::ui {
namespace {

using testing::FakeDialogs;
using testing::RecordingView;
using testing::ScriptedEngine;

const std::filesystem::path kData = testing::utf8Name(LUMETRA_TEST_DATA);

// A presenter started on a live camera, its window at the initial size.
struct Started {
    // The view and the dialogs are declared before the presenter because its constructor takes
    // them; members are built in this order and destroyed in reverse, so the presenter goes first.
    RecordingView view;
    FakeDialogs dialogs;
    MainPresenter presenter{Language::english, view, dialogs};
    // Not owned: the presenter owns the engine after start. Tests use this pointer to script the
    // state and read what was called, and must not use it after stop.
    ScriptedEngine* engine = nullptr;

    // The state is put into the engine before start and announced by captureNotified after it, so
    // the presenter has seen the live camera before the test's first click. One grade has been
    // sent by then, the one from start, which is why later tests expect 2 after a single change.
    explicit Started(CameraState state = testing::liveCamera()) {
        auto owned = std::make_unique<ScriptedEngine>();
        engine = owned.get();
        engine->state = std::move(state);
        presenter.resized(kInitialWidth, kInitialHeight);
        presenter.start(std::move(owned));
        presenter.captureNotified();
    }
    const WindowModel& model() const { return presenter.model(); }
};

TEST(Presenter, StartShowsTheStateAndSendsTheFirstGrade) {
    RecordingView view;
    FakeDialogs dialogs;
    MainPresenter presenter(Language::english, view, dialogs);
    presenter.resized(kInitialWidth, kInitialHeight);
    presenter.clicked(Control::refresh);  // before the engine exists: nothing happens
    auto engine = std::make_unique<ScriptedEngine>();
    // Taken before the engine is moved into the presenter, as the unique_ptr is empty afterwards.
    ScriptedEngine& scripted = *engine;
    presenter.start(std::move(engine));
    // The early click was dropped, not kept and carried out once the engine arrived.
    EXPECT_TRUE(scripted.refreshed.empty());
    EXPECT_EQ(scripted.gradesSent, 1);
    // No captureNotified has come yet, so there is no camera to choose or correct and the selector
    // shows the searching text instead.
    EXPECT_FALSE(view.enabled[Control::cameraSelector]);
    EXPECT_FALSE(view.enabled[Control::autoCorrect]);
    EXPECT_EQ(view.texts[Control::cameraSelector], "Looking for cameras…");
    EXPECT_EQ(view.rects[Control::preview], (Rect{0, 0, 780, 436}));
    EXPECT_TRUE(view.visible[Control::cameraSelector]);
    EXPECT_FALSE(view.visible[Control::builtinStyle0]);
    // Not every slider rests at 0, so the reset value has to reach the view with the slider.
    EXPECT_EQ(view.sliders[Slider::evenness].appearance.resetValue, 100);
    EXPECT_EQ(view.strength, 100);
    // The strength reads 100 but is off, since no LUT is loaded that it could weigh.
    EXPECT_FALSE(view.strengthEnabled);
}

// One click each, from a started window on a live camera, and what it must have done.
TEST(Presenter, ClickDispatch) {
    struct Case {
        const char* name;
        Control control;
        std::function<void(Started&)> check;
    };
    // Each case gets a fresh Started, so the counts in the checks are start plus one click:
    // gradesSent is 2 if the click sent a grade and stays at 1 if it did not.
    const Case cases[] = {
        {"a tab shows its page", Control::tabStyles,
         [](Started& s) {
             EXPECT_EQ(s.model().page(), Page::styles);
             EXPECT_TRUE(s.view.visible[Control::builtinStyle0]);
             EXPECT_FALSE(s.view.visible[Control::cameraSelector]);
         }},
        {"a tool button opens its tool", Control::toolButton4,
         [](Started& s) {
             EXPECT_EQ(s.model().tool(), Tool::hsl);
             EXPECT_TRUE(s.view.slidersVisible[Slider::hue]);
             EXPECT_FALSE(s.view.slidersVisible[Slider::exposure]);
             // The HSL panel needs 350 of the height where other tools take 290, so the preview
             // shrinks from 436 to 376 on the same click.
             EXPECT_EQ(s.view.rects[Control::preview].height, kInitialHeight - 350);
         }},
        {"an HSL colour repoints the sliders", Control::hslChannel5,
         [](Started& s) {
             EXPECT_EQ(s.model().hslChannel(), 5);
             // The sliders are shared by the colours: choosing one changes which values they edit
             // and also their colours, so the view must be given a new appearance.
             EXPECT_EQ(s.view.sliders[Slider::hslSaturation].appearance.second, hslSwatch(5));
         }},
        {"Refresh asks again for the current camera", Control::refresh,
         [](Started& s) { EXPECT_EQ(s.engine->refreshed, std::vector<std::string>{"a"}); }},
        {"Auto starts the auto correction", Control::autoCorrect, [](Started& s) { EXPECT_EQ(s.engine->autoStarts, 1); }},
        {"Apply closes the tool and keeps its values", Control::applyTool,
         [](Started& s) {
             EXPECT_EQ(s.model().tool(), Tool::none);
             EXPECT_TRUE(s.view.visible[Control::toolHint]);
             EXPECT_FALSE(s.view.enabled[Control::applyTool]);
         }},
        {"the OBS toggle opens the output window with the frame", Control::obsToggle,
         [](Started& s) {
             EXPECT_TRUE(s.view.obsOpen);
             // Compares pointers: the output window is handed the engine's own frame, at once and
             // without waiting for the next notification.
             EXPECT_EQ(s.view.obsFrame, s.engine->state.frame);
             EXPECT_EQ(s.view.texts[Control::obsToggle], "Close OBS output");
         }},
        {"How to connect informs", Control::howToConnect,
         [](Started& s) { ASSERT_EQ(s.dialogs.informations.size(), 1u); }},
        {"the skin protection toggle flips it and sends the grade", Control::skinProtectionToggle,
         [](Started& s) {
             EXPECT_FALSE(s.model().document().style.skinProtection);
             EXPECT_EQ(s.view.texts[Control::skinProtectionToggle], "Off");
             // The style still holds the skin values; the sliders are merely out of use while the
             // protection is off.
             EXPECT_FALSE(s.view.sliders[Slider::transition].enabled);
             EXPECT_EQ(s.engine->gradesSent, 2);
         }},
        {"Check skin turns the check on in the engine", Control::checkSkin,
         [](Started& s) {
             EXPECT_EQ(s.engine->skinPreviews, std::vector<SkinPreview>{SkinPreview::check});
             EXPECT_EQ(s.view.texts[Control::checkSkin], "Close skin check");
         }},
        {"the makeup toggle enables the makeup sliders", Control::makeupToggle,
         [](Started& s) {
             EXPECT_TRUE(s.model().makeup().enabled);
             EXPECT_TRUE(s.view.sliders[Slider::lipstick].enabled);
             EXPECT_TRUE(s.view.enabled[Control::lipColor]);
             EXPECT_TRUE(s.engine->lastGrade.makeup.enabled);
         }},
        {"a built-in style is marked and sent", Control::builtinStyle8,
         [](Started& s) {
             // Marks count from 1, with 0 for no marked style, while buttons count from 0 and the
             // built-in ids from 200: button 8 is mark 9 and id 208.
             EXPECT_EQ(s.model().markedStyle(), 9);
             EXPECT_EQ(s.model().document().style.contrast, loadBuiltinStyle(208).document.style.contrast);
             EXPECT_EQ(s.engine->gradesSent, 2);
         }},
        {"Import with a cancelled dialog changes nothing", Control::importStyle,
         [](Started& s) {
             // No answer is queued in the fake dialogs, which stands for a cancelled dialog. The
             // filter count proves that the dialog was asked for, so the unchanged state is not
             // due to a click that went nowhere.
             EXPECT_EQ(s.dialogs.openFilters.size(), 1u);
             EXPECT_EQ(s.model().markedStyle(), 0);
             EXPECT_EQ(s.engine->gradesSent, 1);
         }},
        {"Open photo asks for a photo", Control::openPhoto,
         [](Started& s) {
             ASSERT_EQ(s.dialogs.openFilters.size(), 1u);
             EXPECT_NE(s.dialogs.openFilters[0].find("PNG and JPEG"), std::string::npos);
             EXPECT_TRUE(s.view.photoWindows.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        s.presenter.clicked(c.control);
        c.check(s);
    }
}

TEST(Presenter, ToolActionsRestoreResetAndUndo) {
    Started s;
    s.presenter.clicked(Control::toolButton5);  // Detail
    s.presenter.trackMoved(Slider::sharpness, 40);
    // Reset must reach both the model and the view, or the slider would go on showing 40.
    s.presenter.clicked(Control::resetTool);
    EXPECT_EQ(s.model().document().style.sharpness, 0);
    EXPECT_EQ(s.view.sliders[Slider::sharpness].value, 0);
    s.presenter.trackMoved(Slider::texture, 25);
    s.presenter.clicked(Control::cancelTool);
    EXPECT_EQ(s.model().document().style.textureDetail, 0);
    // Cancel differs from Reset in that it also closes the tool.
    EXPECT_EQ(s.model().tool(), Tool::none);

    // An auto result applies with undo; Undo puts the values back.
    CameraState done = testing::liveCamera();
    plab::analysis::AutoResult result;
    // The result holds one value per slot, and the slot enum serves as the index. It lands in the
    // correction, which is kept apart from the style's own values.
    result.slots[static_cast<std::size_t>(plab::analysis::AutoSlot::exposure)] = 35;
    done.autoResult = result;
    s.engine->state = done;
    s.presenter.captureNotified();
    EXPECT_EQ(s.model().correction().exposure, 35);
    EXPECT_TRUE(s.view.visible[Control::undo]);
    // Takes the result out of the engine's state, so that it cannot be found there and applied a
    // second time after the undo.
    s.engine->state.autoResult.reset();
    s.presenter.clicked(Control::undo);
    EXPECT_EQ(s.model().correction().exposure, 0);
    EXPECT_FALSE(s.view.visible[Control::undo]);
}

TEST(Presenter, SliderFieldsCommitTypedValues) {
    struct Case {
        Slider slider;
        const char* typed;
        std::int32_t expected;
    };
    // Numbers beyond the range are brought to its nearer end, so 250 becomes 100. Blanks around a
    // number are accepted, but text that is not wholly a number is refused and the old value
    // stays: 12a gives 0, not 12. Evenness starts at 100, so its 30 shows that the entry was
    // taken.
    const Case cases[] = {
        {Slider::exposure, "250", 100}, {Slider::exposure, "-7", -7},     {Slider::highlights, "-50", 0},
        {Slider::exposure, "12a", 0},   {Slider::exposure, "", 0},        {Slider::evenness, " 30 ", 30},
        {Slider::lipstick, "90", 40},  // makeup is off: the field is not in use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Started s;
        s.presenter.fieldCommitted(c.slider, c.typed);
        EXPECT_EQ(s.model().sliderValue(c.slider), c.expected);
        // The view is checked too: after a clamped or refused entry the field must show the
        // model's value again, not what was typed.
        EXPECT_EQ(s.view.sliders[c.slider].value, c.expected);
    }
}

TEST(Presenter, StrengthFollowsTheLoadedLut) {
    Started s;
    s.presenter.strengthMoved(40);  // no LUT: nothing to weigh
    EXPECT_EQ(s.model().lutAmount(), 100);
    // Dropping the file takes the same way in as a user's drop and needs no scripted dialog.
    s.presenter.dropped({kData / "cube" / "Colour_Correct.cube"});
    ASSERT_NE(s.model().lut(), nullptr);
    EXPECT_TRUE(s.view.strengthEnabled);
    s.presenter.strengthCommitted("40");
    EXPECT_EQ(s.model().lutAmount(), 40);
    // The model counts in percent and the grade in fractions: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(s.engine->lastGrade.uniforms.lutAmount, 0.4f);
    s.presenter.strengthCommitted("x");
    // Text that is not a number puts the field back to the last good value.
    EXPECT_EQ(s.view.strength, 40);
    s.presenter.clicked(Control::removeLut);
    EXPECT_EQ(s.model().lut(), nullptr);
    EXPECT_EQ(s.view.texts[Control::lutName], "No LUT loaded");
}

TEST(Presenter, CameraMenuSelectsTheChosenCamera) {
    Started s;
    // Popup answers count from 1, with 0 for a menu closed without a choice, so 2 is the second
    // item, Camera B with the id b.
    s.view.popupAnswers = {2};
    s.presenter.clicked(Control::cameraSelector);
    ASSERT_EQ(s.view.popups.size(), 1u);
    EXPECT_EQ(s.view.popups[0].items, (std::vector<std::string>{"Camera A", "Camera B"}));
    EXPECT_EQ(s.view.popups[0].checked, 1);
    EXPECT_EQ(s.engine->selected, std::vector<std::string>{"b"});
}

// The mode menu stays open while the interface thread handles notifications: a choice made
// across a change of camera or state must not reach the engine.
TEST(Presenter, ModeMenuGuardsAgainstChangesWhileOpen) {
    struct Case {
        const char* name;
        int answer;
        std::function<void(CameraState&)> meanwhile;
        std::vector<std::optional<CameraMode>> expected;
    };
    // Item 1 is Auto, sent as an empty optional, so the modes start at item 2 and answer 3 picks
    // the second of them. The last two cases answer 2, a valid item, so an empty result can come
    // only from the check made after the menu closes.
    const Case cases[] = {
        {"Auto", 1, nullptr, {std::nullopt}},
        {"a mode of the list", 3, nullptr, {CameraMode{640, 480, 30, 1}}},
        {"closed without a choice", 0, nullptr, {}},
        {"the camera changed meanwhile", 2, [](CameraState& st) { st.deviceId = "b"; }, {}},
        {"the camera failed meanwhile", 2, [](CameraState& st) { st.status = CaptureStatus::failed; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        s.view.popupAnswers = {c.answer};
        if (c.meanwhile) {
            // Runs while the popup is open. The state is changed first and announced second, as
            // the presenter reads it on the notification.
            s.view.whileOpen = [&s, &c] {
                c.meanwhile(s.engine->state);
                s.presenter.captureNotified();
            };
        }
        s.presenter.clicked(Control::modeSelector);
        ASSERT_EQ(s.view.popups.size(), 1u);
        EXPECT_EQ(s.view.popups[0].items,
                  (std::vector<std::string>{"Auto", "1280 × 720 · 30 FPS", "640 × 480 · 30 FPS"}));
        // Auto is checked, as no mode has been chosen yet.
        EXPECT_EQ(s.view.popups[0].checked, 1);
        EXPECT_EQ(s.engine->modesSelected, c.expected);
    }
}

// A window of 994 x 600 (a scaled laptop screen): the Styles page with a LUT does not fit.
TEST(Presenter, ASidebarPageThatDoesNotFitScrolls) {
    Started s;
    s.presenter.resized(994, 600);
    s.presenter.clicked(Control::tabStyles);
    s.presenter.dropped({kData / "cube" / "Colour_Correct.cube"});
    const std::int32_t saveY = s.view.rects[Control::saveStyle].y;
    // At a width of 994 the sidebar starts at 994 - 270 = 724, so x = 100 is over the preview and
    // x = 900 over the page. The result tells whether the wheel was used.
    EXPECT_FALSE(s.presenter.wheel(100, 100, -1)) << "the wheel over the preview does not scroll the page";
    EXPECT_TRUE(s.presenter.wheel(900, 300, -1));
    // One notch scrolls by 48.
    EXPECT_EQ(s.model().sidebarScroll(), 48);
    EXPECT_EQ(s.view.rects[Control::saveStyle].y, saveY - 48);
    EXPECT_FALSE(s.view.visible[Control::stylesHeading]);
    EXPECT_EQ(s.view.rects[Control::tabStyles].y, 13);
    // Ten notches ask for 480, far more than this page can scroll, so it stops at the maximum; the
    // wheel still counts as used, because the page moved.
    EXPECT_TRUE(s.presenter.wheel(900, 300, -10));
    EXPECT_EQ(s.model().sidebarScroll(), maximumSidebarScroll(994, 600, s.model().layoutState()));
    EXPECT_FALSE(s.presenter.wheel(900, 300, -1)) << "already at the end";
    // At the end of the scroll the lowest button must lie wholly inside the window.
    EXPECT_LE(s.view.rects[Control::saveStyle].bottom(), 600);

    // The keyboard reaching a control scrolled away brings it back.
    s.presenter.focusEntered(Control::importStyle);
    EXPECT_GE(s.view.rects[Control::importStyle].y, kSidebarTop);
    EXPECT_TRUE(s.view.visible[Control::importStyle]);
    // The other direction: a control below the window's bottom edge has to be brought up, not
    // down.
    s.presenter.focusEntered(Control::resetStyle);
    EXPECT_LE(s.view.rects[Control::resetStyle].bottom(), 600);

    // Dragging the thumb to the top scrolls back; another page opens at its top.
    const Rect thumb = sidebarScrollThumb(994, 600, s.model().layoutState());
    ASSERT_FALSE(thumb.empty());
    // The press must hit the thumb where it is now, so its rectangle is taken from the current
    // state just before. Moving to y = 0 pulls it above its track, which ends at scroll 0.
    s.presenter.pointerPressed(thumb.x + 1, thumb.y + 2);
    s.presenter.pointerMoved(thumb.x + 1, 0);
    s.presenter.pointerReleased();
    EXPECT_EQ(s.model().sidebarScroll(), 0);
    s.presenter.wheel(900, 300, -2);
    s.presenter.clicked(Control::tabFrame);
    EXPECT_EQ(s.model().sidebarScroll(), 0);
    // A window grown tall enough needs no scroll.
    s.presenter.clicked(Control::tabStyles);
    s.presenter.wheel(900, 300, -2);
    // Even at its longest the Styles page ends at 690, so at 800 the old offset has to be given
    // up; otherwise the page would stay shifted with no scroll bar to bring it back.
    s.presenter.resized(994, 800);
    EXPECT_EQ(s.model().sidebarScroll(), 0);
}

TEST(Presenter, ObsWindowOpensClosesAndFollowsFrames) {
    Started s;
    s.presenter.clicked(Control::obsToggle);
    ASSERT_TRUE(s.view.obsOpen);
    s.engine->state.frame = std::make_shared<PreviewFrame>();
    s.presenter.captureNotified();
    EXPECT_EQ(s.view.obsFrame, s.engine->state.frame);
    // Its own close box.
    s.view.obsOpen = false;
    // The view has closed the window itself before it reports this, so the presenter has only its
    // own state and the button's text to bring up to date.
    s.presenter.obsOutputClosed();
    EXPECT_EQ(s.view.texts[Control::obsToggle], "Open OBS output");
    const int published = s.view.obsPublished;
    s.presenter.captureNotified();
    // With the output closed, a notification must not publish a frame to it.
    EXPECT_EQ(s.view.obsPublished, published);

    Started failing;
    failing.view.obsOpenFails = true;
    failing.presenter.clicked(Control::obsToggle);
    // The open state follows the view's answer, not the click, so a failed opening leaves the
    // toggle ready for another try.
    EXPECT_FALSE(failing.model().obsOpen());
    EXPECT_EQ(failing.dialogs.warnings, std::vector<std::string>{"Could not open the OBS output window."});
}

TEST(Presenter, StopClosesTheObsWindowAndEndsEvents) {
    Started s;
    s.presenter.clicked(Control::obsToggle);
    s.presenter.stop();
    EXPECT_FALSE(s.view.obsOpen);
    // The presenter has let go of the engine it owned, so the checks below go through the
    // presenter alone.
    EXPECT_EQ(s.presenter.engine(), nullptr);
    s.presenter.captureNotified();  // a late notification finds no engine
    s.presenter.clicked(Control::refresh);
}

TEST(Presenter, DroppedFilesDoWhatTheirKindSays) {
    testing::TempDir dir;
    const auto style = dir.write("warm.json", R"({"format": "prismlab.style", "name": "Warm", "params": {"contrast": 30}})");
    const auto photo = kData / "astronaut.png";
    const auto lut = kData / "cube" / "Colour_Correct.cube";
    const auto other = dir.write("notes.txt", "x");
    Started s;
    EXPECT_FALSE(s.presenter.takesDrop({other}));
    // One usable file is enough to accept a drop; the others in it are passed over, as the text
    // file is below.
    EXPECT_TRUE(s.presenter.takesDrop({other, lut}));
    s.presenter.dropped({other, style, lut, photo});
    // The LUT loaded in the same drop leaves the style's contrast as it was.
    EXPECT_EQ(s.model().document().style.contrast, 30);
    EXPECT_EQ(s.view.texts[Control::myStyles], "Warm");
    ASSERT_NE(s.model().lut(), nullptr);
    ASSERT_EQ(s.view.photoWindows.size(), 1u);
    EXPECT_EQ(s.view.photoWindows[0].second, photo);
    // The photo window is given a grade of its own, and it already carries the LUT dropped along
    // with the photo.
    EXPECT_NE(s.view.photoWindows[0].first.lut, nullptr);  // the grade of that moment
}

TEST(Presenter, SavingAddsTheFiltersExtensionAndFileErrorsWarn) {
    testing::TempDir dir;
    Started s;
    // The 1 is the chosen filter, counted from 1; the typed name has no extension, so it gets the
    // filter's, .json.
    s.dialogs.saveAnswers.push_back(Dialogs::SaveChoice{dir / "Evening", 1});
    s.presenter.clicked(Control::saveStyle);
    EXPECT_TRUE(std::filesystem::exists(dir / "Evening.json"));
    EXPECT_EQ(s.view.texts[Control::myStyles], "Evening");
    EXPECT_EQ(s.dialogs.saveDefaultNames, std::vector<std::string>{"Lumetra style.json"});

    s.dialogs.openAnswers.push_back(dir.write("broken.json", "{ not json"));
    s.presenter.clicked(Control::importStyle);
    ASSERT_EQ(s.dialogs.warnings.size(), 1u);
    // The message is a summary, a blank line and then the reason from the reader.
    EXPECT_TRUE(s.dialogs.warnings[0].starts_with("Could not read the style.\n\n"));
    // A failed import leaves the style saved before it in place.
    EXPECT_EQ(s.view.texts[Control::myStyles], "Evening");
}

TEST(Presenter, MakeupColourComesFromTheColourDialog) {
    Started s;
    // Makeup has to be on first, as the colour buttons are not in use without it.
    s.presenter.clicked(Control::makeupToggle);
    s.dialogs.colorAnswers.push_back(Rgb{255, 0, 0});
    s.presenter.clicked(Control::lipColor);
    // The dialog gives 0 to 255 and the grade holds 0 to 1, so 255 becomes exactly 1.0.
    EXPECT_EQ(s.engine->lastGrade.makeup.lips.color.r, 1.0f);
    EXPECT_EQ(s.engine->lastGrade.makeup.lips.color.g, 0.0f);
    const int sent = s.engine->gradesSent;
    s.presenter.clicked(Control::blushColor);  // cancelled
    // A cancelled choice must not even send the unchanged grade again.
    EXPECT_EQ(s.engine->gradesSent, sent);
}

TEST(StartupLook, BuiltInStyleFileAndLut) {
    testing::TempDir dir;
    const auto file = dir.write("mine.json", R"({"format": "prismlab.style", "name": "Mine", "params": {"contrast": 12}})");
    struct Case {
        std::optional<std::string> style;
        std::optional<std::string> lut;
        int mark;
        std::string myStyles;
        bool lutLoaded;
    };
    // A built-in style can be given by name or by number, with blanks around it: 203 is mark 4, as
    // 200 is mark 1. A file is marked as a user style and shown under the name written inside it,
    // Mine, not under its file name. A LUT alone marks no style.
    const Case cases[] = {
        {"Amber Room", std::nullopt, 9, "My styles", false},
        {"203", std::nullopt, 4, "My styles", false},
        {" standard ", std::nullopt, 1, "My styles", false},
        {"Кино 303", std::nullopt, 4, "My styles", false},
        {file.string(), std::nullopt, kFirstUserMark, "Mine", false},
        {std::nullopt, (kData / "cube" / "Colour_Correct.cube").string(), 0, "My styles", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style.value_or(c.lut.value_or("")));
        Started s;
        // Reading and applying are separate steps: the reading can throw, and it does so before
        // the presenter is touched.
        s.presenter.applyStartupLook(readStartupLook(c.style, c.lut));
        EXPECT_EQ(s.model().markedStyle(), c.mark);
        EXPECT_EQ(s.view.texts[Control::myStyles], c.myStyles);
        EXPECT_EQ(s.model().lut() != nullptr, c.lutLoaded);
        EXPECT_EQ(s.engine->lastGrade.lut != nullptr, c.lutLoaded);
    }
}

TEST(StartupLook, AnUnreadableFileIsAnErrorWithItsReason) {
    testing::TempDir dir;
    try {
        readStartupLook(dir.write("broken.json", "{ not json").string(), std::nullopt);
        FAIL() << "a broken style file was read";
    } catch (const GradeFileError& error) {
        const std::string message = startupLookError(error, Language::english);
        // The same summary as in the window's warning, but followed by a space instead of a blank
        // line.
        EXPECT_TRUE(message.starts_with("Could not read the style. ")) << message;
        EXPECT_NE(message.find("line 1"), std::string::npos) << message;
    }
    // A size of 2 calls for 2 x 2 x 2 = 8 rows of three numbers; this file has one row with two.
    EXPECT_THROW(readStartupLook(std::nullopt, dir.write("bad.cube", "LUT_3D_SIZE 2\n1 2\n").string()), GradeFileError);
    // A misspelt name has an error type of its own, so it can be told apart from a file that could
    // not be read.
    EXPECT_THROW(readStartupLook("Standart", std::nullopt), UnknownStyleName);
}

}  // namespace
}  // namespace lumetra::ui
