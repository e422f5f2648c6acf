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

#include "app/capture_api/capture_codes.h"
#include "app/files/style_argument.h"
#include "app/launch/camera_choice.h"
#include "app/launch/program_options.h"
#include "app/runtime/allocator_tuning.h"
#include "app/runtime/ui_language.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/palette.h"
#include "app/ui/startup_look.h"
#include "app/window/main_window.h"
#include "app/window/qt_canvas.h"

namespace {

using namespace lumetra;

// A dark palette for everything the program does not paint itself: menus, message boxes,
// dialogs and, where the window manager follows the application, the title bar.
QPalette darkPalette() {
    using qtshell::toColor;
    QPalette p;
    const QColor panel = toColor(ui::colors::panel);
    const QColor text = toColor(ui::colors::text);
    const QColor plate = toColor(ui::colors::plate);
    p.setColor(QPalette::Window, panel);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, plate);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, plate);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, plate);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, toColor(ui::colors::accent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, toColor(ui::colors::muted));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, toColor(ui::colors::disabled));
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    keepFrameBuffersAllocated();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const launch::ParsedOptions parsed = launch::parseProgramOptions(arguments);
    if (parsed.error) {
        std::cerr << "lumetra: " << *parsed.error << "\n" << launch::programUsage();
        return 1;
    }
    if (parsed.options.help) {
        std::cout << launch::programUsage();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "lumetra " << LUMETRA_VERSION << "\n";
        return 0;
    }

    // An unreadable style or LUT is a start-up error: the message goes to standard error.
    ui::StartupLook look;
    try {
        look = ui::readStartupLook(parsed.options.style, parsed.options.lut);
    } catch (const GradeFileError& error) {
        std::cerr << "lumetra: " << ui::startupLookError(error, Language::english) << "\n";
        return 1;
    } catch (const UnknownStyleName& error) {
        std::cerr << "lumetra: " << error.what() << "\n";
        return 1;
    }

    std::shared_ptr<CameraBackend> cameras;
    try {
        cameras = launch::camerasFor(parsed.options);
    } catch (const CameraFailure& failure) {
        std::cerr << "lumetra: " << failure.what() << "\n";
        return 1;
    }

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

    qtshell::MainWindowOptions options;
    options.language = userInterfaceLanguage();
    options.cameras = cameras;
    std::unique_ptr<qtshell::MainWindow> window;
    try {
        window = std::make_unique<qtshell::MainWindow>(options);
    } catch (const std::exception&) {
        QMessageBox::critical(nullptr, QString::fromUtf8(fixed_texts::kAppName),
                              QString::fromUtf8(text(mainTexts(options.language), MainText::startupFailed)));
        return 1;
    }
    window->presenter().applyStartupLook(std::move(look));
    window->show();
    // Opened after the main window, so it starts on top of it.
    if (parsed.options.openObsOutput) window->presenter().toggleObsOutput();
    // Closing the main window ends the program, photo windows included.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    window->setAttribute(Qt::WA_QuitOnClose, true);
    const int result = app.exec();
    window.reset();
    return result;
}
