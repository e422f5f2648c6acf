// The main window's style, LUT, colour and photo commands.

#include "app/files/builtin_styles.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/texts.h"
#include "app/ui/main_presenter.h"
#include "engine/lut/bake.h"
#include "engine/style/style_format.h"

namespace lumetra::ui {

// Only GradeFileError is caught; any other exception passes through to the caller. The commands
// below load or write their file before they change the model, so a failure there leaves the
// current style and LUT as they were.
template <class Command>
void MainPresenter::fileCommand(Command&& command) {
    try {
        command();
    } catch (const GradeFileError& error) {
        std::string message = text(gradeTexts(model_.language()), fileErrorText(error.kind));
        if (!error.detail.empty()) message += "\n\n" + error.detail;
        dialogs_.warn(fixed_texts::kAppName, message);
    }
}

template <class Write>
void MainPresenter::saveThrough(const char* filters, const char* defaultName, Write&& write) {
    // The dialog runs outside fileCommand and only the write runs inside it. A cancelled dialog
    // returns here, before a path is made.
    const std::optional<Dialogs::SaveChoice> choice = dialogs_.saveFile(filters, defaultName, {});
    if (!choice) return;
    const std::filesystem::path path = savedPath(*choice, filters);
    fileCommand([&] { write(path); });
}

// True means that the control belongs to this group, not that the command succeeded: a cancelled
// dialog or a file error still returns true. False leaves the control to the caller.
bool MainPresenter::styleCommand(Control c) {
    // The twelve built-in style buttons are handled by position, so their enumerators must stay
    // consecutive and in order: builtinStyle3 gives index 3.
    if (index(c) >= index(Control::builtinStyle0) && index(c) <= index(Control::builtinStyle11)) {
        applyBuiltinStyle(static_cast<int>(index(c) - index(Control::builtinStyle0)));
        return true;
    }
    const GradeTexts& texts = gradeTexts(model_.language());
    switch (c) {
        case Control::myStyles:
            chooseUserStyle();
            return true;
        case Control::importStyle:
            if (const auto path = dialogs_.openFile(text(texts, GradeText::styleFilter))) importStyle(*path);
            return true;
        case Control::saveStyle:
        case Control::saveStyleTool:
            saveStyle();
            return true;
        case Control::resetStyle:
            model_.resetStyle();
            syncAll();
            sendGrade();
            return true;
        case Control::importLut:
            if (const auto path = dialogs_.openFile(text(texts, GradeText::lutFilter))) importLut(*path);
            return true;
        case Control::removeLut:
            model_.removeLut();
            syncAll();
            sendGrade();
            return true;
        case Control::exportLook:
            exportLook();
            return true;
        case Control::lipColor:
        case Control::blushColor:
            chooseMakeupColor(c == Control::lipColor);
            return true;
        case Control::openPhoto:
            openPhoto({});
            return true;
        default:
            return false;
    }
}

// The model changes first, because the controls and the engine's grade are both refreshed after
// it. setLut keeps the same order.
void MainPresenter::applyStyle(LoadedStyle loaded, int mark) {
    model_.applyStyle(std::move(loaded), mark);
    syncAll();
    sendGrade();
}

void MainPresenter::setLut(LoadedLut loaded) {
    model_.setLut(std::move(loaded));
    syncAll();
    sendGrade();
}

void MainPresenter::applyStartupLook(StartupLook look) {
    if (look.style) {
        // Built-in styles are marked by index + 1, so index 4 gets mark 5. A negative index means
        // a style from a file, whose mark comes from rememberStyle. The name is read here because
        // the next statement moves the style away.
        const int mark = look.builtinIndex >= 0 ? look.builtinIndex + 1
                                                : model_.rememberStyle(look.styleFile, look.style->document.name);
        applyStyle(std::move(*look.style), mark);
    }
    // The LUT goes in after the style, so when both are given the LUT is the last change.
    if (look.lut) setLut(std::move(*look.lut));
}

void MainPresenter::applyBuiltinStyle(int index) {
    fileCommand([&] { applyStyle(loadBuiltinStyle(kFirstBuiltinStyle + index), index + 1); });
}

void MainPresenter::importStyle(const std::filesystem::path& path) {
    fileCommand([&] {
        LoadedStyle loaded = loadStyleFile(path);
        // Copied now because loaded is moved into applyStyle before the warnings are shown.
        const std::vector<std::string> warnings = loaded.warnings;
        const int mark = model_.rememberStyle(path, loaded.document.name);
        applyStyle(std::move(loaded), mark);
        // The style is in use; what the reader had to correct in it is worth knowing.
        if (!warnings.empty()) {
            std::string joined;
            for (const std::string& warning : warnings) joined += (joined.empty() ? "" : "\n") + warning;
            dialogs_.warn(fixed_texts::kAppName, joined);
        }
    });
}

void MainPresenter::importLut(const std::filesystem::path& path) {
    fileCommand([&] { setLut(loadLutFile(path)); });
}

void MainPresenter::chooseUserStyle() {
    // A copy of the list, so the position the menu returns is looked up in the same entries that
    // the menu showed.
    const std::vector<UserStyle> styles = model_.userStyles();
    std::vector<std::string> names;
    for (const UserStyle& style : styles) names.push_back(style.name);
    const int marked = model_.markedStyle();
    // The menu counts from 1: mark kFirstUserMark + 2 checks item 3. A lower mark, such as a
    // built-in style's, gives 0 and no check mark.
    const int checked = marked >= kFirstUserMark ? marked - kFirstUserMark + 1 : 0;
    const int k = view_.popup(Control::myStyles, names, checked);
    // 0 means nothing was chosen. Item 1 is styles[0] and gets mark kFirstUserMark.
    if (k < 1 || static_cast<std::size_t>(k) > styles.size()) return;
    // An entry whose file can no longer be read stays in the list.
    fileCommand([&] { applyStyle(loadStyleFile(styles[static_cast<std::size_t>(k - 1)].path), kFirstUserMark + k - 1); });
}

void MainPresenter::saveStyle() {
    saveThrough(text(gradeTexts(model_.language()), GradeText::styleFilter), fixed_texts::kDefaultStyleFileName,
                [&](const std::filesystem::path& path) {
                    const plab::style::StyleDocument copy = model_.documentToSave(path);
                    // Written before the style is remembered and marked, so a failed write adds no
                    // entry and moves no mark.
                    writeGradeFile(path, plab::style::serializeStyle(copy));
                    model_.markStyle(model_.rememberStyle(path, copy.name));
                    // Saving changes the list and the mark, not the look, so the controls are
                    // refreshed but no grade is sent.
                    syncAll();
                });
}

void MainPresenter::exportLook() {
    saveThrough(text(gradeTexts(model_.language()), GradeText::lutFilter), fixed_texts::kDefaultLookFileName,
                [&](const std::filesystem::path& path) {
                    // The current style and LUT are baked together into one cube. The model is
                    // only read, so nothing needs refreshing afterwards.
                    const plab::lut::CubeLut baked = plab::lut::bakeStyle(model_.document().style, model_.lut().get(),
                                                                          plab::lut::kDefaultBakeSize);
                    writeGradeFile(path, plab::lut::writeCube(baked));
                });
}

void MainPresenter::chooseMakeupColor(bool lips) {
    const plab::style::StyleColor current = lips ? model_.makeup().lips.color : model_.makeup().blush.color;
    const std::optional<Rgb> chosen = dialogs_.chooseColor(rgbFromUnit(current.r, current.g, current.b));
    // Returning here keeps the stored colour exact. A chosen colour passes through bytes: 0.5 is
    // offered as 128 and would come back as 128/255, about 0.502.
    if (!chosen) return;
    model_.setMakeupColor(lips, {static_cast<float>(chosen->r) / 255.0f, static_cast<float>(chosen->g) / 255.0f,
                                 static_cast<float>(chosen->b) / 255.0f});
    syncAll();
    sendGrade();
}

void MainPresenter::openPhoto(const std::filesystem::path& photo) {
    std::filesystem::path chosen = photo;
    // An empty path, which the openPhoto button passes, means that the user is asked for the
    // photo.
    if (chosen.empty()) {
        const std::optional<std::filesystem::path> picked =
            dialogs_.openFile(text(photoTexts(model_.language()), PhotoText::openFilter));
        if (!picked) return;
        chosen = *picked;
    }
    // The grade is read after the dialog has closed, so the photo gets the look in force when its
    // window opens.
    view_.openPhotoWindow(model_.currentGrade(), chosen);
}

}  // namespace lumetra::ui
