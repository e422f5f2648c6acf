#pragma once
// The interface language, chosen once at start-up from the system locale; there is no setting
// and no switch at run time.

#include <cstdint>
#include <string_view>

namespace lumetra {

enum class Language { english, russian };

// A locale name such as "ru_RU", "ru-MD", "ru_UA.UTF-8" or "ru" (as QLocale::name() or the
// environment gives it): its language is the part before the first '_', '-', '.' or '@'.
// Russian in any country gets the Russian texts; every other language, "C" and an empty name
// get English.
constexpr Language languageForLocaleName(std::string_view localeName) {
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_-.@"));
    const bool russian = language.size() == 2 && (language[0] == 'r' || language[0] == 'R') &&
                         (language[1] == 'u' || language[1] == 'U');
    return russian ? Language::russian : Language::english;
}

// A Windows language identifier (LANGID, as GetUserDefaultUILanguage gives it): Russian
// when its primary language, the low 10 bits, is LANG_RUSSIAN (0x19), in any country.
constexpr Language languageForLanguageId(std::uint16_t languageId) {
    constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
    constexpr std::uint16_t kLangRussian = 0x19;
    return (languageId & kPrimaryLanguageMask) == kLangRussian ? Language::russian : Language::english;
}

}  // namespace lumetra
