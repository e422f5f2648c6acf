/*
 * Resolves the optional style and LUT arguments into loaded data, and words a file error for
 * display. The style is read before the LUT, so when both are unreadable the style's error is the
 * one thrown, and no partly filled look is returned.
 */
#include "app/ui/startup_look.h"

#include "app/files/builtin_styles.h"
#include "app/files/style_argument.h"
#include "app/files/text_encoding.h"
#include "app/texts/texts.h"

namespace lumetra::ui {

StartupLook readStartupLook(const std::optional<std::string>& style, const std::optional<std::string>& lut) {
    StartupLook look;
    if (style) {
        const NamedStyle named = resolveStyleArgument(*style);
        if (named.builtin) {
            look.style = loadBuiltinStyle(*named.builtin);
            // Turns the style number into a zero-based button index; a style file leaves it at -1.
            look.builtinIndex = *named.builtin - kFirstBuiltinStyle;
        } else {
            look.styleFile = named.file;
            look.style = loadStyleFile(look.styleFile);
        }
    }
    if (lut) look.lut = loadLutFile(pathFromUtf8(*lut));
    return look;
}

std::string startupLookError(const GradeFileError& error, Language language) {
    std::string message = text(gradeTexts(language), fileErrorText(error.kind));
    if (!error.detail.empty()) message += " " + error.detail;
    return message;
}

}  // namespace lumetra::ui
