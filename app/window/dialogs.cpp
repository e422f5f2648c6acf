#include "app/window/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/texts/file_filter.h"

namespace lumetra::ui {

namespace {

QString path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// "description (*.a *.b)": the description without its own pattern part, then every pattern.
QString filterEntry(const FileFilter& filter) {
    QString description = QString::fromUtf8(filter.description.data(), static_cast<qsizetype>(filter.description.size()));
    const qsizetype open = description.lastIndexOf('(');
    if (open > 0) description = description.left(open).trimmed();
    const QString patterns =
        QString::fromUtf8(filter.patterns.data(), static_cast<qsizetype>(filter.patterns.size())).replace(';', ' ');
    return description + " (" + patterns + ")";
}

class SystemDialogs : public Dialogs {
public:
    std::optional<std::filesystem::path> openFile(QWidget* owner, const char* filters) override {
        const QString chosen = QFileDialog::getOpenFileName(owner, QString(), QString(), qtFileFilter(filters));
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    }

    std::optional<SaveChoice> saveFile(QWidget* owner, const char* filters, const QString& defaultName,
                                       const std::filesystem::path& folder) override {
        const std::vector<FileFilter> list = fileFilters(filters);
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The program asks before replacing a photo itself; style and LUT saves replace.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setNameFilter(qtFileFilter(filters));
        if (!folder.empty()) dialog.setDirectory(path(folder));
        dialog.selectFile(defaultName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        SaveChoice choice;
        const QStringList names = dialog.nameFilters();
        choice.filter = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
        if (choice.filter < 1) choice.filter = 1;
        choice.path = dialog.selectedFiles().front().toStdString();
        if (!choice.path.has_extension() && static_cast<std::size_t>(choice.filter) <= list.size()) {
            // "*.jpg;*.jpeg": the first pattern's extension.
            std::string_view pattern = list[static_cast<std::size_t>(choice.filter - 1)].patterns;
            pattern = pattern.substr(0, pattern.find(';'));
            if (pattern.starts_with("*")) choice.path += std::string(pattern.substr(1));
        }
        return choice;
    }

    std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial) override {
        const QColor chosen = QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    }

    void warn(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox::warning(owner, caption, text);
    }

    void inform(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox::information(owner, caption, text);
    }

    bool askYesNo(QWidget* owner, const QString& caption, const QString& text) override {
        return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
};

}  // namespace

std::shared_ptr<Dialogs> systemDialogs() { return std::make_shared<SystemDialogs>(); }

QString qtFileFilter(const char* filters) {
    QStringList entries;
    for (const FileFilter& filter : fileFilters(filters)) entries << filterEntry(filter);
    return entries.join(QStringLiteral(";;"));
}

}  // namespace lumetra::ui
