#pragma once
// Face page: skin protection, face status and the skin check.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using FaceTexts = TextTable<27>;

// The texts of the table by name, in slot order.
enum class FaceText : std::size_t {
    faceTab,
    skinProtectionHeading,
    skinProtectionOn,
    skinProtectionOff,
    skinToneHeading,
    transition,
    undertone,
    evenness,
    shield,
    skinSaturation,
    waitingForCamera,
    lookingForFace,
    faceDetected,
    faceDetectionUnavailable,
    checkSkin,
    closeSkinCheck,
    showSkinMask,
    hideSkinMask,
    notEnoughSamples,
    checkLegend,
    maskLabel,
    hueInRange,
    littleColor,
    yellowGreenShift,
    redMagentaShift,
    saturationChange,
    clippedHighlights,
    count
};
static_assert(static_cast<std::size_t>(FaceText::count) == std::tuple_size_v<FaceTexts>);

inline constexpr FaceTexts kFaceEnglish = std::to_array<const char*>({
    "Face",  //  0 Face tab
    "Skin Protection",  //  1 Skin Protection heading
    "On",  //  2 skin protection on
    "Off",  //  3 skin protection off
    "Skin Tone",  //  4 Skin Tone heading
    "Transition",  //  5 skin slider Transition
    "Undertone",  //  6 skin slider Undertone
    "Evenness",  //  7 skin slider Evenness
    "White Balance Shield",  //  8 skin slider White Balance Shield
    "Saturation",  //  9 skin slider Saturation
    "Waiting for camera",  // 10 face status: not live
    "Looking for a face…",  // 11 face status 0
    "Face detected",  // 12 face status 1
    "Face detection unavailable",  // 13 face status 2
    "Check skin",  // 14 Check skin button (check off)
    "Close skin check",  // 15 Check skin button (check on)
    "Show skin mask",  // 16 mask button (mask off)
    "Hide skin mask",  // 17 mask button (mask on)
    "Not enough skin samples",  // 18 skin summary without data
    // 19 preview label in check mode
    "Green: in range · Yellow: visible shift · Red: strong shift or clipping",
    "Skin mask",  // 20 preview label in mask mode
    "Skin hue in range",  // 21 skin summary: hue in range
    "Skin has little color",  // 22 skin summary: low chroma
    "Yellow-green shift %.0f°",  // 23 skin summary: hue shift towards yellow-green
    "Red-magenta shift %.0f°",  // 24 skin summary: hue shift towards red-magenta
    "Saturation change %+.0f%%",  // 25 skin summary: saturation line
    "Clipped highlights %.0f%%",  // 26 skin summary: clipping line
});

inline constexpr FaceTexts kFaceRussian = std::to_array<const char*>({
    "Лицо",  //  0
    "Защита кожи",  //  1
    "Включено",  //  2
    "Выключено",  //  3
    "Тон кожи",  //  4
    "Переход",  //  5
    "Подтон",  //  6
    "Ровность",  //  7
    "От баланса",  //  8
    "Насыщенность",  //  9
    "Ожидание камеры",  // 10
    "Поиск лица…",  // 11
    "Лицо найдено",  // 12
    "Поиск лица недоступен",  // 13
    "Проверить кожу",  // 14
    "Закрыть проверку",  // 15
    "Показать маску кожи",  // 16
    "Скрыть маску кожи",  // 17
    "Недостаточно данных о коже",  // 18
    "Зелёный — норма · Жёлтый — заметный сдвиг · Красный — сильный сдвиг или пересвет",  // 19
    "Маска кожи",  // 20
    "Оттенок кожи в норме",  // 21
    "Цвет кожи близок к серому",  // 22
    "Отлив в жёлто-зелёный %.0f°",  // 23
    "Отлив в красно-пурпурный %.0f°",  // 24
    "Изменение насыщенности %+.0f%%",  // 25
    "Пересвет на лице %.0f%%",  // 26
});

}  // namespace lumetra
