// The window's tools, styles, LUT, camera and photo commands on Qt's offscreen platform,
// with scripted cameras and scripted answers to its dialogs.

#include <sys/resource.h>

#include <QAbstractButton>
#include <csignal>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/cameras/simulated/simulated_camera.h"
#include "app/files/builtin_styles.h"
#include "app/files/grade_files.h"
#include "app/window/main_window.h"
#include "app/window/photo_window.h"
#include "app/window/widgets.h"
#include "engine/lut/cube.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fake_dialogs.h"
#include "tests/window/window_test_support.h"

using namespace lumetra;
using namespace lumetra::ui;
using namespace lumetra::qtshell;
using lumetra::testing::textOf;
using lumetra::testing::waitUntil;

namespace {

// Chooses the n-th item of the next popup menu once it is open.
void chooseNextMenuItem(int item) {
    QTimer::singleShot(50, [item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        const QList<QAction*> actions = menu->actions();
        if (item < actions.size()) {
            menu->setActiveAction(actions[item]);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
}

QString status(const PhotoWindow& editor) { return QString::fromStdString(editor.session().status()); }

}  // namespace

class WindowCommandsTest : public QObject {
    Q_OBJECT

    std::shared_ptr<SimulatedBackend> backend;
    std::shared_ptr<testing::FakeDialogs> dialogs;
    testing::TempDir dir;

    std::unique_ptr<MainWindow> makeWindow(std::vector<SimulatedCamera> cameras = {testing::twoModeCamera("a")}) {
        backend = std::make_shared<SimulatedBackend>(std::move(cameras));
        backend->setFrameInterval(std::chrono::milliseconds(5));
        dialogs = std::make_shared<testing::FakeDialogs>();
        MainWindowOptions options;
        options.cameras = backend;
        options.dialogs = dialogs;
        auto window = std::make_unique<MainWindow>(options);
        window->show();
        return window;
    }

    void click(MainWindow& window, Control c) { QTest::mouseClick(window.control(c), Qt::LeftButton); }

private Q_SLOTS:
    void eachSliderEditsItsFieldAndTheGrade_data() {
        QTest::addColumn<int>("slider");
        for (std::size_t s = 0; s < kSliderCount; ++s) QTest::newRow(std::to_string(s).c_str()) << static_cast<int>(s);
    }

    void eachSliderEditsItsFieldAndTheGrade() {
        QFETCH(int, slider);
        const auto s = static_cast<Slider>(slider);
        auto window = makeWindow();
        WindowModel& model = window->model();
        // Makeup and the skin transition take values only while their switch is on.
        if (!model.sliderEnabled(s)) click(*window, index(s) >= index(Slider::lipstick) ? Control::makeupToggle
                                                                                         : Control::skinProtectionToggle);
        if (s == Slider::hue || s == Slider::hslSaturation || s == Slider::lightness) model.selectTool(Tool::hsl);
        // The white balance shield only acts on a white balance correction.
        if (s == Slider::shield) model.setSlider(Slider::temperature, 30);
        GradientTrack* track = window->sliderTrack(s);
        QVERIFY(track->isEnabled());
        const std::int32_t before = model.sliderValue(s);
        const PreviewGrade gradeBefore = window->capture()->grade();
        track->setFocus();
        QTest::keyClick(track, Qt::Key_End);
        QCOMPARE(model.sliderValue(s), 100);
        QVERIFY(before != 100);
        QCOMPARE(window->sliderField(s)->text(), QString("100"));
        // The engine holds the new grade at once.
        const PreviewGrade gradeAfter = window->capture()->grade();
        const bool makeup = index(s) >= index(Slider::lipstick);
        if (makeup) {
            QVERIFY(std::memcmp(&gradeAfter.makeup, &gradeBefore.makeup, sizeof gradeAfter.makeup) != 0);
        } else {
            QVERIFY(std::memcmp(&gradeAfter.uniforms, &gradeBefore.uniforms, sizeof gradeAfter.uniforms) != 0);
        }
        // A double-click sets its reset value.
        QTest::mouseDClick(track, Qt::LeftButton, {}, QPoint(track->width() / 2, track->height() / 2));
        QCOMPARE(model.sliderValue(s), sliderTraits(s).appearance.resetValue);
    }

    void cancelRestoresAndResetClears() {
        auto window = makeWindow();
        WindowModel& model = window->model();
        click(*window, Control::toolButton5);  // Detail
        model.setSlider(Slider::sharpness, 40);
        click(*window, Control::resetTool);
        QCOMPARE(model.document().style.sharpness, 0);
        model.setSlider(Slider::texture, 25);
        click(*window, Control::cancelTool);
        QCOMPARE(model.document().style.textureDetail, 0);
        QCOMPARE(model.tool(), Tool::none);
    }

    void hslChannelsRepointTheSliders() {
        auto window = makeWindow();
        click(*window, Control::toolButton4);
        click(*window, Control::hslChannel5);
        QCOMPARE(window->model().hslChannel(), 5);
        window->sliderTrack(Slider::hue)->setFocus();
        QTest::keyClick(window->sliderTrack(Slider::hue), Qt::Key_Home);
        QCOMPARE(window->model().document().style.hsl[5].h, -100);
        click(*window, Control::hslChannel0);
        QCOMPARE(window->sliderField(Slider::hue)->text(), QString("0"));
    }

    void builtinStylesMarkAndLoad() {
        auto window = makeWindow();
        click(*window, Control::tabStyles);
        for (int i = 0; i < 12; ++i) {
            click(*window, builtinStyleButton(i));
            QCOMPARE(window->model().markedStyle(), i + 1);
            const LoadedStyle expected = loadBuiltinStyle(kFirstBuiltinStyle + i);
            QCOMPARE(window->model().document().style.contrast, expected.document.style.contrast);
            QCOMPARE(window->model().lut() != nullptr, expected.lut != nullptr);
            QCOMPARE(window->capture()->grade().lut != nullptr, expected.lut != nullptr);
        }
    }

    void importedStyleWithWarningsShowsThem() {
        auto window = makeWindow();
        const auto file = dir.write("warm.json", R"({"format": "prismlab.style", "name": "Warm", "params": {"contrast": 300}})");
        dialogs->openAnswers.push_back(file);
        click(*window, Control::tabStyles);
        click(*window, Control::importStyle);
        QCOMPARE(window->model().document().style.contrast, 100);
        QCOMPARE(window->model().markedStyle(), kFirstUserMark);
        QCOMPARE(textOf(window->control(Control::myStyles)), QString("Warm"));
        QVERIFY(window->control(Control::myStyles)->isVisible());
        QCOMPARE(dialogs->warnings.size(), std::size_t{1});
        QVERIFY(dialogs->warnings[0].find("params.contrast") != std::string::npos);
        // The same file again: one entry, marked again.
        dialogs->openAnswers.push_back(file);
        click(*window, Control::importStyle);
        QCOMPARE(window->model().userStyles().size(), std::size_t{1});
    }

    void brokenStyleShowsTheFileErrorAndChangesNothing() {
        auto window = makeWindow();
        dialogs->openAnswers.push_back(dir.write("broken.json", "{ not json"));
        click(*window, Control::tabStyles);
        click(*window, Control::importStyle);
        QCOMPARE(dialogs->warnings.size(), std::size_t{1});
        QVERIFY(dialogs->warnings[0].starts_with("Could not read the style."));
        QCOMPARE(window->model().markedStyle(), 0);
    }

    // A file-size limit makes the save fail part of the way through, as a full disk would.
    void failedSaveLeavesTheOldFile() {
        auto window = makeWindow();
        testing::TempDir folder;
        const auto target = folder.write("keep.json", "old bytes");
        dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{target, 1});
        click(*window, Control::tabStyles);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        click(*window, Control::saveStyle);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(testing::readBytes(target), std::string("old bytes"));
        QCOMPARE(dialogs->warnings.size(), std::size_t{1});
        QVERIFY(dialogs->warnings[0].starts_with("Could not save the file."));
        QCOMPARE(folder.names().size(), std::size_t{1});  // no temporary file left
    }

    void savedStyleGetsTheFileName() {
        auto window = makeWindow();
        const auto target = dir / "Evening.json";
        dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{target, 1});
        click(*window, Control::tabStyles);
        click(*window, Control::saveStyle);
        const LoadedStyle saved = loadStyleFile(target);
        QCOMPARE(QString::fromStdString(saved.document.name), QString("Evening"));
        QCOMPARE(textOf(window->control(Control::myStyles)), QString("Evening"));
    }

    void exportLookWritesASize33Cube() {
        auto window = makeWindow();
        click(*window, Control::tabStyles);
        click(*window, builtinStyleButton(8));
        const auto target = dir / "look.cube";
        dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{target, 1});
        click(*window, Control::exportLook);
        const auto lut = parseLut(testing::readBytes(target));
        QVERIFY(lut != nullptr);
        QCOMPARE(lut->size, 33);
    }

