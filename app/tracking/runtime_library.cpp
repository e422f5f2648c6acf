#include "app/tracking/runtime_library.h"

#include <dlfcn.h>

#include <string>

#include "app/tracking/tracking_files.h"

namespace lumetra {

const char* const kLandmarkerLibraryName = "libmediapipe.so";

RuntimeLibrary::RuntimeLibrary(const std::filesystem::path& path) {
    // A path with a slash: dlopen takes the file itself and searches nowhere.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = dlerror();
        throw TrackingStartError("cannot load " + path.string() + (why ? std::string(": ") + why : ""));
    }
}

RuntimeLibrary::~RuntimeLibrary() { dlclose(module_); }

void* RuntimeLibrary::function(const char* name) const { return dlsym(module_, name); }

}  // namespace lumetra
