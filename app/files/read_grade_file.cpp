#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/files/grade_files.h"
#include "app/files/system_error.h"
#include "app/files/unique_fd.h"

namespace lumetra {

std::string readGradeFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw GradeFileError(GradeFileError::readFailed, systemError("cannot open", path));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw GradeFileError(GradeFileError::readFailed, "not a regular file: " + path.string());
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxGradeFileBytes) {
        throw GradeFileError(GradeFileError::readFailed, "larger than 64 MiB: " + path.string());
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw GradeFileError(GradeFileError::readFailed, systemError("cannot read", path));
        if (got == 0) break;  // the file shrank while we read it
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace lumetra