    void lutImportStrengthAndRemoval() {
        auto window = makeWindow();
        click(*window, Control::tabStyles);
        dialogs->openAnswers.push_back(std::filesystem::path(LUMETRA_TEST_DATA) / "cube" / "Colour_Correct.cube");
        click(*window, Control::importLut);
        QVERIFY(window->model().lut() != nullptr);
        QCOMPARE(textOf(window->control(Control::lutName)), QString("Colour_Correct.cube"));
        QVERIFY(window->control(Control::strengthTrack)->isVisible());
        auto* field = static_cast<NumberField*>(window->control(Control::strengthField));
        field->setText("40");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(window->model().lutAmount(), 40);
        QCOMPARE(window->capture()->grade().uniforms.lutAmount, 0.4f);
        click(*window, Control::removeLut);
        QVERIFY(window->model().lut() == nullptr);
        QCOMPARE(textOf(window->control(Control::lutName)), QString("No LUT loaded"));
    }

    void lipColourComesFromTheColourDialog() {
        auto window = makeWindow();
        click(*window, Control::tabMakeup);
        click(*window, Control::makeupToggle);
        dialogs->colorAnswers.push_back(Rgb{255, 0, 0});
        click(*window, Control::lipColor);
        const plab::style::StyleColor color = window->model().makeup().lips.color;
        QCOMPARE(color.r, 1.0f);
        QCOMPARE(color.g, 0.0f);
        QCOMPARE(window->capture()->grade().makeup.lips.color.r, 1.0f);
    }

