#include "app/runtime/ui_language.h"

#include <windows.h>

namespace lumetra {

Language userInterfaceLanguage() { return languageForLanguageId(GetUserDefaultUILanguage()); }

}  // namespace lumetra
