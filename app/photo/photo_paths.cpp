#include "app/photo/photo_paths.h"

#include <string>

#include "app/files/ascii_case.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

fs::path normalPath(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return (error ? path : full).lexically_normal();
}

// Names on Windows disks do not tell letter case apart; elsewhere they do, and two names
// that differ only in case are two files.
bool sameName(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
#else
    return a == b;
#endif
}

}  // namespace

PhotoFormat photoFormatForExtension(const fs::path& path) {
    const std::string extension = asciiLowerCase(path.extension().string());
    if (extension == ".png") return PhotoFormat::png;
    if (extension == ".jpg" || extension == ".jpeg") return PhotoFormat::jpeg;
    return PhotoFormat::none;
}

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    if (fs::exists(destination, error)) {
        const bool same = fs::equivalent(source, destination, error);
        return !error && same;
    }
    return sameName(normalPath(source), normalPath(destination));
}

}  // namespace lumetra
