#pragma once
// Opening a file for reading only when it is a regular file: a FIFO would block the reader and
// a device could have side effects. The type is checked before opening, so a device is never
// opened, and again on the open descriptor, since the name may have been replaced in between.

#include <cstdint>
#include <filesystem>

#include "app/files/unique_fd.h"

namespace lumetra {

struct RegularFile {
    UniqueFd fd;
    std::uintmax_t size = 0;  // bytes, as the file system reported when it was opened
};

// Throws FileError naming the path and the reason.
RegularFile openRegularFile(const std::filesystem::path& path);

}  // namespace lumetra
