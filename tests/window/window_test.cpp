// The desktop window on Qt's offscreen platform, driven by scripted cameras.

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/cameras/simulated/simulated_camera.h"
#include "app/ui/layout.h"
#include "app/window/main_window.h"
#include "tests/ui/fake_dialogs.h"
#include "tests/window/window_test_support.h"

using namespace lumetra;
using namespace lumetra::ui;
using namespace lumetra::qtshell;
using lumetra::testing::textOf;
using lumetra::testing::waitUntil;

class MainWindowTest : public QObject {
    Q_OBJECT

    std::shared_ptr<SimulatedBackend> backend;
    std::shared_ptr<testing::FakeDialogs> dialogs;

    std::unique_ptr<MainWindow> makeWindow(std::vector<SimulatedCamera> cameras, Language language = Language::english) {
        backend = std::make_shared<SimulatedBackend>(std::move(cameras));
        backend->setFrameInterval(std::chrono::milliseconds(5));
        dialogs = std::make_shared<testing::FakeDialogs>();
        MainWindowOptions options;
        options.language = language;
        options.cameras = backend;
        options.dialogs = dialogs;
        options.capture.stallTimeout = std::chrono::seconds(2);
        auto window = std::make_unique<MainWindow>(options);
        window->show();
        return window;
    }

private Q_SLOTS:
    void languageChoosesEveryText() {
        auto english = makeWindow({});
        QCOMPARE(textOf(english->control(Control::tabFrame)), QString("Frame"));
        QCOMPARE(textOf(english->control(Control::openPhoto)), QString("Open photo…"));
        auto russian = makeWindow({}, Language::russian);
        QCOMPARE(textOf(russian->control(Control::tabFrame)), QString("Кадр"));
        QCOMPARE(textOf(russian->sliderLabel(Slider::exposure)), QString("Экспозиция"));
    }

    void everyControlIsCreated() {
        auto window = makeWindow({});
        for (std::size_t c = 0; c < kControlCount; ++c) QVERIFY(window->control(static_cast<Control>(c)) != nullptr);
        for (std::size_t s = 0; s < kSliderCount; ++s) {
            QVERIFY(window->sliderTrack(static_cast<Slider>(s)) != nullptr);
            QVERIFY(window->sliderField(static_cast<Slider>(s)) != nullptr);
        }
        QCOMPARE(textOf(window->control(Control::builtinStyle8)), QString("Amber Room"));
        QCOMPARE(window->control(Control::removeLut)->toolTip(), QString("Remove LUT"));
        QVERIFY(!window->control(Control::cameraSelector)->isEnabled());
    }

