#pragma once
// HSL tool: the eight colour channels and the three sliders.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using HslTexts = TextTable<11>;

// The texts of the table by name, in slot order.
enum class HslText : std::size_t {
    red,
    orange,
    yellow,
    green,
    cyan,
    blue,
    purple,
    magenta,
    hue,
    saturation,
    lightness,
    count
};
static_assert(static_cast<std::size_t>(HslText::count) == std::tuple_size_v<HslTexts>);

inline constexpr HslTexts kHslEnglish = std::to_array<const char*>({
    "Red",  //  0 channel 0 button and tooltip
    "Orange",  //  1 channel 1
    "Yellow",  //  2 channel 2
    "Green",  //  3 channel 3
    "Cyan",  //  4 channel 4
    "Blue",  //  5 channel 5
    "Purple",  //  6 channel 6
    "Magenta",  //  7 channel 7
    "Hue",  //  8 HSL slider 117
    "Saturation",  //  9 HSL slider 118
    "Lightness",  // 10 HSL slider 119
});

inline constexpr HslTexts kHslRussian = std::to_array<const char*>({
    "Красный",  //  0
    "Оранжевый",  //  1
    "Жёлтый",  //  2
    "Зелёный",  //  3
    "Бирюзовый",  //  4
    "Синий",  //  5
    "Фиолетовый",  //  6
    "Пурпурный",  //  7
    "Оттенок",  //  8
    "Насыщенность",  //  9
    "Светлота",  // 10
});

}  // namespace lumetra
