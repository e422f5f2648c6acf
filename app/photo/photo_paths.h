#pragma once
// Which file an export may write, and in which format.

#include <filesystem>

namespace lumetra {

enum class PhotoFormat { none, png, jpeg };

// ".png" is PNG, ".jpg" and ".jpeg" are JPEG, in any letter case; anything else is none
// (the caller reports "Choose a PNG or JPEG file.").
PhotoFormat photoFormatForExtension(const std::filesystem::path& path);

// True when an export to destination would overwrite the source photo. An existing
// destination is judged by the file system's identity of the two (same device and file, so
// hard and symbolic links and names a case-blind disk folds together all count); a
// destination that does not exist yet, by its absolute, lexically normal path against the
// source's, letter case ignored only on Windows. An error while asking the file system
// counts as different files.
bool isSourcePhoto(const std::filesystem::path& source, const std::filesystem::path& destination);

// The format a graded photo is written in, from the destination's extension: a name that is
// neither PNG nor JPEG (wrongType), or that is the source photo itself (sameAsSource), is
// refused with a PhotoError naming the file, before any work is done.
PhotoFormat photoOutputFormat(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace lumetra
