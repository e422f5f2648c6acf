// lumetra: the desktop program. Grades the camera live in its main window and shows the
// result in the OBS output window on request.

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/cameras/demo/demo_camera.h"
#include "app/cameras/stream/stream_backend.h"
#include "app/desktop/program_options.h"
#include "app/runtime/allocator_tuning.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/window/drawing_kit.h"
#include "app/window/main_window.h"
#if LUMETRA_HAVE_V4L2
#include "app/cameras/v4l2/v4l2_backend.h"
#endif

namespace {

using namespace lumetra;

// A dark palette for everything the program does not paint itself: menus, message boxes,
// dialogs and, where the window manager follows the application, the title bar.
QPalette darkPalette() {
    QPalette p;
    const QColor panel = ui::toColor(ui::colors::panel);
    const QColor text = ui::toColor(ui::colors::text);
    const QColor plate = ui::toColor(ui::colors::plate);
    p.setColor(QPalette::Window, panel);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, plate);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, plate);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, plate);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, ui::toColor(ui::colors::accent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, ui::toColor(ui::colors::muted));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, ui::toColor(ui::colors::disabled));
    }
    return p;
}

std::shared_ptr<CameraBackend> camerasFor(const desktop::ProgramOptions& options) {
    if (options.demo) return std::make_shared<DemoBackend>();
    if (options.input) {
        StreamOptions stream;
        stream.paced = true;  // a file plays at its own frame rate, like a camera
        return std::make_shared<StreamBackend>(*options.input, stream);
    }
#if LUMETRA_HAVE_V4L2
    return std::make_shared<V4l2Backend>();
#else
    return std::make_shared<DemoBackend>();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    keepFrameBuffersAllocated();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const desktop::ParsedOptions parsed = desktop::parseProgramOptions(arguments);
    if (parsed.error) {
        std::cerr << "lumetra: " << *parsed.error << "\n" << desktop::programUsage();
        return 1;
    }
    if (parsed.options.help) {
        std::cout << desktop::programUsage();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "lumetra " << LUMETRA_VERSION << "\n";
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("lumetra"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(fixed_texts::kAppName));
    QApplication::setDesktopFileName(QStringLiteral("lumetra"));
    QApplication app(argc, argv);
    app.setPalette(darkPalette());
    app.setWindowIcon(QIcon(QStringLiteral(":/lumetra/lumetra.svg")));

    ui::MainWindowOptions options;
    options.language = languageForLocaleName(QLocale::system().uiLanguages().value(0).toStdString());
    options.cameras = camerasFor(parsed.options);
    options.openObsOutput = parsed.options.openObsOutput;
    std::unique_ptr<ui::MainWindow> window;
    try {
        window = std::make_unique<ui::MainWindow>(options);
    } catch (const std::exception&) {
        QMessageBox::critical(nullptr, QString::fromUtf8(fixed_texts::kAppName),
                              QString::fromUtf8(text(mainTexts(options.language), MainText::startupFailed)));
        return 1;
    }
    window->show();
    // Closing the main window ends the program, photo windows included.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    window->setAttribute(Qt::WA_QuitOnClose, true);
    const int result = app.exec();
    window.reset();
    return result;
}
