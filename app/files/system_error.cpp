/*
 * Words a failure from errno, so call it before anything else changes errno.
 */
#include "app/files/system_error.h"

#include <cerrno>
#include <cstring>

namespace lumetra {

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace lumetra
