// lumetra: the desktop program. Grades the camera live in its main window and shows the
// result in the OBS output window on request.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/cameras/demo/demo_camera.h"
#include "app/cameras/stream/stream_backend.h"
#include "app/desktop/program_options.h"
#include "app/files/builtin_styles.h"
#include "app/files/style_argument.h"
#include "app/runtime/allocator_tuning.h"
#include "app/runtime/ui_language.h"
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

// The look given on the command line, read before any window opens.
struct StartupLook {
    std::optional<LoadedStyle> style;
    int builtinIndex = -1;  // the style's built-in button, or -1 for a style file
    std::optional<LoadedLut> lut;
};

// An unreadable style or LUT is a start-up error: the message goes to standard error.
std::optional<StartupLook> readStartupLook(const desktop::ProgramOptions& options) {
    StartupLook look;
    try {
        if (options.style) {
            if (const std::optional<int> number = builtinStyleNumber(*options.style)) {
                look.style = loadBuiltinStyle(*number);
                look.builtinIndex = *number - kFirstBuiltinStyle;
            } else {
                look.style = loadStyleFile(*options.style);
            }
        }
        if (options.lut) look.lut = loadLutFile(*options.lut);
    } catch (const GradeFileError& error) {
        std::cerr << "lumetra: " << text(kGradeEnglish, fileErrorText(error.kind));
        if (!error.detail.empty()) std::cerr << " " << error.detail;
        std::cerr << "\n";
        return std::nullopt;
    }
    return look;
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

    const std::optional<StartupLook> look = readStartupLook(parsed.options);
    if (!look) return 1;

    QApplication::setApplicationName(QStringLiteral("lumetra"));
    QApplication::setDesktopFileName(QStringLiteral("org.lumetra.Lumetra"));
    // Qt would read our --style as its own widget style option: it only sees the program name.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The program keeps no settings between runs, and Qt's own dialogs would (file dialog
    // state, the colour dialog's custom colours): their settings go to a folder of this run.
    QTemporaryDir toolkitSettings;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, toolkitSettings.path());
    }
    app.setPalette(darkPalette());
    app.setWindowIcon(QIcon(QStringLiteral(":/lumetra/lumetra.png")));

    ui::MainWindowOptions options;
    options.language = userInterfaceLanguage();
    options.cameras = camerasFor(parsed.options);
    std::unique_ptr<ui::MainWindow> window;
    try {
        window = std::make_unique<ui::MainWindow>(options);
    } catch (const std::exception&) {
        QMessageBox::critical(nullptr, QString::fromUtf8(fixed_texts::kAppName),
                              QString::fromUtf8(text(mainTexts(options.language), MainText::startupFailed)));
        return 1;
    }
    if (look->style) {
        const int mark = look->builtinIndex >= 0
                             ? look->builtinIndex + 1
                             : window->model().rememberStyle(*parsed.options.style, look->style->document.name);
        window->applyStyle(*look->style, mark);
    }
    if (look->lut) window->setLut(*look->lut);
    window->show();
    // Opened after the main window, so it starts on top of it.
    if (parsed.options.openObsOutput) window->toggleObsOutput();
    // Closing the main window ends the program, photo windows included.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    window->setAttribute(Qt::WA_QuitOnClose, true);
    const int result = app.exec();
    window.reset();
    return result;
}
