#pragma once
// Tool buttons and the tool panel.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using ToolsTexts = TextTable<10>;

// The texts of the table by name, in slot order.
enum class ToolsText : std::size_t {
    exposureTool,
    contrastTool,
    whiteBalanceTool,
    saturationTool,
    hslTool,
    detailTool,
    chooseTool,
    cancelTool,
    resetTool,
    applyTool,
    count
};
static_assert(static_cast<std::size_t>(ToolsText::count) == std::tuple_size_v<ToolsTexts>);

inline constexpr ToolsTexts kToolsEnglish = std::to_array<const char*>({
    "Exposure",  //  0 tool 0 button
    "Contrast",  //  1 tool 1 button
    "White Balance",  //  2 tool 2 button
    "Saturation",  //  3 tool 3 button
    "HSL",  //  4 tool 4 button
    "Detail",  //  5 tool 5 button
    "Choose a tool to adjust the image",  //  6 hint when no tool is open
    "Cancel tool changes",  //  7 Cancel tool tooltip
    "Reset tool",  //  8 Reset tool tooltip
    "Apply changes",  //  9 Apply tooltip
});

inline constexpr ToolsTexts kToolsRussian = std::to_array<const char*>({
    "Экспозиция",  //  0
    "Контраст",  //  1
    "Баланс белого",  //  2
    "Насыщенность",  //  3
    "HSL",  //  4
    "Детали",  //  5
    "Нажмите на инструмент выше, чтобы настроить его",  //  6
    "Отменить изменения инструмента",  //  7
    "Сбросить",  //  8
    "Применить",  //  9
});

}  // namespace lumetra
