#pragma once
// A shared library opened by its full path for a test, through the system's own loader
// (dlopen, LoadLibraryExW), and the file name the face landmarker's library has here.

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace lumetra::testing {

#if defined(_WIN32)
inline constexpr const char* kLandmarkerLibraryFile = "libmediapipe.dll";
#else
inline constexpr const char* kLandmarkerLibraryFile = "libmediapipe.so";
#endif

class LoadedLibrary {
public:
    // Empty (opened() false) when the library does not load; error() says why.
    explicit LoadedLibrary(const std::string& path) {
#if defined(_WIN32)
        handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (handle_ == nullptr) error_ = "Windows error " + std::to_string(GetLastError());
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) error_ = dlerror();
#endif
    }
    ~LoadedLibrary() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool opened() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    void* function(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace lumetra::testing
