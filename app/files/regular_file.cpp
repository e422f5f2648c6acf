#include "app/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "app/files/file_error.h"

namespace lumetra {

namespace {

void checkRegular(const std::filesystem::path& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) throw FileError(path, "a folder, not a file");
    if (!S_ISREG(info.st_mode)) throw FileError(path, "not a regular file");
}

}  // namespace

RegularFile openRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw FileError(path, systemReason());
    checkRegular(path, info);
    RegularFile file{UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)), 0};
    if (!file.fd.valid() || ::fstat(file.fd.get(), &info) != 0) throw FileError(path, systemReason());
    checkRegular(path, info);
    file.size = static_cast<std::uintmax_t>(info.st_size);
    return file;
}

}  // namespace lumetra
