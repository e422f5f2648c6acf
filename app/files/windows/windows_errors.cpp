/*
 * Translates Win32 error codes to errno values, which the file layer then turns into message texts
 * or tests directly.
 */
#include "app/files/windows/windows_errors.h"

#include <cerrno>

namespace lumetra {

int errnoForWindowsError(DWORD error) {
    switch (error) {
        // ENOENT does more than word a message: ReplacementFile::create takes it as a free name
        // and goes on with the save, so a code belongs in this group only if that is right for it.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:  // another program holds the file open without sharing it
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EIO;
    }
}

// Call it straight after the failed call, as another Win32 call may overwrite the last error.
void keepLastErrorAsErrno() { errno = errnoForWindowsError(GetLastError()); }

}  // namespace lumetra
