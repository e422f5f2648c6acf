#include "app/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "app/files/file_error.h"
#include "app/files/temporary_name.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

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

// The file a save to path replaces: path itself, or the file its chain of symbolic links
// ends at (which need not exist yet). Links in the folders above are left to the system.
fs::path followLinks(const fs::path& destination) {
    fs::path path = destination;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error) throw FileError(destination, error.message());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    throw FileError(destination, systemReason(ELOOP));
}

// Permissions that allow nobody to write mark a file read-only even for the superuser, who
// could write it anyway.
bool isReadOnly(const fs::path& path, const struct stat& info) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The replaced file's owner and group where the system allows (usually only the superuser
// may give a file away, but a member may set a group of its own), then its permission bits:
// changing the owner can clear them, so they come last. The set-user and set-group bits are
// not carried over: a saved picture or style is no program.
void takeOverPermissions(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    (void)::fchmod(fd, replaced.st_mode & 0777);
}

std::optional<std::pair<std::string, UniqueFd>> createTemporary(const fs::path& folder) {
    // Like mkstemp, but with ordinary permissions: mkstemp makes 0600 files, and changing
    // the umask to work around that is unsafe while other threads create files.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (folder / temporaryFileName()).string();
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.valid()) return std::make_pair(std::move(name), std::move(fd));
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

}  // namespace

ReplacementFile ReplacementFile::create(const fs::path& destination) {
    const fs::path target = followLinks(destination);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw FileError(destination, systemReason());
    if (exists) {
        if (S_ISDIR(existing.st_mode)) throw FileError(destination, "a folder has this name");
        if (!S_ISREG(existing.st_mode)) throw FileError(destination, "not a regular file");
        if (isReadOnly(target, existing)) throw FileError(destination, "the file is read-only");
    }
    auto temporary = createTemporary(folderOf(target));
    if (!temporary) throw FileError(destination, "cannot create a file in its folder: " + systemReason());
    if (exists) takeOverPermissions(temporary->second.get(), existing);
    return ReplacementFile(destination, target, std::move(temporary->first), std::move(temporary->second));
}

ReplacementFile::~ReplacementFile() {
    fd_.close();
    if (!committed_) ::unlink(name_.c_str());
}

void ReplacementFile::finish() {
    if (!fd_.valid()) return;
    const bool synced = ::fsync(fd_.get()) == 0;
    const int syncError = errno;
    if (!fd_.close()) throw FileError(destination_, systemReason());
    if (!synced) throw FileError(destination_, systemReason(syncError));
}

void ReplacementFile::commit(Replace replace) {
    finish();
    const bool moved = replace == Replace::allowed ? ::rename(name_.c_str(), target_.c_str()) == 0
                                                   : moveWithoutReplacing(name_, target_);
    if (!moved) throw FileError(destination_, systemReason());
    committed_ = true;
    const UniqueFd folder(::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
}

}  // namespace lumetra
