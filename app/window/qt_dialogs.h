#pragma once
// The window's questions answered by Qt's dialogs, owned by the window that asks.

#include <QWidget>

#include "app/ui/dialogs.h"

namespace lumetra::qtshell {

class QtDialogs : public ui::Dialogs {
public:
    explicit QtDialogs(QWidget* owner) : owner_(owner) {}

    std::optional<std::filesystem::path> openFile(const char* filters) override;
    std::optional<SaveChoice> saveFile(const char* filters, const std::string& defaultName,
                                       const std::filesystem::path& folder) override;
    std::optional<ui::Rgb> chooseColor(ui::Rgb initial) override;
    void warn(const std::string& caption, const std::string& text) override;
    void inform(const std::string& caption, const std::string& text) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;

private:
    QWidget* owner_;
};

// A filter list as Qt's file dialogs take it: "PNG image (*.png);;JPEG image (*.jpg *.jpeg)".
QString qtFileFilter(const char* filters);

}  // namespace lumetra::qtshell
