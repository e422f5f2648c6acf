// What exporting a large photo from a photo window costs while the live picture runs beside
// it: the export's time, and the live frames per second before and during it. The window's
// work without the window: the capture engine on the demo camera at 30 frames per second
// with the face work of the style, and a photo session that loads the photo and exports it.
// Run by bench/photo_export_vs_cli.sh, which times lumetra-cli grade on the same photo.
//
//   lumetra_photo_export_live PHOTO STYLE OUT.png

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/cameras/demo/demo_camera.h"
#include "app/capture/camera_capture.h"
#include "app/capture_api/preview_grade.h"
#include "app/files/style_argument.h"
#include "app/runtime/allocator_tuning.h"
#include "app/ui/photo_session.h"

namespace {

using namespace lumetra;
using Clock = std::chrono::steady_clock;

// Answers the export's save dialog with one file, replacing it without asking.
class OneAnswer : public ui::Dialogs {
public:
    explicit OneAnswer(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<std::filesystem::path> openFile(const char*) override { return std::nullopt; }
    std::optional<SaveChoice> saveFile(const char*, const std::string&, const std::filesystem::path&) override {
        return SaveChoice{file_, 1};
    }
    std::optional<ui::Rgb> chooseColor(ui::Rgb) override { return std::nullopt; }
    void warn(const std::string&, const std::string&) override {}
    void inform(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return true; }

private:
    std::filesystem::path file_;
};

// Polls as the window's timer does until the session is done.
void settle(ui::PhotoSession& session) {
    while (session.busy()) {
        session.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(ui::kPhotoPollMilliseconds));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: lumetra_photo_export_live PHOTO STYLE OUT.png\n";
        return 1;
    }
    keepFrameBuffersAllocated();
    const LoadedStyle style = loadStyleArgument(argv[2]);
    const PreviewGrade grade =
        makePreviewGrade(style.document.style, {}, style.document.style.makeup.value_or(plab::style::StyleMakeup{}), style.lut);

    ui::PhotoSession session(grade, Language::english, argv[1]);
    settle(session);
    if (!session.loaded()) {
        std::cerr << "could not load " << argv[1] << ": " << session.status() << "\n";
        return 1;
    }

    std::atomic<long> frames = 0;
    CaptureOptions options;
    options.onFramePublished = [&](const PreviewFrame&, const CameraMode&) { ++frames; };
    CameraCapture capture([] {}, std::make_shared<DemoBackend>(), options);
    capture.setGrade(grade);
    while (capture.snapshot().status != CaptureStatus::live) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the face work settles

    const auto rate = [&](Clock::time_point since, long framesBefore) {
        const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
        return static_cast<double>(frames - framesBefore) / seconds;
    };
    Clock::time_point start = Clock::now();
    long before = frames;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double idleRate = rate(start, before);

    OneAnswer dialogs(argv[3]);
    start = Clock::now();
    before = frames;
    session.exportPhoto(dialogs);
    settle(session);
    const double exportSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double exportRate = rate(start, before);
    if (session.status() != "Photo exported.") {
        std::cerr << "the export failed: " << session.status() << "\n";
        return 1;
    }
    std::printf("live frames/s before the export: %.1f\n", idleRate);
    std::printf("live frames/s during the export: %.1f\n", exportRate);
    std::printf("export: %.2f s\n", exportSeconds);
    return 0;
}
