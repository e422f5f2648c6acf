#pragma once
// Photo editor window.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using PhotoTexts = TextTable<15>;

// The texts of the table by name, in slot order.
enum class PhotoText : std::size_t {
    openFilter,
    saveFilter,
    windowTitle,
    sourceLabel,
    gradedLabel,
    exportButton,
    loading,
    exporting,
    exported,
    overwriteQuestion,
    unreadable,
    tooLarge,
    wrongType,
    saveFailed,
    sameAsSource,
    count
};
static_assert(static_cast<std::size_t>(PhotoText::count) == std::tuple_size_v<PhotoTexts>);

// The status text of a photo error of the given kind (0 unreadable, 1 too large, 2 not PNG or
// JPEG, 3 not saved, 4 the source's own name); the kinds follow the texts' order.
constexpr PhotoText photoErrorText(int kind) {
    return static_cast<PhotoText>(static_cast<std::size_t>(PhotoText::unreadable) + static_cast<std::size_t>(kind));
}

inline constexpr PhotoTexts kPhotoEnglish = std::to_array<const char*>({
    "PNG and JPEG photos\0*.png;*.jpg;*.jpeg\0",  //  0 file filter of the photo open dialog
    //  1 file filter of the photo save dialog (filter 1 PNG, filter 2 JPEG)
    "PNG image (*.png)\0*.png\0JPEG image (*.jpg)\0*.jpg;*.jpeg\0",
    "Lumetra — Photo",  //  2 window title
    "Original",  //  3 left pane label
    "Color corrected",  //  4 right pane label
    "Export photo…",  //  5 Export button
    "Processing image…",  //  6 status while loading
    "Exporting…",  //  7 status while exporting
    "Photo exported.",  //  8 export done
    "Replace the existing file?",  //  9 overwrite question
    "Could not open this photo.",  // 10 load error: unreadable
    "The photo is too large. Use an image up to 64 megapixels.",  // 11 load error: too large
    "Choose a PNG or JPEG file.",  // 12 load error: wrong type
    "Could not save the photo.",  // 13 save error
    // 14 save refused: same file as the source
    "Choose a different name to preserve the original.",
});

inline constexpr PhotoTexts kPhotoRussian = std::to_array<const char*>({
    "Фотографии PNG и JPEG\0*.png;*.jpg;*.jpeg\0",  //  0
    "Изображение PNG (*.png)\0*.png\0Изображение JPEG (*.jpg)\0*.jpg;*.jpeg\0",  //  1
    "Lumetra — Фото",  //  2
    "Оригинал",  //  3
    "Цветокоррекция",  //  4
    "Экспортировать фото…",  //  5
    "Обработка изображения…",  //  6
    "Экспорт…",  //  7
    "Фото сохранено.",  //  8
    "Заменить существующий файл?",  //  9
    "Не удалось открыть фото.",  // 10
    "Фото слишком большое. Выберите изображение до 64 мегапикселей.",  // 11
    "Выберите файл PNG или JPEG.",  // 12
    "Не удалось сохранить фото.",  // 13
    "Выберите другое имя, чтобы сохранить оригинал.",  // 14
});

// The status while the close box of a photo window that is still exporting is refused:
// closing would have to wait for the disk, so the window says why it stays.
inline constexpr const char* kCloseAfterExportEnglish = "Exporting… The window can be closed when the photo is saved.";
inline constexpr const char* kCloseAfterExportRussian = "Экспорт… Окно можно закрыть, когда фото будет сохранено.";

}  // namespace lumetra
