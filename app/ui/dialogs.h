#pragma once
// The questions the window asks a person: file dialogs, the colour dialog and message boxes,
// with UTF-8 texts. A shell answers them with its toolkit's dialogs, owned by the window
// that asks; tests answer them from a script.

#include <filesystem>
#include <optional>
#include <string>

#include "app/ui/palette.h"

namespace lumetra::ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // filters: a filter list of the text tables ("description\0patterns\0...\0").
    virtual std::optional<std::filesystem::path> openFile(const char* filters) = 0;
    // The name as typed and the 1-based filter it was chosen with. The dialog itself adds no
    // extension and asks nothing before replacing: the window decides both (savedPath and
    // its own question).
    struct SaveChoice {
        std::filesystem::path path;
        int filter = 1;
    };
    virtual std::optional<SaveChoice> saveFile(const char* filters, const std::string& defaultName,
                                               const std::filesystem::path& folder) = 0;
    virtual std::optional<Rgb> chooseColor(Rgb initial) = 0;
    virtual void warn(const std::string& caption, const std::string& text) = 0;
    virtual void inform(const std::string& caption, const std::string& text) = 0;
    // Yes or No, No being the default answer.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
};

// The file a save choice names: a name typed without an extension gets the first extension
// of the filter it was chosen with ("*.jpg;*.jpeg" gives ".jpg"), or of the first filter
// when the index is not one of the list's.
std::filesystem::path savedPath(const Dialogs::SaveChoice& choice, const char* filters);

}  // namespace lumetra::ui
