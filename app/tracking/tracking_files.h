#pragma once
// Where the face networks come from: the folder of the running program, never a search
// path, so a library or bundle planted elsewhere is never picked up.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace lumetra {

inline constexpr const char* kLandmarkerBundleName = "face_landmarker.task";
// A bundle outside 1 byte .. 32 MiB is treated as missing: nothing that small holds a
// network, and nothing that large is ours.
inline constexpr std::size_t kMaxLandmarkerBundleBytes = std::size_t{32} << 20;

// A face network that cannot be started; the message says why.
class TrackingStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder of the running executable. Throws TrackingStartError.
std::filesystem::path executableDirectory();

// The whole bundle file. Throws TrackingStartError when it cannot be opened, its size is
// outside 1 .. kMaxLandmarkerBundleBytes or it cannot be read whole.
std::vector<std::uint8_t> readLandmarkerBundle(const std::filesystem::path& path);

}  // namespace lumetra
