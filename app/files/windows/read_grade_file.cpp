#include <windows.h>

#include <algorithm>

#include "app/files/grade_files.h"
#include "app/files/system_error.h"
#include "app/files/windows/windows_errors.h"

namespace lumetra {

namespace {

bool isFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string readGradeFile(const std::filesystem::path& path) {
    // Other programs may go on reading, writing, renaming the file meanwhile; only one that
    // holds it without sharing makes the open fail (a sharing violation), like a refusal.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        keepLastErrorAsErrno();
        if (isFolder(path)) throw GradeFileError(GradeFileError::readFailed, "not a regular file: " + path.string());
        throw GradeFileError(GradeFileError::readFailed, systemError("cannot open", path));
    }
    // Devices (CON, NUL, COM1) and pipes open like files but are not files to read whole.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw GradeFileError(GradeFileError::readFailed, "not a regular file: " + path.string());
    }
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > kMaxGradeFileBytes) {
        throw GradeFileError(GradeFileError::readFailed, "larger than 64 MiB: " + path.string());
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, wanted, &got, nullptr)) {
            keepLastErrorAsErrno();
            throw GradeFileError(GradeFileError::readFailed, systemError("cannot read", path));
        }
        if (got == 0) break;  // the file shrank while we read it
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace lumetra
