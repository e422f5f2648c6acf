#include <windows.h>

#include <string>
#include <vector>

#include "app/tracking/tracking_files.h"

namespace lumetra {

std::filesystem::path executableDirectory() {
    // Long paths are allowed: the buffer holds the longest path Windows has.
    constexpr DWORD kLongestPath = 32768;
    std::vector<wchar_t> buffer(kLongestPath);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kLongestPath);
    if (length == 0 || length >= kLongestPath) {
        throw TrackingStartError("cannot find the program's own folder: Windows error " + std::to_string(GetLastError()));
    }
    return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
}

}  // namespace lumetra
