// Feeds arbitrary bytes to the .cube reader. Besides crashes and undefined behaviour it checks
// the reader's promises: a failure always has a message, a success is a complete lattice, the
// writer's text of it reads back to the same table, and sampling it never yields inf or NaN.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/lut/cube.h"

namespace {

using plab::lut::CubeLut;

void require(bool condition) {
    if (!condition) std::abort();
}

bool finite(plsh::float3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Six decimals, then rounding the decimal back to a float.
bool closeAfterWriting(float written, float read) {
    const float tolerance = 5e-7f + 2 * std::numeric_limits<float>::epsilon() * std::fabs(written);
    return std::fabs(written - read) <= tolerance;
}

std::string writtenTitle(std::string title) {
    for (char& c : title) {
        if (c == '"') c = '\'';
    }
    return title;
}

void checkRoundTrip(const CubeLut& lut) {
    const auto again = plab::lut::parseCube(plab::lut::writeCube(lut));
    require(again.lut.has_value());
    require(again.lut->size == lut.size);
    require(again.lut->title == writtenTitle(lut.title));
    require(again.lut->table.size() == lut.table.size());
    for (std::size_t i = 0; i < lut.table.size(); ++i) {
        const plsh::float3 a = lut.table[i];
        const plsh::float3 b = again.lut->table[i];
        require(closeAfterWriting(a.x, b.x) && closeAfterWriting(a.y, b.y) && closeAfterWriting(a.z, b.z));
    }
}

void checkSampling(const CubeLut& lut, const std::uint8_t* data, std::size_t size) {
    // Fixed corners and centre, then a few colours taken from the input itself (which may be
    // negative, above 1 or NaN).
    const float fixed[][3] = {{0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {1, 0, 0.25f}};
    for (const auto& c : fixed) require(finite(plab::lut::sample(lut, {c[0], c[1], c[2]})));
    constexpr std::size_t kColours = 4;
    float c[3];
    for (std::size_t k = 0; k < kColours && (k + 1) * sizeof c <= size; ++k) {
        std::memcpy(c, data + k * sizeof c, sizeof c);
        require(finite(plab::lut::sample(lut, {c[0], c[1], c[2]})));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = plab::lut::parseCube(text);
    if (!result.lut) {
        require(!result.error.empty());
        return 0;
    }
    const CubeLut& lut = *result.lut;
    require(result.error.empty());
    require(lut.size >= plab::lut::kMinCubeSize && lut.size <= plab::lut::kMaxCubeSize);
    const auto n = static_cast<std::size_t>(lut.size);
    require(lut.table.size() == n * n * n);
    for (const plsh::float3& v : lut.table) require(finite(v));

    checkRoundTrip(lut);
    checkSampling(lut, data, size);
    return 0;
}