    void cameraAndModeMenusReachTheEngine() {
        auto window = makeWindow({testing::twoModeCamera("a"), testing::twoModeCamera("b")});
        QVERIFY(waitUntil([&] { return window->model().state().status == CaptureStatus::live; }));
        chooseNextMenuItem(1);
        click(*window, Control::cameraSelector);
        QVERIFY(waitUntil([&] { return window->model().state().deviceId == "b" && window->model().state().status == CaptureStatus::live; }));
        chooseNextMenuItem(2);  // Auto, 320 x 240, 160 x 120
        click(*window, Control::modeSelector);
        QVERIFY(waitUntil([&] { return window->model().state().activeMode == CameraMode{160, 120, 30, 1}; }));
        QCOMPARE(textOf(window->control(Control::modeSelector)), QString::fromUtf8("160 × 120 · 30 FPS"));
    }

    void photoWindowGradesAndExports() {
        auto window = makeWindow();
        const auto photo = std::filesystem::path(LUMETRA_TEST_DATA) / "astronaut.png";
        PhotoWindow* editor = openPhotoWindow(window.get(), window->model().currentGrade(), Language::english, photo, dialogs);
        QVERIFY(waitUntil([&] { return editor->session().loaded(); }));
        QCOMPARE(status(*editor), QString::fromUtf8("512 × 512"));
        QVERIFY(editor->windowTitle().endsWith("astronaut.png"));
        for (auto [name, filter] : {std::pair{"out.png", 1}, std::pair{"out", 2}}) {
            dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{dir / name, filter});
            editor->exportPhoto();
            QVERIFY(waitUntil([&] { return !editor->session().exporting(); }));
            QCOMPARE(status(*editor), QString("Photo exported."));
        }
        QVERIFY(std::filesystem::exists(dir / "out.png"));
        QVERIFY(std::filesystem::exists(dir / "out.jpg"));
        // Over the source: refused.
        dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{photo, 1});
        editor->exportPhoto();
        QCOMPARE(status(*editor), QString("Choose a different name to preserve the original."));
        editor->close();
    }

    void photoWindowReportsUnusablePhotos() {
        auto window = makeWindow();
        const auto gif = dir.write("picture.gif", std::string("GIF89a") + std::string(64, '\0'));
        PhotoWindow* editor = openPhotoWindow(window.get(), window->model().currentGrade(), Language::english, gif, dialogs);
        QVERIFY(waitUntil([&] { return status(*editor) != QString::fromUtf8("Processing image…"); }));
        QCOMPARE(status(*editor), QString("Choose a PNG or JPEG file."));
        QVERIFY(!editor->exportButton()->isEnabled());
        editor->close();
    }

    void closingDuringAnExportLeavesNoTemporaryFile() {
        auto window = makeWindow();
        const auto photo = std::filesystem::path(LUMETRA_TEST_DATA) / "astronaut.png";
        PhotoWindow* editor = openPhotoWindow(window.get(), window->model().currentGrade(), Language::english, photo, dialogs);
        QVERIFY(waitUntil([&] { return editor->session().loaded(); }));
        testing::TempDir out;
        dialogs->saveAnswers.push_back(ui::Dialogs::SaveChoice{out / "x.png", 1});
        editor->exportPhoto();
        editor->close();       // ignored while exporting
        QVERIFY(editor->isVisible() || editor->session().exporting());
        window.reset();        // the main window goes, and with it every photo window
        for (const std::string& name : out.names()) QVERIFY2(name == "x.png", name.c_str());
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
