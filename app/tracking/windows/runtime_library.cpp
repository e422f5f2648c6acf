#include "app/tracking/runtime_library.h"

#include <windows.h>

#include <string>

#include "app/tracking/tracking_files.h"

namespace lumetra {

const char* const kLandmarkerLibraryName = "libmediapipe.dll";

RuntimeLibrary::RuntimeLibrary(const std::filesystem::path& path) {
    // The library's own folder for what it imports, then the system folder; never the
    // current folder or PATH.
    constexpr DWORD kSearchLibraryFolderThenSystem = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    static_assert(kSearchLibraryFolderThenSystem == 0x900);
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kSearchLibraryFolderThenSystem);
    if (module == nullptr) {
        throw TrackingStartError("cannot load " + path.string() + ": Windows error " + std::to_string(GetLastError()));
    }
    module_ = module;
}

RuntimeLibrary::~RuntimeLibrary() { FreeLibrary(static_cast<HMODULE>(module_)); }

void* RuntimeLibrary::function(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
}

}  // namespace lumetra
