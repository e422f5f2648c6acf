#include "app/files/replacement_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "app/files/file_error.h"
#include "app/files/temporary_name.h"
#include "app/files/text_encoding.h"
#include "app/files/windows/windows_errors.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

// The old file's own attributes that go over to the file replacing it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// One rename that replaces the destination (atomic on NTFS, so a crash leaves either the
// old or the new file) and reaches the disk before it returns. ReplaceFileW would also carry
// the old file's security descriptor over, but it renames twice, through a backup name, and
// leaves a moment without any file at the destination. A folder at the destination makes
// the move fail and stays as it was.
bool moveReplacing(const fs::path& from, const fs::path& to) {
    const DWORD old = GetFileAttributesW(to.c_str());
    // Checked again just before the move: Windows refuses to replace a read-only file, and so
    // does this layer wherever it runs (Wine would replace it).
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) && (old & kKeptAttributes)) {
        SetFileAttributesW(from.c_str(), old & kKeptAttributes);
    }
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move itself refuses an existing destination, so a
// file made there meanwhile is never replaced.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// Like GetTempFileNameW with the prefix "lmt", with random letters rather than a counter.
// Sets errno and gives nothing when no file can be made in the folder.
std::optional<std::pair<std::string, UniqueFd>> createTemporary(const fs::path& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / temporaryFileName();
        // No sharing: nobody else reads or changes the file before it takes its place.
        UniqueHandle handle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = errnoForWindowsError(error);
            break;
        }
        // The rest of the file layer writes through a C runtime descriptor, as on Linux.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle.release());
            DeleteFileW(path.c_str());
            errno = EMFILE;
            break;
        }
        handle.release();  // the descriptor owns it now
        return std::make_pair(utf8FromPath(path), UniqueFd(fd));
    }
    return std::nullopt;
}

}  // namespace

ReplacementFile ReplacementFile::create(const fs::path& destination) {
    // Symbolic links are rare on Windows (creating one takes a privilege); a save replaces
    // the name it was given.
    const DWORD existing = GetFileAttributesW(destination.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) {
        keepLastErrorAsErrno();
        if (errno != ENOENT) throw FileError(destination, systemReason());
    } else {
        if (existing & FILE_ATTRIBUTE_DIRECTORY) throw FileError(destination, "a folder has this name");
        if (existing & FILE_ATTRIBUTE_READONLY) throw FileError(destination, "the file is read-only");
    }
    auto temporary = createTemporary(folderOf(destination));
    if (!temporary) throw FileError(destination, "cannot create a file in its folder: " + systemReason());
    return ReplacementFile(destination, destination, std::move(temporary->first), std::move(temporary->second));
}

ReplacementFile::~ReplacementFile() {
    fd_.close();
    if (!committed_) DeleteFileW(pathFromUtf8(name_).c_str());
}

void ReplacementFile::finish() {
    if (!fd_.valid()) return;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_.get()));
    const bool flushed = FlushFileBuffers(handle) != 0;
    if (!flushed) keepLastErrorAsErrno();
    const int flushError = errno;
    if (!fd_.close()) throw FileError(destination_, systemReason());
    if (!flushed) throw FileError(destination_, systemReason(flushError));
}

void ReplacementFile::commit(Replace replace) {
    finish();
    const fs::path temporary = pathFromUtf8(name_);
    const bool moved = replace == Replace::allowed ? moveReplacing(temporary, target_)
                                                   : moveWithoutReplacing(temporary, target_);
    if (!moved) {
        keepLastErrorAsErrno();
        throw FileError(destination_, systemReason());
    }
    committed_ = true;
}

}  // namespace lumetra
