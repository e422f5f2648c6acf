// lumetra.exe: the desktop program on Windows. Grades the camera live in its main window and
// shows the result in the OBS output window on request. Started without options it looks
// for the machine's cameras; the options of the Linux program (--demo, --input, --style,
// --lut, --obs-output) serve users without a camera, tests and screenshots.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/capture_api/capture_codes.h"
#include "app/files/style_argument.h"
#include "app/launch/camera_choice.h"
#include "app/launch/program_options.h"
#include "app/runtime/allocator_tuning.h"
#include "app/runtime/program_arguments.h"
#include "app/runtime/ui_language.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/startup_look.h"
#include "app/win32/drawing_context.h"
#include "app/win32/main_window.h"
#include "app/win32/title_bar.h"
#include "app/win32/wide_text.h"

namespace {

using namespace lumetra;

// A window program has no console of its own: what it prints goes to the console or pipe it
// was started from, when there is one; otherwise the text is shown in a message box.
class Report {
public:
    Report() {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == nullptr || out == INVALID_HANDLE_VALUE) {
            if (AttachConsole(ATTACH_PARENT_PROCESS)) {
                std::freopen("CONOUT$", "w", stdout);
                std::freopen("CONOUT$", "w", stderr);
                attached_ = true;
            }
        } else {
            attached_ = true;
        }
    }

    void out(const std::string& text) const { show(std::cout, text, MB_ICONINFORMATION); }
    void error(const std::string& text) const { show(std::cerr, "lumetra: " + text, MB_ICONERROR); }

private:
    void show(std::ostream& stream, const std::string& text, UINT icon) const {
        if (attached_) {
            stream << text << (text.empty() || text.back() == '\n' ? "" : "\n") << std::flush;
        } else {
            MessageBoxW(nullptr, win32shell::widen(text).c_str(), win32shell::widen(fixed_texts::kAppName).c_str(), icon);
        }
    }

    Utf8Console console_;
    bool attached_ = false;
};

int failedToOpen(Language language) {
    MessageBoxW(nullptr, win32shell::widen(text(mainTexts(language), MainText::startupFailed)).c_str(),
                win32shell::widen(fixed_texts::kAppName).c_str(), MB_ICONERROR);
    return 1;
}

// Windows 10 1703 and later take per-monitor v2 awareness from here as from the manifest;
// where the call is missing or refused (older systems, Wine) the manifest's word stands.
void askForPerMonitorDpi() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    const auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (set != nullptr) set(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    keepFrameBuffersAllocated();
    const launch::ParsedOptions parsed = launch::parseProgramOptions(programArguments(0, nullptr));
    if (parsed.error || parsed.options.help || parsed.options.version) {
        const Report report;
        if (parsed.error) {
            report.error(*parsed.error + "\n" + launch::programUsage());
            return 1;
        }
        report.out(parsed.options.help ? launch::programUsage() : std::string("lumetra ") + LUMETRA_VERSION);
        return 0;
    }

    // An unreadable style, LUT or input is a start-up error, told before any window opens.
    ui::StartupLook look;
    std::shared_ptr<CameraBackend> cameras;
    try {
        look = ui::readStartupLook(parsed.options.style, parsed.options.lut);
        cameras = launch::camerasFor(parsed.options);
    } catch (const GradeFileError& error) {
        Report().error(ui::startupLookError(error, Language::english));
        return 1;
    } catch (const UnknownStyleName& error) {
        Report().error(error.what());
        return 1;
    } catch (const CameraFailure& failure) {
        Report().error(failure.what());
        return 1;
    }

    const Language language = userInterfaceLanguage();
    askForPerMonitorDpi();
    // The file dialogs and drag and drop want a single-threaded apartment on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int result = 1;
    {
        win32shell::DrawingContext drawing;
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        if (!drawing.started() || !InitCommonControlsEx(&controls)) return failedToOpen(language);

        win32shell::MainWindowOptions options;
        options.instance = instance;
        options.language = language;
        options.cameras = cameras;
        auto window = std::make_unique<win32shell::MainWindow>(options);
        if (!window->create()) return failedToOpen(language);
        window->presenter().applyStartupLook(std::move(look));
        win32shell::flatTitleBar(window->window());
        ShowWindow(window->window(), showCommand);
        UpdateWindow(window->window());
        // Opened after the main window, so it starts on top of it.
        if (parsed.options.openObsOutput) window->presenter().toggleObsOutput();

        MSG message;
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (window->preTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        result = got == 0 ? static_cast<int>(message.wParam) : 1;
        // The window and its engine go before the drawing context.
        window.reset();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
