#include "app/window/qt_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/texts/file_filter.h"
#include "app/window/qt_canvas.h"

namespace lumetra::qtshell {

namespace {

QString path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// "description (*.a *.b)": the description without its own pattern part, then every pattern.
QString filterEntry(const FileFilter& filter) {
    QString description = qs(filter.description);
    const qsizetype open = description.lastIndexOf('(');
    if (open > 0) description = description.left(open).trimmed();
    return description + " (" + qs(filter.patterns).replace(';', ' ') + ")";
}

}  // namespace

QString qtFileFilter(const char* filters) {
    QStringList entries;
    for (const FileFilter& filter : fileFilters(filters)) entries << filterEntry(filter);
    return entries.join(QStringLiteral(";;"));
}

std::optional<std::filesystem::path> QtDialogs::openFile(const char* filters) {
    const QString chosen = QFileDialog::getOpenFileName(owner_, QString(), QString(), qtFileFilter(filters));
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

std::optional<QtDialogs::SaveChoice> QtDialogs::saveFile(const char* filters, const std::string& defaultName,
                                                         const std::filesystem::path& folder) {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The window asks before replacing a photo itself; style and LUT saves replace.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(qtFileFilter(filters));
    if (!folder.empty()) dialog.setDirectory(path(folder));
    dialog.selectFile(qs(defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    SaveChoice choice;
    choice.filter = std::max(1, static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1);
    choice.path = dialog.selectedFiles().front().toStdString();
    return choice;
}

std::optional<ui::Rgb> QtDialogs::chooseColor(ui::Rgb initial) {
    // The 16 custom colours of the dialog last as long as the program.
    const QColor chosen = QColorDialog::getColor(toColor(initial), owner_, QString(), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return std::nullopt;
    return ui::Rgb{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                   static_cast<std::uint8_t>(chosen.blue())};
}

void QtDialogs::warn(const std::string& caption, const std::string& text) {
    QMessageBox::warning(owner_, qs(caption), qs(text));
}

void QtDialogs::inform(const std::string& caption, const std::string& text) {
    QMessageBox::information(owner_, qs(caption), qs(text));
}

bool QtDialogs::askYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(owner_, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace lumetra::qtshell
