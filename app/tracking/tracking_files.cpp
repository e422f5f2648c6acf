/*
 * Reads a whole model file into memory, turning each failed check into a TrackingStartError.
 */
#include "app/tracking/tracking_files.h"

#include <fstream>
#include <system_error>

namespace lumetra {

std::vector<std::uint8_t> readLandmarkerBundle(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code form reports a failed lookup as false, not as a filesystem_error.
    if (!std::filesystem::is_regular_file(path, error)) throw TrackingStartError(path.string() + " is not a file");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw TrackingStartError("cannot open " + path.string());
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, caught by the first test before the cast could make it huge.
    if (size < 1 || static_cast<std::uint64_t>(size) > kMaxLandmarkerBundleBytes) {
        throw TrackingStartError(path.string() + " is not 1 byte to 32 MiB long");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) throw TrackingStartError("cannot read " + path.string() + " whole");
    return bytes;
}

}  // namespace lumetra
