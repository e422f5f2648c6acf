#pragma once
// What a file dropped on a window is, judged by its extension.

#include <filesystem>
#include <vector>

namespace lumetra::ui {

enum class DroppedFile { photo, lut, style, other };
DroppedFile droppedFileKind(const std::filesystem::path& path);

// Whether any of the files is of a kind the main window takes (a photo, a LUT or a style).
bool mainWindowTakes(const std::vector<std::filesystem::path>& files);
// The photos among the files, in order: what a photo window takes.
std::vector<std::filesystem::path> photosAmong(const std::vector<std::filesystem::path>& files);

}  // namespace lumetra::ui
