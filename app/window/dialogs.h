#pragma once
// The questions the window asks a person: file dialogs, the colour dialog and message boxes.
// They go through this seam so tests can answer them; the real ones are Qt's.

#include <QColor>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace lumetra::ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // filters: a filter list of the text tables ("description\0patterns\0...\0").
    virtual std::optional<std::filesystem::path> openFile(QWidget* owner, const char* filters) = 0;
    // The chosen file and the 1-based filter it was chosen with. A name typed without an
    // extension gets the chosen filter's first one (or defaultSuffix).
    struct SaveChoice {
        std::filesystem::path path;
        int filter = 1;
    };
    virtual std::optional<SaveChoice> saveFile(QWidget* owner, const char* filters, const QString& defaultName,
                                               const std::filesystem::path& folder) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial) = 0;
    virtual void warn(QWidget* owner, const QString& caption, const QString& text) = 0;
    virtual void inform(QWidget* owner, const QString& caption, const QString& text) = 0;
    virtual bool askYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// Qt's dialogs. The 16 custom colours of the colour dialog last as long as the program.
std::shared_ptr<Dialogs> systemDialogs();

// A filter list as Qt's file dialogs take it: "PNG image (*.png);;JPEG image (*.jpg *.jpeg)".
QString qtFileFilter(const char* filters);

}  // namespace lumetra::ui
