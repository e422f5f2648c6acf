#pragma once
// Which file an export may write, and in which format.

#include <filesystem>

namespace lumetra {

enum class PhotoFormat { none, png, jpeg };

// ".png" is PNG, ".jpg" and ".jpeg" are JPEG, in any letter case; anything else is none
// (the caller reports "Choose a PNG or JPEG file.").
PhotoFormat photoFormatForExtension(const std::filesystem::path& path);

// True when an export to destination could overwrite the source photo: the two absolute,
// lexically normal paths are equal ignoring letter case (refused even where the file system
// tells case apart, so the original is safe on any disk), or the file system reports one
// file under both names (hard links, symbolic links). An error while asking the file
// system counts as different files.
bool isSourcePhoto(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace lumetra
