#pragma once
// A photo window without a toolkit: the source photo and the graded one side by side,
// graded at full resolution on a background thread with the grade of the moment the window
// was opened, and exported as PNG or JPEG on another, never over the source and never
// half-written. The shell polls it every 50 ms while it is busy and never blocks.
//
//   loading --load done--> ready --export confirmed--> exporting --written or failed--> ready
//   loading --load failed--> failed
//
// Closing is refused while exporting (closing would have to wait for the disk).

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_api/capture_state.h"
#include "app/photo/photo_thumbnail.h"
#include "app/texts/language.h"
#include "app/ui/canvas.h"
#include "app/ui/dialogs.h"
#include "app/ui/drawing_kit.h"
#include "engine/image/image8.h"

namespace lumetra::ui {

inline constexpr int kPhotoPollMilliseconds = 50;
inline constexpr std::int32_t kPhotoMinimumWidth = 540;
inline constexpr std::int32_t kPhotoMinimumHeight = 330;

// What loading makes; immutable once made, shared with a running export.
struct PhotoResult {
    plab::pipeline::Image8 graded;
    std::vector<std::uint8_t> alpha;
    PhotoThumbnail source;
    PhotoThumbnail gradedThumbnail;
};

class PhotoSession {
public:
    // Starts decoding and grading the photo on a thread of its own.
    PhotoSession(PreviewGrade grade, Language language, std::filesystem::path source);
    // Waits for a running export; a load still running finishes on its own and is dropped.
    ~PhotoSession();
    PhotoSession(const PhotoSession&) = delete;
    PhotoSession& operator=(const PhotoSession&) = delete;

    // Takes finished work. `changed`: repaint and show the Export button's state again;
    // `loaded`: the photo just arrived (the Export button takes the focus in an active window).
    struct Progress {
        bool changed = false;
        bool loaded = false;
    };
    Progress poll();
    // Loading or exporting: keep polling.
    bool busy() const { return load_.valid() || exportFuture_.valid(); }

    // The Export button: asks where to write, refuses a wrong type or the source itself,
    // asks before replacing a file, and starts writing.
    void exportPhoto(Dialogs& dialogs);
    // A close box is refused while exporting.
    bool canClose() const { return !exporting(); }
    // The close box: true when the window may close; while exporting it stays and its status
    // says why.
    bool requestClose();

    const std::string& status() const { return status_; }
    bool loaded() const { return result_ != nullptr; }
    bool exporting() const { return exportFuture_.valid(); }
    bool exportEnabled() const { return loaded() && !exporting(); }
    // "Lumetra — Photo · name.png"
    std::string title() const;
    std::string exportButtonText() const;
    const PreviewGrade& grade() const { return grade_; }
    Language language() const { return language_; }
    const std::filesystem::path& source() const { return source_; }

    // The window's client area of this size, but for the Export button.
    void paint(Canvas& canvas, std::int32_t width, std::int32_t height) const;
    void paintExportButton(Canvas& canvas, const ButtonState& button) const;

private:
    void setStatus(std::string status) { status_ = std::move(status); }
    std::string errorText(std::int32_t kind) const;

    PreviewGrade grade_;
    Language language_;
    std::filesystem::path source_;
    std::string status_;
    std::future<std::shared_ptr<const PhotoResult>> load_;
    std::future<void> exportFuture_;
    std::thread exportThread_;
    std::shared_ptr<const PhotoResult> result_;
};

// Where the Export button sits in a client area of this size.
Rect photoExportButtonRect(std::int32_t width, std::int32_t height);
// A new photo window: 980 x 620, each side at most the work area's, centred in it.
Rect photoWindowPlacement(const Rect& workArea);

}  // namespace lumetra::ui
