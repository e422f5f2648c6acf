// The main window's style, LUT, colour and photo commands, and files dropped on it.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>

#include "app/files/builtin_styles.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/window/main_window.h"
#include "app/window/photo_window.h"
#include "engine/lut/bake.h"
#include "engine/style/style_format.h"

namespace lumetra::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QColor toQColor(const plab::style::StyleColor& c) {
    const auto byte = [](float v) {
        const float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<int>(clamped * 255.0f + 0.5f);
    };
    return QColor(byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

template <class Command>
void MainWindow::fileCommand(Command&& command) {
    try {
        command();
    } catch (const GradeFileError& error) {
        QString message = QString::fromUtf8(text(gradeTexts(model_.language()), fileErrorText(error.kind)));
        if (!error.detail.empty()) message += "\n\n" + qs(error.detail);
        dialogs_->warn(this, QString::fromUtf8(fixed_texts::kAppName), message);
    }
}

void MainWindow::applyStyle(LoadedStyle loaded, int mark) {
    model_.applyStyle(std::move(loaded), mark);
    syncAll();
    sendGrade();
}

void MainWindow::setLut(LoadedLut loaded) {
    model_.setLut(std::move(loaded));
    syncAll();
    sendGrade();
}

void MainWindow::applyBuiltinStyle(int index) {
    fileCommand([&] { applyStyle(loadBuiltinStyle(kFirstBuiltinStyle + index), index + 1); });
}

void MainWindow::importStyle(const std::filesystem::path& path) {
    fileCommand([&] {
        LoadedStyle loaded = loadStyleFile(path);
        const std::vector<std::string> warnings = loaded.warnings;
        const int mark = model_.rememberStyle(path, loaded.document.name);
        applyStyle(std::move(loaded), mark);
        // The style is in use; what the reader had to correct in it is worth knowing.
        if (!warnings.empty()) {
            QString text;
            for (const std::string& warning : warnings) text += (text.isEmpty() ? "" : "\n") + qs(warning);
            dialogs_->warn(this, QString::fromUtf8(fixed_texts::kAppName), text);
        }
    });
}

void MainWindow::importLut(const std::filesystem::path& path) {
    fileCommand([&] { setLut(loadLutFile(path)); });
}

void MainWindow::chooseUserStyle() {
    std::vector<std::string> names;
    for (const UserStyle& style : model_.userStyles) names.push_back(style.name);
    const int checked = model_.markedStyle >= kFirstUserMark ? model_.markedStyle - kFirstUserMark + 1 : 0;
    QMenu menu(this);
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* action = menu.addAction(qs(names[i]).replace('&', QStringLiteral("&&")));
        action->setData(static_cast<int>(i) + 1);
        action->setCheckable(static_cast<int>(i) + 1 == checked);
        action->setChecked(static_cast<int>(i) + 1 == checked);
    }
    QWidget* anchor = control(Control::myStyles);
    const QAction* chosen = menu.exec(anchor->mapToGlobal(anchor->rect().bottomLeft()));
    const int k = chosen != nullptr ? chosen->data().toInt() : 0;
    if (k < 1 || static_cast<std::size_t>(k) > model_.userStyles.size()) return;
    // An entry whose file can no longer be read stays in the list.
    fileCommand([&] { applyStyle(loadStyleFile(model_.userStyles[static_cast<std::size_t>(k - 1)].path), kFirstUserMark + k - 1); });
}

void MainWindow::saveStyle() {
    const GradeTexts& texts = gradeTexts(model_.language());
    const std::optional<Dialogs::SaveChoice> choice = dialogs_->saveFile(
        this, text(texts, GradeText::styleFilter), QString::fromUtf8(fixed_texts::kDefaultStyleFileName), {});
    if (!choice) return;
    fileCommand([&] {
        const plab::style::StyleDocument copy = model_.documentToSave(choice->path);
        writeGradeFile(choice->path, plab::style::serializeStyle(copy));
        model_.markStyle(model_.rememberStyle(choice->path, copy.name));
        syncAll();
    });
}

void MainWindow::exportLook() {
    const GradeTexts& texts = gradeTexts(model_.language());
    const std::optional<Dialogs::SaveChoice> choice = dialogs_->saveFile(
        this, text(texts, GradeText::lutFilter), QString::fromUtf8(fixed_texts::kDefaultLookFileName), {});
    if (!choice) return;
    fileCommand([&] {
        const plab::lut::CubeLut baked =
            plab::lut::bakeStyle(model_.document.style, model_.lut.get(), plab::lut::kDefaultBakeSize);
        writeGradeFile(choice->path, plab::lut::writeCube(baked));
    });
}

void MainWindow::chooseMakeupColor(bool lips) {
    const plab::style::StyleColor current = lips ? model_.makeup.lips.color : model_.makeup.blush.color;
    const std::optional<QColor> chosen = dialogs_->chooseColor(this, toQColor(current));
    if (!chosen) return;
    model_.setMakeupColor(lips, {static_cast<float>(chosen->red()) / 255.0f, static_cast<float>(chosen->green()) / 255.0f,
                                 static_cast<float>(chosen->blue()) / 255.0f});
    syncAll();
    sendGrade();
}

void MainWindow::onStyleCommand(Control c) {
    const int i = static_cast<int>(c);
    if (i >= static_cast<int>(Control::builtinStyle0) && i <= static_cast<int>(Control::builtinStyle11)) {
        applyBuiltinStyle(i - static_cast<int>(Control::builtinStyle0));
        return;
    }
    const GradeTexts& texts = gradeTexts(model_.language());
    switch (c) {
        case Control::myStyles:
            chooseUserStyle();
            break;
        case Control::importStyle:
            if (const auto path = dialogs_->openFile(this, text(texts, GradeText::styleFilter))) importStyle(*path);
            break;
        case Control::saveStyle:
        case Control::saveStyleTool:
            saveStyle();
            break;
        case Control::resetStyle:
            model_.resetStyle();
            syncAll();
            sendGrade();
            break;
        case Control::importLut:
            if (const auto path = dialogs_->openFile(this, text(texts, GradeText::lutFilter))) importLut(*path);
            break;
        case Control::removeLut:
            model_.removeLut();
            syncAll();
            sendGrade();
            break;
        case Control::exportLook:
            exportLook();
            break;
        case Control::lipColor:
        case Control::blushColor:
            chooseMakeupColor(c == Control::lipColor);
            break;
        case Control::openPhoto:
            openPhotoEditor(this, model_.currentGrade(), model_.language(), dialogs_);
            break;
        default:
            break;
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    for (const std::filesystem::path& file : droppedFiles(event->mimeData())) {
        if (droppedFileKind(file) != DroppedFile::other) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!capture_) return;
    for (const std::filesystem::path& file : droppedFiles(event->mimeData())) {
        switch (droppedFileKind(file)) {
            case DroppedFile::photo:
                openPhotoEditor(this, model_.currentGrade(), model_.language(), dialogs_, file);
                break;
            case DroppedFile::lut:
                importLut(file);
                break;
            case DroppedFile::style:
                importStyle(file);
                break;
            case DroppedFile::other:
                break;
        }
    }
    event->acceptProposedAction();
}

}  // namespace lumetra::ui
