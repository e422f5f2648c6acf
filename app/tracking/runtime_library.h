#pragma once
// A shared library opened from one exact path, never from a search path, so that a library
// of the same name planted elsewhere is never picked up; its functions looked up by name.

#include <filesystem>

namespace lumetra {

// The face landmarker's library file name on this system.
extern const char* const kLandmarkerLibraryName;

class RuntimeLibrary {
public:
    // Throws TrackingStartError naming the file and the system's reason.
    explicit RuntimeLibrary(const std::filesystem::path& path);
    ~RuntimeLibrary();
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    // The function of that name, or null when the library has none.
    void* function(const char* name) const;

private:
    void* module_ = nullptr;
};

}  // namespace lumetra
