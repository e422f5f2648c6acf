#include "app/cameras/stream/descriptor_io.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace lumetra {

namespace {

// How often a pipe is looked at while waiting for bytes: anonymous pipes cannot be waited on
// with a timeout, so the wait peeks.
constexpr std::chrono::milliseconds kPeekInterval{2};

// errno for the system errors a pipe or a file gives.
int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        default: return EIO;
    }
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

ReadOutcome readWithin(int fd, std::span<std::uint8_t> buffer, int waitMs, std::size_t& got, int& error) {
    got = 0;
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        error = EBADF;
        return ReadOutcome::failed;
    }
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        // Wait until the pipe holds bytes or its writer has gone, then read only what is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
                const DWORD failure = GetLastError();
                if (failure == ERROR_BROKEN_PIPE) return ReadOutcome::end;
                // A pipe that cannot be looked into (Wine's stand-in for a pipe of the host
                // system says ERROR_NOT_SUPPORTED) is read as it comes, without the wait.
                if (failure == ERROR_NOT_SUPPORTED || failure == ERROR_INVALID_FUNCTION) break;
                error = errnoFor(failure);
                return ReadOutcome::failed;
            }
            if (available > 0) {
                want = std::min(want, available);
                break;
            }
            if (waitMs >= 0 && std::chrono::steady_clock::now() >= deadline) return ReadOutcome::timeout;
            std::this_thread::sleep_for(kPeekInterval);
        }
    }
    DWORD read = 0;
    if (!ReadFile(handle, buffer.data(), want, &read, nullptr)) {
        const DWORD failure = GetLastError();
        if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return ReadOutcome::end;
        error = errnoFor(failure);
        return ReadOutcome::failed;
    }
    if (read == 0) return ReadOutcome::end;
    got = read;
    return ReadOutcome::data;
}

namespace {

// Opens an existing file, pipe or device as a C runtime descriptor in binary mode.
int openExisting(const std::string& path, bool forWriting, int& error) {
    // The path is UTF-8, as every path the program takes.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (wide <= 0) {
        error = ENOENT;
        return -1;
    }
    std::wstring name(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, name.data(), wide);
    const HANDLE handle = CreateFileW(name.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errnoFor(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (forWriting ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        error = EMFILE;
        CloseHandle(handle);
    }
    return fd;
}

}  // namespace

int openForReading(const std::string& path, int& error) { return openExisting(path, false, error); }

int openForWriting(const std::string& path, int& error) { return openExisting(path, true, error); }

bool isPipeOrDevice(const std::string& path) {
    // Local device names (\\.\pipe\NAME, \\.\NUL, ...) with either slash, and NUL itself.
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() > 4 && slash(path[0]) && slash(path[1]) && path[2] == '.' && slash(path[3])) return true;
    std::string upper;
    for (const char c : path) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "NUL";
}

int duplicateStandardInput(int& error) {
    const int fd = _dup(_fileno(stdin));
    if (fd < 0) {
        error = errno;
        return -1;
    }
    _setmode(fd, _O_BINARY);
    return fd;
}

bool isRegularFile(int fd) { return GetFileType(handleOf(fd)) == FILE_TYPE_DISK; }

bool seekTo(int fd, std::uint64_t offset) { return _lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) >= 0; }

void closeDescriptor(int fd) { _close(fd); }

int standardOutput() { return _fileno(stdout); }

// Windows has no such signal: a write to a pipe whose reader has gone fails by itself.
void ignoreBrokenPipeSignal() {}

int writeAllBytes(int fd, std::span<const std::uint8_t> bytes) {
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return errnoFor(GetLastError());
        if (written == 0) return EIO;
        bytes = bytes.subspan(written);
    }
    return 0;
}

}  // namespace lumetra
