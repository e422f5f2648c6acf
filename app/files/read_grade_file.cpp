#include <unistd.h>

#include <cerrno>

#include "app/files/file_error.h"
#include "app/files/grade_files.h"
#include "app/files/regular_file.h"

namespace lumetra {

std::string readGradeFile(const std::filesystem::path& path) {
    try {
        const RegularFile file = openRegularFile(path);
        if (file.size > kMaxGradeFileBytes) throw FileError(path, "larger than 64 MiB");
        std::string bytes(static_cast<std::size_t>(file.size), '\0');
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            // The file is at most 64 MiB, so one call's count fits Windows' int-sized reads.
            const auto wanted = static_cast<unsigned>(bytes.size() - filled);
            const ssize_t got = ::read(file.fd.get(), bytes.data() + filled, wanted);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw FileError(path, systemReason());
            if (got == 0) break;  // the file shrank while we read it
            filled += static_cast<std::size_t>(got);
        }
        bytes.resize(filled);
        return bytes;
    } catch (const FileError& error) {
        throw GradeFileError(GradeFileError::readFailed, error.what());
    }
}

}  // namespace lumetra
