#include "app/win32/win32_dialogs.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <system_error>
#include <utility>

#include "app/photo/windows/wic.h"
#include "app/texts/file_filter.h"
#include "app/win32/wide_text.h"

namespace lumetra::win32shell {

namespace {

// COM in a single-threaded apartment for one dialog, as the item dialogs need it. A thread
// that is already in an apartment keeps it; only a successful start here is undone here.
class DialogApartment {
public:
    DialogApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        balanced_ = result == S_OK || result == S_FALSE;
    }
    ~DialogApartment() {
        if (balanced_) CoUninitialize();
    }
    DialogApartment(const DialogApartment&) = delete;
    DialogApartment& operator=(const DialogApartment&) = delete;

private:
    bool balanced_ = false;
};

// The type list of a file dialog: COMDLG_FILTERSPEC points into the entries kept here.
class FileTypes {
public:
    explicit FileTypes(const char* filters) : entries_(dialogFilters(filters)) {
        fileTypes_.reserve(entries_.size());
        for (const DialogFilter& entry : entries_)
            fileTypes_.push_back({entry.description.c_str(), entry.patterns.c_str()});
    }
    // Without a list the dialog shows every file.
    HRESULT applyTo(IFileDialog& dialog) const {
        if (fileTypes_.empty()) return S_OK;
        return dialog.SetFileTypes(static_cast<UINT>(fileTypes_.size()), fileTypes_.data());
    }

private:
    std::vector<DialogFilter> entries_;
    std::vector<COMDLG_FILTERSPEC> fileTypes_;
};

HRESULT addOptions(IFileDialog& dialog, FILEOPENDIALOGOPTIONS add, FILEOPENDIALOGOPTIONS remove) {
    FILEOPENDIALOGOPTIONS options = 0;
    const HRESULT got = dialog.GetOptions(&options);
    if (FAILED(got)) return got;
    return dialog.SetOptions((options | add) & ~remove);
}

// Shows the dialog and gives the file chosen; nothing when it was cancelled or failed.
std::optional<std::filesystem::path> showAndChoose(IFileDialog& dialog, HWND owner) {
    if (FAILED(dialog.Show(owner))) return std::nullopt;
    ComRef<IShellItem> item;
    if (FAILED(dialog.GetResult(item.put())) || !item) return std::nullopt;
    PWSTR name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) return std::nullopt;
    std::filesystem::path path(name);
    CoTaskMemFree(name);
    return path;
}

// The folder a save dialog opens in, when it exists.
void openIn(IFileDialog& dialog, const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return;
    ComRef<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.wstring().c_str(), nullptr, IID_IShellItem, item.putVoid())) &&
        item) {
        dialog.SetFolder(item.get());
    }
}

ui::Rgb rgbOf(COLORREF c) { return ui::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

}  // namespace

std::vector<DialogFilter> dialogFilters(const char* filters) {
    std::vector<DialogFilter> entries;
    for (const FileFilter& filter : fileFilters(filters)) {
        entries.push_back({widen(filter.description), filter.patterns.empty() ? L"*.*" : widen(filter.patterns)});
    }
    return entries;
}

std::optional<std::filesystem::path> Win32Dialogs::openFile(const char* filters) {
    const DialogApartment apartment;
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.putVoid())) ||
        !dialog) {
        return std::nullopt;
    }
    const FileTypes types(filters);
    if (FAILED(types.applyTo(*dialog.get())) ||
        FAILED(addOptions(*dialog.get(), FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST, 0))) {
        return std::nullopt;
    }
    return showAndChoose(*dialog.get(), owner());
}

std::optional<Win32Dialogs::SaveChoice> Win32Dialogs::saveFile(const char* filters, const std::string& defaultName,
                                                               const std::filesystem::path& folder) {
    const DialogApartment apartment;
    ComRef<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                dialog.putVoid())) ||
        !dialog) {
        return std::nullopt;
    }
    const FileTypes types(filters);
    // No overwrite prompt and no default extension: the window adds the extension of the
    // chosen type (ui::savedPath) and asks before replacing a file itself.
    if (FAILED(types.applyTo(*dialog.get())) ||
        FAILED(addOptions(*dialog.get(), FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM,
                          FOS_OVERWRITEPROMPT))) {
        return std::nullopt;
    }
    if (!defaultName.empty()) dialog->SetFileName(widen(defaultName).c_str());
    openIn(*dialog.get(), folder);
    std::optional<std::filesystem::path> path = showAndChoose(*dialog.get(), owner());
    if (!path) return std::nullopt;
    UINT type = 0;
    if (FAILED(dialog->GetFileTypeIndex(&type))) type = 1;
    SaveChoice choice;
    choice.path = std::move(*path);
    choice.filter = type >= 1 ? static_cast<int>(type) : 1;
    return choice;
}

std::optional<ui::Rgb> Win32Dialogs::chooseColor(ui::Rgb initial) {
    // The dialog's 16 custom colours last as long as the program; all black at first.
    static COLORREF custom[16] = {};
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner();
    choice.rgbResult = RGB(initial.r, initial.g, initial.b);
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&choice)) return std::nullopt;
    return rgbOf(choice.rgbResult);
}

void Win32Dialogs::warn(const std::string& caption, const std::string& text) {
    MessageBoxW(owner(), widen(text).c_str(), widen(caption).c_str(), MB_ICONWARNING);
}

void Win32Dialogs::inform(const std::string& caption, const std::string& text) {
    MessageBoxW(owner(), widen(text).c_str(), widen(caption).c_str(), MB_ICONINFORMATION);
}

bool Win32Dialogs::askYesNo(const std::string& caption, const std::string& text) {
    return MessageBoxW(owner(), widen(text).c_str(), widen(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace lumetra::win32shell
