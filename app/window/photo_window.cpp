#include "app/window/photo_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "app/files/ascii_case.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/photo_paths.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/window/drawing_kit.h"
#include "app/window/video_frame.h"
#include "engine/render/renderer.h"

namespace lumetra::ui {

namespace {

constexpr int kPollMilliseconds = 50;

QString qs(const char* text) { return QString::fromUtf8(text); }

QString errorText(const PhotoTexts& texts, std::int32_t kind) { return qs(text(texts, photoErrorText(kind))); }

// Decodes and grades on a thread of its own; the window takes the result from the future.
std::shared_ptr<const PhotoResult> loadPhoto(const std::filesystem::path& source, const PreviewGrade& grade) {
    PhotoInput input = decodePhoto(source);
    auto result = std::make_shared<PhotoResult>();
    result->source = photoThumbnail(input.image, input.alpha);
    // Makeup needs a tracked face, which a photo does not have here.
    result->graded = plab::pipeline::renderSrgbImage(input.image, grade.uniforms, 0, grade.lut.get(), {}, nullptr);
    result->alpha = std::move(input.alpha);
    result->gradedThumbnail = photoThumbnail(result->graded, result->alpha);
    return result;
}

}  // namespace

std::vector<std::filesystem::path> droppedFiles(const QMimeData* mime) {
    std::vector<std::filesystem::path> files;
    if (mime == nullptr || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

DroppedFile droppedFileKind(const std::filesystem::path& path) {
    if (photoFormatForExtension(path) != PhotoFormat::none) return DroppedFile::photo;
    const std::string extension = asciiLowerCase(path.extension().string());
    if (extension == ".cube") return DroppedFile::lut;
    if (extension == ".json") return DroppedFile::style;
    return DroppedFile::other;
}

PhotoWindow::PhotoWindow(QWidget* owner, PreviewGrade grade, Language language, std::filesystem::path source,
                         std::shared_ptr<Dialogs> dialogs)
    : QWidget(owner, Qt::Window),
      grade_(std::move(grade)),
      language_(language),
      source_(std::move(source)),
      dialogs_(std::move(dialogs)) {
    const PhotoTexts& texts = photoTexts(language_);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setWindowTitle(qs(text(texts, PhotoText::windowTitle)) + qs(fixed_texts::kSeparator) +
                   QString::fromStdString(source_.filename().string()));
    setMinimumSize(540, 330);
    setFont(fonts().label);

    export_ = new FlatButton(this);
    export_->setText(qs(text(texts, PhotoText::exportButton)));
    export_->setPainter([this](QPainter& painter, const FlatButton& b) { paintExportButton(painter, b); });
    export_->setEnabled(false);
    connect(export_, &QAbstractButton::clicked, this, &PhotoWindow::exportPhoto);

    // 980 x 620, kept within the screen and centred on it.
    QSize size(980, 620);
    if (const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        size = size.boundedTo(work.size());
        resize(size);
        move(work.left() + (work.width() - size.width()) / 2, work.top() + (work.height() - size.height()) / 2);
    } else {
        resize(size);
    }

    status_ = qs(text(texts, PhotoText::loading));
    std::packaged_task<std::shared_ptr<const PhotoResult>()> task(
        [source = source_, grade = grade_] { return loadPhoto(source, grade); });
    load_ = task.get_future();
    // A window closed while its photo loads does not wait: the thread finishes on its own
    // and its result is dropped.
    std::thread(std::move(task)).detach();
    connect(&timer_, &QTimer::timeout, this, &PhotoWindow::poll);
    timer_.start(kPollMilliseconds);
}

PhotoWindow::~PhotoWindow() {
    if (exportThread_.joinable()) exportThread_.join();
}

void PhotoWindow::setStatus(const QString& status) {
    status_ = status;
    update();
}

void PhotoWindow::poll() {
    const PhotoTexts& texts = photoTexts(language_);
    using namespace std::chrono_literals;
    if (load_.valid() && load_.wait_for(0s) == std::future_status::ready) {
        try {
            result_ = load_.get();
            setStatus(QString::number(result_->graded.width()) + qs(fixed_texts::kTimes) +
                      QString::number(result_->graded.height()));
            export_->setEnabled(true);
            if (isActiveWindow()) export_->setFocus();
        } catch (const PhotoError& error) {
            setStatus(errorText(texts, error.kind));
        } catch (...) {
            setStatus(errorText(texts, PhotoError::openFailed));
        }
    }
    if (exportFuture_.valid() && exportFuture_.wait_for(0s) == std::future_status::ready) {
        exportThread_.join();
        try {
            exportFuture_.get();
            setStatus(qs(text(texts, PhotoText::exported)));
        } catch (const PhotoError& error) {
            setStatus(errorText(texts, error.kind));
        } catch (...) {
            setStatus(errorText(texts, PhotoError::saveFailed));
        }
        export_->setEnabled(true);
    }
    if (!load_.valid() && !exportFuture_.valid()) timer_.stop();
}

void PhotoWindow::exportPhoto() {
    if (!result_ || exportFuture_.valid()) return;
    const PhotoTexts& texts = photoTexts(language_);
    const QString defaultName = QString::fromStdString(source_.stem().string()) + "-Lumetra";
    const std::optional<Dialogs::SaveChoice> choice =
        dialogs_->saveFile(this, text(texts, PhotoText::saveFilter), defaultName, source_.parent_path());
    if (!choice) return;
    try {
        std::filesystem::path destination = choice->path;
        if (!destination.has_extension()) destination += choice->filter == 2 ? ".jpg" : ".png";
        const PhotoFormat format = photoFormatForExtension(destination);
        if (format == PhotoFormat::none) throw PhotoError(PhotoError::wrongType);
        if (isSourcePhoto(source_, destination)) throw PhotoError(PhotoError::sameAsSource);
        bool replace = false;
        std::error_code error;
        if (std::filesystem::exists(destination, error)) {
            if (std::filesystem::is_directory(destination, error)) throw PhotoError(PhotoError::saveFailed);
            if (!dialogs_->askYesNo(this, qs(text(texts, PhotoText::windowTitle)),
                                    qs(text(texts, PhotoText::overwriteQuestion)))) {
                return;
            }
            replace = true;
        }
        std::packaged_task<void()> task([result = result_, source = source_, destination, format, replace] {
            lumetra::exportPhoto(result->graded, result->alpha, source, destination, format == PhotoFormat::jpeg,
                                 replace);
        });
        exportFuture_ = task.get_future();
        exportThread_ = std::thread(std::move(task));
        export_->setEnabled(false);
        setStatus(qs(text(texts, PhotoText::exporting)));
        timer_.start(kPollMilliseconds);
    } catch (const PhotoError& error) {
        setStatus(errorText(texts, error.kind));
    }
}

void PhotoWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    export_->setGeometry(width() - 212, height() - 51, 196, 35);
}

void PhotoWindow::closeEvent(QCloseEvent* event) {
    // An export in progress keeps the window: closing would have to wait for the disk.
    if (exportFuture_.valid()) {
        event->ignore();
        return;
    }
    event->accept();
}

void PhotoWindow::dragEnterEvent(QDragEnterEvent* event) {
    for (const std::filesystem::path& file : droppedFiles(event->mimeData())) {
        if (droppedFileKind(file) == DroppedFile::photo) {
            event->acceptProposedAction();
            return;
        }
    }
}

void PhotoWindow::dropEvent(QDropEvent* event) {
    // Each photo dropped here opens in a window of its own, with this window's grade.
    for (const std::filesystem::path& file : droppedFiles(event->mimeData())) {
        if (droppedFileKind(file) == DroppedFile::photo) {
            openPhotoEditor(parentWidget(), grade_, language_, dialogs_, file);
        }
    }
    event->acceptProposedAction();
}

void PhotoWindow::paintEvent(QPaintEvent*) {
    const PhotoTexts& texts = photoTexts(language_);
    QPainter painter(this);
    const int W = width(), H = height();
    painter.fillRect(rect(), toColor(colors::panel));
    const QFont& font = fonts().label;
    drawText(painter, QRectF(16, 12, W / 2 - 8 - 16, 36), qs(text(texts, PhotoText::sourceLabel)), font, colors::muted,
             Qt::AlignLeft | Qt::AlignVCenter, true);
    drawText(painter, QRectF(W / 2 + 8, 12, W - 16 - (W / 2 + 8), 36), qs(text(texts, PhotoText::gradedLabel)), font,
             colors::text, Qt::AlignLeft | Qt::AlignVCenter, true);
    const int bottom = std::max(54, H - 66);
    const QRect left(16, 52, W / 2 - 8 - 16, bottom - 52);
    const QRect right(W / 2 + 8, 52, W - 16 - (W / 2 + 8), bottom - 52);
    if (result_) {
        drawVideoFrame(painter, left, result_->source.pixels.data(), result_->source.width, result_->source.height);
        drawVideoFrame(painter, right, result_->gradedThumbnail.pixels.data(), result_->gradedThumbnail.width,
                       result_->gradedThumbnail.height);
    } else {
        painter.fillRect(left, Qt::black);
        painter.fillRect(right, Qt::black);
    }
    painter.fillRect(QRect(16, H - 60, W - 32, 1), toColor(colors::divider));
    drawText(painter, QRectF(16, H - 51, W - 224 - 16, 35), status_, font, colors::muted,
             Qt::AlignLeft | Qt::AlignVCenter, true);
}

void PhotoWindow::paintExportButton(QPainter& painter, const FlatButton& b) const {
    painter.fillRect(b.rect(), toColor(colors::panel));
    const Rgb fill = !b.isEnabled() ? colors::plate : b.isDown() ? colors::activePlate : colors::accent;
    rounded(painter, QRectF(b.rect()), 7, fill, std::nullopt);
    drawText(painter, QRectF(b.rect()), b.text(), fonts().label, b.isEnabled() ? colors::white : colors::disabled,
             Qt::AlignCenter, true);
    if (b.showsFocus()) {
        painter.save();
        painter.setPen(QPen(toColor(colors::white), 1, Qt::DotLine));
        painter.drawRect(QRectF(b.rect()).adjusted(4, 4, -5, -5));
        painter.restore();
    }
}

PhotoWindow* openPhotoEditor(QWidget* owner, const PreviewGrade& grade, Language language,
                             const std::shared_ptr<Dialogs>& dialogs, std::filesystem::path photo) {
    if (photo.empty()) {
        const std::optional<std::filesystem::path> chosen =
            dialogs->openFile(owner, text(photoTexts(language), PhotoText::openFilter));
        if (!chosen) return nullptr;
        photo = *chosen;
    }
    auto* window = new PhotoWindow(owner, grade, language, std::move(photo), dialogs);
    window->show();
    return window;
}

}  // namespace lumetra::ui
