#pragma once
// 3D colour lookup tables in the text .cube format: reading, writing and trilinear sampling.
// A table maps sRGB-encoded input in 0..1 to sRGB-encoded output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/shading_types.h"

namespace plab::lut {

inline constexpr std::int32_t kMinCubeSize = 2;
inline constexpr std::int32_t kMaxCubeSize = 65;

// An N x N x N lattice. Entry (r, g, b) lies at r + N*(g + N*b): red varies fastest, then green,
// then blue, which is also the order of the lines in a .cube file. Entries are normalised to the
// 0..1 domain but not clamped, so a table may push colours outside it.
struct CubeLut {
    std::int32_t size = 0;             // N, kMinCubeSize..kMaxCubeSize
    std::vector<plsh::float3> table;   // N^3 entries
    std::string title;                 // UTF-8, may be empty
};

struct CubeLoadResult {
    std::optional<CubeLut> lut;  // present on success
    std::string error;           // set on failure
};

// Reads a .cube text. Never throws: it stops at the first problem and returns its message
// ("line 7: expected three numbers") with no partial table.
CubeLoadResult parseCube(std::string_view text);

// The .cube text of a table, with a 0..1 domain and six decimals per value.
std::string writeCube(const CubeLut& lut);

// Trilinear lookup. Each component is clamped to 0..1 first (NaN counts as 0). A table that is
// not a complete lattice returns the colour unchanged rather than reading past its end.
plsh::float3 sample(const CubeLut& lut, plsh::float3 rgb);

// The same lookup interpolated in float instead of double, for the renderer's per-pixel
// use: the same clamping, lattice cell and fractions, then the same seven blends along red,
// green and blue. For tables whose entries lie within -2..2 the result stays within 1e-6
// of sample's; far larger entries lose float precision (and entries near the float limits
// may overflow to infinity), which is why sample itself keeps double.
plsh::float3 sampleFast(const CubeLut& lut, plsh::float3 rgb);

// Whether the table holds the whole lattice its size promises (a size within
// kMinCubeSize..kMaxCubeSize and at least size^3 entries); lookups leave colours alone
// otherwise.
bool isCompleteLattice(const CubeLut& lut);

}  // namespace plab::lut