    void rectanglesFollowTheLayout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("initial size") << kInitialWidth << kInitialHeight;
        QTest::newRow("large") << 1400 << 900;
    }

    void rectanglesFollowTheLayout() {
        QFETCH(int, width);
        QFETCH(int, height);
        auto window = makeWindow({});
        window->resize(width, height);
        QCoreApplication::processEvents();
        QCOMPARE(window->width(), width);
        const MainLayout layout = computeLayout(width, height, window->model().layoutState());
        for (Control c : {Control::preview, Control::tabStyles, Control::cameraSelector, Control::autoCorrect,
                          Control::toolButton3, Control::applyTool, Control::openPhoto}) {
            const Rect r = layout[c];
            QCOMPARE(window->control(c)->geometry(), QRect(r.x, r.y, r.width, r.height));
        }
        const Rect track = layout[Slider::exposure].track;
        QCOMPARE(window->sliderTrack(Slider::exposure)->geometry(), QRect(track.x, track.y, track.width, track.height));
        // At any scale the layout is in device-independent pixels; the screen's scale applies.
        QCOMPARE(window->devicePixelRatioF(), qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                                  ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                                  : 1.0);
    }

    // The tests run on a 1920 x 1080 screen: at 100 % and 150 % the specified smallest window
    // fits; at 200 % (960 x 540) it does not, and the smallest size is what the work area
    // leaves, so that the whole window stays on the screen.
    void minimumSizeIsKeptWithinTheScreen() {
        auto window = makeWindow({});
        const QRect work = window->screen()->availableGeometry();
        const QSize frame = window->frameGeometry().size() - window->size();
        const WindowSizes sizes = windowSizes({work.width(), work.height()}, {frame.width(), frame.height()});
        QCOMPARE(window->minimumSize(), QSize(sizes.minimum.width, sizes.minimum.height));
        window->resize(500, 400);
        QCoreApplication::processEvents();
        QVERIFY(window->width() >= sizes.minimum.width);
        QVERIFY(window->height() >= sizes.minimum.height);
        QVERIFY(window->minimumWidth() + frame.width() <= work.width());
        QVERIFY(window->minimumHeight() + frame.height() <= work.height());
        if (work.width() >= kMinimumWidth && work.height() >= kMinimumHeight) {
            QVERIFY(window->width() >= kMinimumWidth - 16);
            QVERIFY(window->height() >= kMinimumHeight - 39);
        }
    }

    void tabsAndToolsShowTheirControls() {
        auto window = makeWindow({});
        QVERIFY(window->control(Control::cameraSelector)->isVisible());
        QTest::mouseClick(window->control(Control::tabStyles), Qt::LeftButton);
        QVERIFY(window->control(Control::builtinStyle0)->isVisible());
        QVERIFY(!window->control(Control::cameraSelector)->isVisible());
        QTest::mouseClick(window->control(Control::toolButton4), Qt::LeftButton);
        QVERIFY(window->sliderTrack(Slider::hue)->isVisible());
        QVERIFY(!window->sliderTrack(Slider::exposure)->isVisible());
        QCOMPARE(window->control(Control::preview)->height(), window->height() - 350);
        QTest::mouseClick(window->control(Control::applyTool), Qt::LeftButton);
        QVERIFY(window->control(Control::toolHint)->isVisible());
        QVERIFY(!window->control(Control::applyTool)->isEnabled());
    }

    void statusTextsFollowTheCamera_data() {
        QTest::addColumn<int>("openError");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<QString>("status");
        QTest::newRow("no camera") << 0 << false << "No cameras found. Connect a camera and click Refresh.";
        QTest::newRow("live") << 0 << true << "Live preview";
        QTest::newRow("blocked") << int(kAccessDenied) << true
                                 << "Camera access is blocked. Give your user access to the camera (for example the "
                                    "video group) and click Refresh.  [0x80070005]";
        QTest::newRow("busy") << int(kDeviceInUse) << true
                              << "Cannot start the camera. Check the connection and click Refresh.  [0xC00D3EA3]";
    }

    void statusTextsFollowTheCamera() {
        QFETCH(int, openError);
        QFETCH(bool, hasCamera);
        QFETCH(QString, status);
        SimulatedCamera cam = testing::twoModeCamera("a");
        cam.openError = openError;
        auto window = makeWindow(hasCamera ? std::vector{cam} : std::vector<SimulatedCamera>{});
        QVERIFY(waitUntil([&] { return QString::fromStdString(window->model().statusText()) == status; }));
        QCOMPARE(textOf(window->control(Control::cameraSelector)), hasCamera ? QString("Camera a") : QString("—"));
    }

    void manyFramesCostOneNotification() {
        auto window = makeWindow({testing::twoModeCamera("a")});
        QVERIFY(waitUntil([&] { return window->model().state().frame != nullptr; }));
        QTest::qWait(50);
        const int before = window->snapshotsTaken();
        const std::uint64_t sent = backend->framesSent();
        // The window's thread is busy: frames keep coming, notifications do not pile up.
        while (backend->framesSent() < sent + 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::processEvents();
        QCOMPARE(window->snapshotsTaken(), before + 1);
    }

    void obsOutputFollowsTheFrameSize() {
        auto window = makeWindow({testing::twoModeCamera("a")});
        QVERIFY(waitUntil([&] { return window->model().state().frame != nullptr; }));
        window->toggleObsOutput();
        ObsOutputWindow* obs = window->obsOutput();
        QVERIFY(obs != nullptr);
        QCOMPARE(obs->windowTitle(), QString::fromUtf8("Lumetra — OBS Output"));
        QVERIFY(waitUntil([&] { return obs->size() == QSize(320, 240); }));
        QCOMPARE(textOf(window->control(Control::obsToggle)), QString("Close OBS output"));
        window->capture()->selectMode(CameraMode{160, 120, 30, 1});
        QVERIFY(waitUntil([&] { return obs->size() == QSize(160, 120); }));
        obs->close();  // its own close box
        QVERIFY(waitUntil([&] { return window->obsOutput() == nullptr || !window->model().obsOpen(); }));
        QCOMPARE(textOf(window->control(Control::obsToggle)), QString("Open OBS output"));
    }

    void obsOutputWithoutAFrameIs640By360() {
        auto window = makeWindow({});
        window->toggleObsOutput();
        QCOMPARE(window->obsOutput()->size(), QSize(640, 360));
    }

    void closingWhileFramesArriveStopsEverything() {
        auto window = makeWindow({testing::twoModeCamera("a")});
        QVERIFY(waitUntil([&] { return window->model().state().frame != nullptr; }));
        window->toggleObsOutput();
        window->close();
        QCOMPARE(window->capture(), nullptr);
        QCOMPARE(backend->devicesOpen(), 0);
        QTest::qWait(50);  // late notifications find no engine
        window.reset();
    }

    void slidersReachTheGrade() {
        auto window = makeWindow({testing::twoModeCamera("a")});
        QVERIFY(waitUntil([&] { return window->model().state().frame != nullptr; }));
        GradientTrack* track = window->sliderTrack(Slider::exposure);
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() - 2, track->height() / 2));
        QCOMPARE(window->model().correction().exposure, 100);
        QCOMPARE(window->sliderField(Slider::exposure)->text(), QString("100"));
        // A double-click resets.
        QTest::mouseDClick(track, Qt::LeftButton, {}, QPoint(track->width() / 2, track->height() / 2));
        QCOMPARE(window->model().correction().exposure, 0);
        // Typing 250 and Enter sets the top of the range.
        NumberField* field = window->sliderField(Slider::exposure);
        field->setText("250");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(window->model().correction().exposure, 100);
        field->setText("12a");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("100"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "window_test.moc"
