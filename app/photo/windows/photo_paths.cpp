#include "app/photo/photo_paths.h"

#include <windows.h>

#include <string>

namespace lumetra {

namespace fs = std::filesystem;

namespace {

std::wstring comparablePath(const fs::path& path) {
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    if (error) full = path;
    return full.lexically_normal().make_preferred().native();
}

// The volume and the file index name one file, whichever of its names (hard links, a
// different spelling of the folder) was used to reach it.
bool fileIdentity(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access rights asked: the identity is readable even from a file locked by another
    // program. Backup semantics lets a folder be opened too.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (!fileIdentity(a, first) || !fileIdentity(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    const std::wstring a = comparablePath(source);
    const std::wstring b = comparablePath(destination);
    // Windows' own rule for names that differ only in case (the file system's upper-case
    // table), so "Été.png" and "ÉTÉ.PNG" are the same name, as on an NTFS disk.
    if (CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
        CSTR_EQUAL) {
        return true;
    }
    return sameFile(source, destination);
}

}  // namespace lumetra
