#include "app/ui/dropped_files.h"

#include <algorithm>
#include <string>

#include "app/files/ascii_case.h"
#include "app/photo/photo_paths.h"

namespace lumetra::ui {

DroppedFile droppedFileKind(const std::filesystem::path& path) {
    if (photoFormatForExtension(path) != PhotoFormat::none) return DroppedFile::photo;
    const std::string extension = asciiLowerCase(path.extension().string());
    if (extension == ".cube") return DroppedFile::lut;
    if (extension == ".json") return DroppedFile::style;
    return DroppedFile::other;
}

bool mainWindowTakes(const std::vector<std::filesystem::path>& files) {
    return std::any_of(files.begin(), files.end(),
                       [](const std::filesystem::path& file) { return droppedFileKind(file) != DroppedFile::other; });
}

std::vector<std::filesystem::path> photosAmong(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> photos;
    for (const std::filesystem::path& file : files) {
        if (droppedFileKind(file) == DroppedFile::photo) photos.push_back(file);
    }
    return photos;
}

}  // namespace lumetra::ui
