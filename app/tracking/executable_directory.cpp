#include <system_error>

#include "app/tracking/tracking_files.h"

namespace lumetra {

std::filesystem::path executableDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        throw TrackingStartError("cannot find the program's own folder: " + error.message());
    }
    return self.parent_path();
}

}  // namespace lumetra
