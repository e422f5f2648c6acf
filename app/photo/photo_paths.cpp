#include "app/photo/photo_paths.h"


namespace lumetra {

namespace fs = std::filesystem;

namespace {

fs::path normalPath(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return (error ? path : full).lexically_normal();
}

}  // namespace

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    if (fs::exists(destination, error)) {
        const bool same = fs::equivalent(source, destination, error);
        return !error && same;
    }
    // Two names that differ only in letter case are two files here.
    return normalPath(source) == normalPath(destination);
}

}  // namespace lumetra
