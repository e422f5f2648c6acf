#pragma once
// Win32 failures in the words the rest of the file layer uses: errno, whose texts
// (strerror) read the same on every system, so a file locked by another program on Windows
// is reported like a file the user may not open on Linux.

#include <windows.h>

#include <utility>

namespace lumetra {

// The errno value closest to a Win32 error code; EIO for codes with no closer one.
int errnoForWindowsError(DWORD error);

// Sets errno from GetLastError(), for a call that has just failed.
void keepLastErrorAsErrno();

// Owns a Win32 file handle and closes it on every way out of a scope.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueHandle& operator=(UniqueHandle&&) = delete;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() {
        if (valid()) CloseHandle(handle_);
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

}  // namespace lumetra
