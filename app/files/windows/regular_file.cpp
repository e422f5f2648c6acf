#include "app/files/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "app/files/file_error.h"
#include "app/files/windows/windows_errors.h"

namespace lumetra {

namespace {

bool isFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

RegularFile openRegularFile(const std::filesystem::path& path) {
    // Other programs may go on reading, writing, renaming the file meanwhile; only one that
    // holds it without sharing makes the open fail (a sharing violation), like a refusal.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        keepLastErrorAsErrno();
        if (isFolder(path)) throw FileError(path, "a folder, not a file");
        throw FileError(path, systemReason());
    }
    // Devices (CON, NUL, COM1) and pipes open like files but are not files to read whole.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
        throw FileError(path, "not a regular file");
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw FileError(path, "a folder, not a file");
    // The callers read through a C runtime descriptor, as on Linux.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) throw FileError(path, systemReason(EMFILE));
    file.release();  // the descriptor owns it now
    return RegularFile{UniqueFd(fd), (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow};
}

}  // namespace lumetra
