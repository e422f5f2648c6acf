/*
 * Runs a photo window's work on background threads and paints its state. The constructor starts
 * one thread that decodes and grades; poll takes its result, which enables exporting; exportPhoto
 * then starts a second thread that writes the file. Results and errors come back through two
 * futures, and a future stays valid until poll takes it, which is what busy and exporting test.
 * The session's own members are touched only by its methods, never by the threads, so they need no
 * lock.
 */
#include "app/ui/photo_session.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "app/files/text_encoding.h"
#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/photo_paths.h"
#include "app/runtime/thread_priority.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/video_frame.h"
#include "engine/render/renderer.h"

namespace lumetra::ui {

namespace {

using H = TextFormat::Horizontal;
using V = TextFormat::Vertical;

// Decodes and grades on a thread of its own; the session takes the result from the future.
std::shared_ptr<const PhotoResult> loadPhoto(const std::filesystem::path& source, const PreviewGrade& grade) {
    PhotoInput input = decodePhoto(source);
    auto result = std::make_shared<PhotoResult>();
    // Made while input still holds its alpha, which is moved into the result further down.
    result->source = photoThumbnail(input.image, input.alpha);
    // Makeup needs a tracked face, which a photo does not have here.
    result->graded = plab::pipeline::renderSrgbImage(input.image, grade.uniforms, 0, grade.lut.get(), {}, nullptr);
    result->alpha = std::move(input.alpha);
    result->gradedThumbnail = photoThumbnail(result->graded, result->alpha);
    return result;
}

// The valid test must come first, since waiting on a future without a task is undefined. The zero
// timeout makes this a check that does not block.
template <class T>
bool ready(const std::future<T>& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

PhotoSession::PhotoSession(PreviewGrade grade, Language language, std::filesystem::path source)
    : grade_(std::move(grade)), language_(language), source_(std::move(source)) {
    status_ = text(photoTexts(language_), PhotoText::loading);
    // The task captures copies and not this, because the thread may outlive the session. The
    // future of a packaged_task, unlike one from std::async, does not block when it is destroyed.
    std::packaged_task<std::shared_ptr<const PhotoResult>()> task(
        [source = source_, grade = grade_] { return loadPhoto(source, grade); });
    load_ = task.get_future();
    // A window closed while its photo loads does not wait: the thread finishes on its own
    // and its result is dropped.
    std::thread(std::move(task)).detach();
}

PhotoSession::~PhotoSession() {
    // Destroying a joinable std::thread would end the program, so a running export is waited for
    // here.
    if (exportThread_.joinable()) exportThread_.join();
}

std::string PhotoSession::errorText(std::int32_t kind) const { return text(photoTexts(language_), photoErrorText(kind)); }

std::string PhotoSession::title() const {
    return std::string(text(photoTexts(language_), PhotoText::windowTitle)) + fixed_texts::kSeparator +
           utf8FromPath(source_.filename());
}

std::string PhotoSession::exportButtonText() const { return text(photoTexts(language_), PhotoText::exportButton); }

PhotoSession::Progress PhotoSession::poll() {
    Progress progress;
    if (ready(load_)) {
        progress.changed = true;
        try {
            // get empties the future even when it rethrows the loader's error, so each load is
            // reported once. After a failure result_ stays null and exporting stays disabled.
            result_ = load_.get();
            setStatus(std::to_string(result_->graded.width()) + fixed_texts::kTimes +
                      std::to_string(result_->graded.height()));
            progress.loaded = true;
        } catch (const PhotoError& error) {
            setStatus(errorText(error.kind));
        } catch (...) {
            setStatus(errorText(PhotoError::openFailed));
        }
    }
    if (ready(exportFuture_)) {
        progress.changed = true;
        // The thread must be joined before the next export, because assigning to a joinable
        // std::thread ends the program.
        exportThread_.join();
        try {
            exportFuture_.get();
            setStatus(text(photoTexts(language_), PhotoText::exported));
        } catch (const PhotoError& error) {
            setStatus(errorText(error.kind));
        } catch (...) {
            setStatus(errorText(PhotoError::saveFailed));
        }
    }
    return progress;
}

void PhotoSession::exportPhoto(Dialogs& dialogs) {
    if (!exportEnabled()) return;
    const PhotoTexts& texts = photoTexts(language_);
    const char* filters = text(texts, PhotoText::saveFilter);
    const std::optional<Dialogs::SaveChoice> choice =
        dialogs.saveFile(filters, utf8FromPath(source_.stem()) + fixed_texts::kPhotoExportSuffix, source_.parent_path());
    // Cancelling here, or answering no to the overwrite question below, leaves the status and the
    // session unchanged.
    if (!choice) return;
    try {
        const std::filesystem::path destination = savedPath(*choice, filters);
        const PhotoFormat format = photoOutputFormat(source_, destination);
        bool replace = false;
        std::error_code error;
        // With the error_code overload a failed lookup does not throw but counts as "does not
        // exist", so replace stays false.
        if (std::filesystem::exists(destination, error)) {
            if (std::filesystem::is_directory(destination, error)) throw PhotoError(PhotoError::saveFailed);
            if (!dialogs.askYesNo(text(texts, PhotoText::windowTitle), text(texts, PhotoText::overwriteQuestion))) return;
            // Set only after the user has agreed. A file that appears after the check is therefore
            // met with replace still false.
            replace = true;
        }
        // The shared pointer keeps the pixels alive for the thread without copying them. Errors
        // thrown in the task travel through the future and are shown by poll; the catch below
        // covers only the preparation.
        std::packaged_task<void()> task([result = result_, source = source_, destination, format, replace] {
            // Encoding a large photo takes seconds of one core: the live picture comes first.
            runBelowNormalPriority();
            lumetra::exportPhoto(result->graded, result->alpha, source, destination, format == PhotoFormat::jpeg,
                                 replace);
        });
        exportFuture_ = task.get_future();
        exportThread_ = std::thread(std::move(task));
        setStatus(text(texts, PhotoText::exporting));
    } catch (const PhotoError& error) {
        setStatus(errorText(error.kind));
    }
}

// The status set here stays until poll takes the finished export and replaces it.
bool PhotoSession::requestClose() {
    if (canClose()) return true;
    setStatus(language_ == Language::russian ? kCloseAfterExportRussian : kCloseAfterExportEnglish);
    return false;
}

void PhotoSession::paint(Canvas& canvas, std::int32_t W, std::int32_t H) const {
    const PhotoTexts& texts = photoTexts(language_);
    canvas.fill(RectF(0, 0, W, H), colors::panel);
    const TextFormat line{H::left, V::center, false, true};
    canvas.text(RectF(16, 12, W / 2 - 8 - 16, 36), text(texts, PhotoText::sourceLabel), FontRole::label, colors::muted,
                line);
    canvas.text(RectF(W / 2 + 8, 12, W - 16 - (W / 2 + 8), 36), text(texts, PhotoText::gradedLabel), FontRole::label,
                colors::text, line);
    // Keeps the picture areas at least 2 high in a very low window.
    const std::int32_t bottom = std::max(54, H - 66);
    // Two equal columns with margins of 16 and a gap of 16 between them: at W = 980 the left one
    // spans 16 to 482 and the right one 498 to 964.
    const Rect left{16, 52, W / 2 - 8 - 16, bottom - 52};
    const Rect right{W / 2 + 8, 52, W - 16 - (W / 2 + 8), bottom - 52};
    if (result_) {
        drawVideoFrame(canvas, left, result_->source.pixels.data(), result_->source.width, result_->source.height);
        drawVideoFrame(canvas, right, result_->gradedThumbnail.pixels.data(), result_->gradedThumbnail.width,
                       result_->gradedThumbnail.height);
    } else {
        canvas.fill(RectF(left), colors::black);
        canvas.fill(RectF(right), colors::black);
    }
    canvas.fill(RectF(16, H - 60, W - 32, 1), colors::divider);
    // The status ends at W - 224, 12 short of the Export button, which starts at W - 212.
    canvas.text(RectF(16, H - 51, W - 224 - 16, 35), status_, FontRole::label, colors::muted, line);
}

void PhotoSession::paintExportButton(Canvas& canvas, const ButtonState& b) const {
    const RectF area(0, 0, b.width, b.height);
    canvas.fill(area, colors::panel);
    // Disabled wins over pressed, so a disabled button never looks pushed.
    const Rgb fill = !b.enabled ? colors::plate : b.pressed ? colors::activePlate : colors::accent;
    rounded(canvas, area, 7, fill, std::nullopt);
    canvas.text(area, b.text, FontRole::label, b.enabled ? colors::white : colors::disabled,
                {H::center, V::center, false, true});
    if (b.focused) canvas.focusRect(area.adjusted(4, 4, -5, -5), colors::white);
}

// Leaves 16 free to the right (212 - 196) and below (51 - 35). paint relies on these numbers for
// its divider and status line.
Rect photoExportButtonRect(std::int32_t width, std::int32_t height) { return {width - 212, height - 51, 196, 35}; }

Rect photoWindowPlacement(const Rect& workArea) {
    // In a 1920 x 1040 work area at 0, 0 the window is 980 x 620 at 470, 210; in an 800 x 600 one
    // it fills the area.
    const std::int32_t width = std::min(980, workArea.width), height = std::min(620, workArea.height);
    return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2, width, height};
}

}  // namespace lumetra::ui
