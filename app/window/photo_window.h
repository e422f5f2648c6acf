#pragma once
// A photo window: the source photo and the graded one side by side, graded at full
// resolution on a background thread with the grade of the moment the window was opened, and
// exported as PNG or JPEG on another, never over the source and never half-written. Any
// number may be open; each polls its work every 50 ms and never blocks.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

class QMimeData;

#include "app/capture_api/capture_state.h"
#include "app/photo/photo_decode.h"
#include "app/photo/photo_thumbnail.h"
#include "app/texts/language.h"
#include "app/window/dialogs.h"
#include "app/window/painted_widgets.h"

namespace lumetra::ui {

// What loading makes; immutable once made, shared with a running export.
struct PhotoResult {
    plab::pipeline::Image8 graded;
    std::vector<std::uint8_t> alpha;
    PhotoThumbnail source;
    PhotoThumbnail gradedThumbnail;
};

class PhotoWindow : public QWidget {
    Q_OBJECT
public:
    PhotoWindow(QWidget* owner, PreviewGrade grade, Language language, std::filesystem::path source,
                std::shared_ptr<Dialogs> dialogs);
    ~PhotoWindow() override;

    const QString& status() const { return status_; }
    bool loaded() const { return result_ != nullptr; }
    bool exporting() const { return exportFuture_.valid(); }
    FlatButton* exportButton() const { return export_; }
    const std::filesystem::path& source() const { return source_; }

    // Asks where to export and starts writing there (the Export button).
    void exportPhoto();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void poll();
    void setStatus(const QString& status);
    void paintExportButton(QPainter& painter, const FlatButton& button) const;

    PreviewGrade grade_;
    Language language_;
    std::filesystem::path source_;
    std::shared_ptr<Dialogs> dialogs_;
    FlatButton* export_ = nullptr;
    QTimer timer_;
    QString status_;
    std::future<std::shared_ptr<const PhotoResult>> load_;
    std::future<void> exportFuture_;
    std::thread exportThread_;
    std::shared_ptr<const PhotoResult> result_;
};

// Opens a photo window for `photo`, or asks for one first when it is empty. Returns the new
// window (it deletes itself when closed), or null when nothing was chosen.
PhotoWindow* openPhotoEditor(QWidget* owner, const PreviewGrade& grade, Language language,
                             const std::shared_ptr<Dialogs>& dialogs, std::filesystem::path photo = {});

// Whether a dropped file is a photo, a LUT or a style, judged by its extension.
enum class DroppedFile { photo, lut, style, other };
DroppedFile droppedFileKind(const std::filesystem::path& path);

// The local files of a drop, in order.
std::vector<std::filesystem::path> droppedFiles(const QMimeData* mime);

}  // namespace lumetra::ui
