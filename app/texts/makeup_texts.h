#pragma once
// Makeup page.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using MakeupTexts = TextTable<16>;

// The texts of the table by name, in slot order.
enum class MakeupText : std::size_t {
    makeupTab,
    makeupOn,
    makeupOff,
    lipColor,
    blushColor,
    couldNotStart,
    lipstick,
    feather,
    blush,
    brows,
    eyeliner,
    lashes,
    wingLength,
    wingLift,
    wingWidth,
    contouring,
    count
};
static_assert(static_cast<std::size_t>(MakeupText::count) == std::tuple_size_v<MakeupTexts>);

inline constexpr MakeupTexts kMakeupEnglish = std::to_array<const char*>({
    "Makeup",  //  0 Makeup tab
    "Makeup on",  //  1 makeup toggle on
    "Makeup off",  //  2 makeup toggle off
    "Lip color",  //  3 Lip color button
    "Blush color",  //  4 Blush color button
    "MediaPipe could not start.",  //  5 makeup status 2
    "Lipstick",  //  6 makeup slider 2000
    "Feather",  //  7 makeup slider 2001
    "Blush",  //  8 makeup slider 2002
    "Brows",  //  9 makeup slider 2003
    "Eyeliner",  // 10 makeup slider 2004
    "Lashes",  // 11 makeup slider 2005
    "Wing length",  // 12 makeup slider 2006
    "Wing lift",  // 13 makeup slider 2007
    "Wing width",  // 14 makeup slider 2008
    "Contouring",  // 15 makeup slider 2009
});

inline constexpr MakeupTexts kMakeupRussian = std::to_array<const char*>({
    "Макияж",  //  0
    "Макияж включён",  //  1
    "Макияж выключен",  //  2
    "Цвет губ",  //  3
    "Цвет румян",  //  4
    "Не удалось запустить MediaPipe.",  //  5
    "Помада",  //  6
    "Растушёвка",  //  7
    "Румяна",  //  8
    "Брови",  //  9
    "Подводка",  // 10
    "Ресницы",  // 11
    "Длина стрелки",  // 12
    "Подъём стрелки",  // 13
    "Ширина стрелки",  // 14
    "Контуринг",  // 15
});

}  // namespace lumetra
