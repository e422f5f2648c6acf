#pragma once
// Styles page: styles, Auto, LUT, file dialogs, file errors and built-in style names.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using GradeTexts = TextTable<36>;

// The texts of the table by name, in slot order.
enum class GradeText : std::size_t {
    stylesHeading,
    autoButton,
    undo,
    autoRunning,
    autoApplied,
    autoUnchanged,
    standardHeading,
    myStyles,
    resetStyle,
    importStyle,
    saveStyle,
    importLut,
    removeLut,
    exportLook,
    noLut,
    missingLut,
    strength,
    styleFilter,
    lutFilter,
    fileDialogFailed,
    fileUnreadable,
    fileNotSaved,
    styleUnreadable,
    lutUnreadable,
    builtinStyle1,
    builtinStyle2,
    builtinStyle3,
    builtinStyle4,
    builtinStyle5,
    builtinStyle6,
    builtinStyle7,
    builtinStyle8,
    builtinStyle9,
    builtinStyle10,
    builtinStyle11,
    builtinStyle12,
    count
};
static_assert(static_cast<std::size_t>(GradeText::count) == std::tuple_size_v<GradeTexts>);

// The text of a file error of the given kind (0 the dialog, 1 unreadable, 2 not saved, 3 not a
// style, 4 not a LUT); the kinds follow the texts' order.
constexpr GradeText fileErrorText(int kind) {
    return static_cast<GradeText>(static_cast<std::size_t>(GradeText::fileDialogFailed) + static_cast<std::size_t>(kind));
}

inline constexpr GradeTexts kGradeEnglish = std::to_array<const char*>({
    "Styles",  //  0 Styles tab and Styles heading
    "Auto",  //  1 Auto button
    "Undo",  //  2 Undo button
    "Analyzing camera frames…",  //  3 auto status while running
    "Auto adjustments applied.",  //  4 auto status after a change
    "Auto left the current settings in place.",  //  5 auto status without a change
    "Standard",  //  6 Standard heading
    "My styles",  //  7 My styles button when no user style is marked
    "Reset style",  //  8 Reset style button
    "Import…",  //  9 Import button
    "Save style…",  // 10 Save style buttons (sidebar and tool tooltip)
    "Import LUT…",  // 11 Import LUT button
    "Remove LUT",  // 12 Remove LUT tooltip
    "Export look as .cube…",  // 13 Export look button
    "No LUT loaded",  // 14 LUT name when the style has no LUT
    "Missing LUT file",  // 15 prefix of the LUT name when the file is missing
    "Strength",  // 16 Strength label
    "Lumetra style (*.json)\0*.json\0",  // 17 file filter of the style open and save dialogs
    "3D LUT (*.cube)\0*.cube\0",  // 18 file filter of the LUT open and save dialogs
    "Could not open the file dialog.",  // 19 file error kind 0
    "Could not read the file.",  // 20 file error kind 1
    "Could not save the file.",  // 21 file error kind 2
    "Could not read the style.",  // 22 file error kind 3
    "Could not load the LUT.",  // 23 file error kind 4
    "Standard",  // 24 built-in style 1 (button 3000)
    "Soft Base",  // 25 built-in style 2 (button 3001)
    "Dark Chocolate",  // 26 built-in style 3 (button 3002)
    "Kino 303",  // 27 built-in style 4 (button 3003)
    "Kino 303 + Makeup",  // 28 built-in style 5 (button 3004)
    "White Skin",  // 29 built-in style 6 (button 3005)
    "Kino Soft",  // 30 built-in style 7 (button 3006)
    "911",  // 31 built-in style 8 (button 3007)
    "Amber Room",  // 32 built-in style 9 (button 3008)
    "Glacier",  // 33 built-in style 10 (button 3009)
    "Rose Mist",  // 34 built-in style 11 (button 3010)
    "Silver Screen",  // 35 built-in style 12 (button 3011)
});

inline constexpr GradeTexts kGradeRussian = std::to_array<const char*>({
    "Стили",  //  0
    "Авто",  //  1
    "Отменить",  //  2
    "Анализ кадров с камеры…",  //  3
    "Автокоррекция применена.",  //  4
    "Авто оставило текущие настройки.",  //  5
    "Стандартные",  //  6
    "Мои стили",  //  7
    "Сбросить стиль",  //  8
    "Импорт…",  //  9
    "Сохранить стиль…",  // 10
    "Импорт LUT…",  // 11
    "Убрать LUT",  // 12
    "Экспортировать вид в LUT…",  // 13
    "LUT не загружен",  // 14
    "Файл LUT не найден",  // 15
    "Сила",  // 16
    "Стиль Lumetra (*.json)\0*.json\0",  // 17
    "3D LUT (*.cube)\0*.cube\0",  // 18
    "Не удалось открыть диалог выбора файла.",  // 19
    "Не удалось прочитать файл.",  // 20
    "Не удалось сохранить файл.",  // 21
    "Не удалось прочитать стиль.",  // 22
    "Не удалось загрузить LUT.",  // 23
    "Стандартный",  // 24
    "Soft Base",  // 25
    "Dark Chocolate",  // 26
    "Кино 303",  // 27
    "Кино 303 + макияж",  // 28
    "Белая кожа",  // 29
    "Кино Мягкий",  // 30
    "911",  // 31
    "Amber Room",  // 32
    "Glacier",  // 33
    "Rose Mist",  // 34
    "Silver Screen",  // 35
});

}  // namespace lumetra
