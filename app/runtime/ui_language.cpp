#include "app/runtime/ui_language.h"

#include <QLocale>

namespace lumetra {

Language userInterfaceLanguage() {
    return languageForLocaleName(QLocale::system().uiLanguages().value(0).toStdString());
}

}  // namespace lumetra
