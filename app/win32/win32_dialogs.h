#pragma once
// The window's questions answered by the Windows dialogs, owned by the window that asks:
// the common item dialogs for files, the colour dialog, and message boxes.

#include <windows.h>

#include <string>
#include <vector>

#include "app/ui/dialogs.h"

namespace lumetra::win32shell {

class Win32Dialogs : public ui::Dialogs {
public:
    explicit Win32Dialogs(HWND owner) : owner_(owner) {}

    // The owner can be set once its window exists.
    void setOwner(HWND owner) { owner_ = owner; }

    std::optional<std::filesystem::path> openFile(const char* filters) override;
    std::optional<SaveChoice> saveFile(const char* filters, const std::string& defaultName,
                                       const std::filesystem::path& folder) override;
    std::optional<ui::Rgb> chooseColor(ui::Rgb initial) override;
    void warn(const std::string& caption, const std::string& text) override;
    void inform(const std::string& caption, const std::string& text) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;

private:
    // The owner while its window exists: a dialog of a window that is gone still shows,
    // on its own.
    HWND owner() const { return IsWindow(owner_) ? owner_ : nullptr; }

    HWND owner_;
};

// One entry of a file dialog's type list, as COMDLG_FILTERSPEC points at it.
struct DialogFilter {
    std::wstring description;
    std::wstring patterns;  // "*.jpg;*.jpeg", as the dialog takes them
    bool operator==(const DialogFilter&) const = default;
};

// The entries of a filter list of the text tables ("description\0patterns\0...\0"). A
// description without patterns (a malformed list) lists every file.
std::vector<DialogFilter> dialogFilters(const char* filters);

}  // namespace lumetra::win32shell
