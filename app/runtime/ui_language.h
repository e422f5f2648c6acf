#pragma once
// The interface language, chosen once at start-up from the user's setting for it.

#include "app/texts/language.h"

namespace lumetra {

// Linux: the first of the user's interface languages as Qt reads them from the locale
// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Windows: the user's default interface
// language (GetUserDefaultUILanguage).
Language userInterfaceLanguage();

}  // namespace lumetra
