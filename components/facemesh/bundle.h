#pragma once
// The face-landmarker bundle: our own small container for the face-mesh networks' TFLite files.
//
// Layout (little-endian):
//   8 bytes   magic "LUMFMESH"
//   uint32    format version (1)
//   uint32    number of entries (1 to kMaxBundleEntries)
//   per entry uint8 name length (1 to 64), the name (letters, digits, '.', '_', '-'),
//             uint32 byte count
//   the entries' bytes, one after the other in the same order
//   uint64    FNV-1a checksum of every byte before it
// The whole file is 1 byte to 32 MiB; anything else, or a single byte out of place, is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::facemesh {

inline constexpr std::size_t kMaxBundleBytes = std::size_t{32} << 20;
inline constexpr std::uint32_t kMaxBundleEntries = 16;
inline constexpr std::uint32_t kBundleVersion = 1;

// Entry names the landmarker reads.
inline constexpr std::string_view kDetectorEntry = "face_detection_short_range.tflite";
inline constexpr std::string_view kLandmarkEntry = "face_landmark_with_attention.tflite";

struct BundleEntry {
    std::string name;
    std::span<const std::uint8_t> bytes;  // a view into the parsed buffer
};

struct Bundle {
    std::vector<BundleEntry> entries;

    // The entry of that name, or nullptr.
    const BundleEntry* find(std::string_view name) const;
    // The bytes of the entry of that name; throws FaceMeshError when there is none.
    std::span<const std::uint8_t> bytesOf(std::string_view name) const;
};

struct BundleParse {
    std::optional<Bundle> bundle;  // empty on failure
    std::string error;             // why, when bundle is empty
};

// Checks and splits a bundle. The entries view `bytes`, which must outlive the result.
BundleParse parseBundle(std::span<const std::uint8_t> bytes);

// FNV-1a, 64 bits: the bundle's checksum (the packing tool computes the same).
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);

}  // namespace lumetra::facemesh
