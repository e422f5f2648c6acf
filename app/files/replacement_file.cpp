#include "app/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "app/files/temporary_name.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

bool moveWithoutReplacing(const std::string& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot rename without replacing; a new hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // No hard links either (FAT and the like): only a check just before the rename is left.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

std::optional<ReplacementFile> ReplacementFile::createIn(const fs::path& folder) {
    // Like mkstemp, but with ordinary permissions: mkstemp makes 0600 files, and changing
    // the umask to work around that is unsafe while other threads create files.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (folder / temporaryFileName()).string();
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.valid()) return ReplacementFile(std::move(name), std::move(fd));
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : name_(std::move(other.name_)), fd_(std::move(other.fd_)), committed_(std::exchange(other.committed_, true)) {}

ReplacementFile::~ReplacementFile() {
    fd_.close();
    if (!committed_) ::unlink(name_.c_str());
}

bool ReplacementFile::finish() {
    if (!fd_.valid()) return false;
    const bool synced = ::fsync(fd_.get()) == 0;
    return fd_.close() && synced;
}

bool ReplacementFile::commit(const fs::path& destination, Replace replace) {
    if (fd_.valid() && !finish()) return false;
    const bool moved = replace == Replace::allowed ? ::rename(name_.c_str(), destination.c_str()) == 0
                                                   : moveWithoutReplacing(name_, destination);
    if (!moved) return false;
    committed_ = true;
    const UniqueFd folder(::open(folderOf(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return true;
}

}  // namespace lumetra
