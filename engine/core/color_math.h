#pragma once
// Colour arithmetic shared by every per-pixel function: float3 helpers, smooth ramps,
// the exact sRGB transfer, Oklab, Rec.709 luminance and the PCG hash. These are the
// reference definitions; faster variants elsewhere are tested against them.

#include <cmath>
#include <cstdint>

#include "engine/core/shading_types.h"

namespace plsh {

// Degrees per radian as the grade defines it (one float step below the float nearest
// 180/pi); conversions both ways use this same constant so hue angles round-trip.
inline constexpr float kDegreesPerRadian = 57.2957763671875f;

// ---- float functions with the same result on every system -------------------------------
// The float versions of pow, exp, sin and the like in the C libraries differ in the last
// bit from one system to the next (glibc's are correctly rounded almost everywhere,
// mingw-w64's are not), and the grade magnifies a last bit near the gamut boundary into a
// visible step of a baked LUT. The double functions are accurate to well within a float's
// last bit on every system, so rounded to float they agree everywhere but in the rarest
// ties.
namespace portable {

inline float pow(float x, float y) {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float exp2(float x) { return static_cast<float>(std::exp2(static_cast<double>(x))); }
inline float log2(float x) { return static_cast<float>(std::log2(static_cast<double>(x))); }
inline float cbrt(float x) { return static_cast<float>(std::cbrt(static_cast<double>(x))); }
inline float sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace portable

// ---- float3 arithmetic -------------------------------------------------------------

inline float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float3 operator*(float3 a, float3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float3 operator*(float3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float3 operator*(float s, float3 v) { return {s * v.x, s * v.y, s * v.z}; }

// Per-channel max(v, lo), used as max(c, 0) to drop negative light.
inline float3 max(float3 v, float lo) {
    return {v.x > lo ? v.x : lo, v.y > lo ? v.y : lo, v.z > lo ? v.z : lo};
}

inline float maxComponent(float3 v) {
    const float m = v.x > v.y ? v.x : v.y;
    return m > v.z ? m : v.z;
}

// Shader-style lerp: exactly a at t = 0.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float3 lerp(float3 a, float3 b, float t) { return a + (b - a) * t; }

// Column matrix times vector: c0*v.x + c1*v.y + c2*v.z.
inline float3 mul(const float3x3& m, float3 v) { return m.c0 * v.x + m.c1 * v.y + m.c2 * v.z; }

// ---- ramps ---------------------------------------------------------------------------

// NaN maps to 0 as well, so a zero-width ramp (0/0) can never poison a pixel.
inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
inline float3 clamp01(float3 v) { return {clamp01(v.x), clamp01(v.y), clamp01(v.z)}; }

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// u^2 (3 - 2u) on u clamped to 0..1; a threshold from x to y is smoothstep((v - x)/(y - x)).
inline float smoothstep(float u) {
    const float t = clamp01(u);
    return t * t * (3.0f - 2.0f * t);
}

// ---- luminance and sRGB transfer -------------------------------------------------------

inline float luminance(float3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// Exact curve, no tables: the 8-bit paths must agree bit for bit with the float paths.
inline float srgbDecode(float v) {
    return v <= 0.04045f ? v / 12.92f : portable::pow((v + 0.055f) / 1.055f, 2.4f);
}

inline float srgbEncode(float v) {
    return v <= 0.0031308f ? 12.92f * v : 1.055f * portable::pow(v, 1.0f / 2.4f) - 0.055f;
}

inline float3 srgbDecode(float3 c) { return {srgbDecode(c.x), srgbDecode(c.y), srgbDecode(c.z)}; }
inline float3 srgbEncode(float3 c) { return {srgbEncode(c.x), srgbEncode(c.y), srgbEncode(c.z)}; }

// ---- Oklab -------------------------------------------------------------------------------
// Colours in Oklab are float3 (L, a, b) in x, y, z.

// sign(x)*|x|^(1/3); cbrt keeps the sign by definition and is the most accurate form. A
// last bit here can move a colour on the boundary between two gamut fits, such as a pure
// primary, to the other fit, so it is the portable cube root.
inline float signedCbrt(float x) { return portable::cbrt(x); }

inline float3 oklabFromLinear(float3 c) {
    const float l = 0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z;
    const float m = 0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z;
    const float s = 0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z;
    const float l_ = signedCbrt(l);
    const float m_ = signedCbrt(m);
    const float s_ = signedCbrt(s);
    return {0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
            1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
            0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_};
}

inline float3 linearFromOklab(float3 lab) {
    const float l_ = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
    const float m_ = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
    const float s_ = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

// Hue in degrees, 0..360.
inline float hueDegrees(float a, float b) {
    const float h = portable::atan2(b, a) * kDegreesPerRadian;
    return h < 0.0f ? h + 360.0f : h;
}

inline float chroma(float a, float b) { return std::sqrt(a * a + b * b); }

inline float radiansFromDegrees(float degrees) { return degrees / kDegreesPerRadian; }

// ---- hashing -----------------------------------------------------------------------------

// PCG hash; unsigned 32-bit arithmetic wraps modulo 2^32 as the algorithm requires.
inline std::uint32_t pcgHash(std::uint32_t x) {
    const std::uint32_t state = x * 747796405u + 2891336453u;
    const std::uint32_t w = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (w >> 22u) ^ w;
}

// The top 24 bits of a hash as a uniform value in 0..1 (exact in float).
inline float hashUniform(std::uint32_t hash) {
    return static_cast<float>(hash >> 8u) * 0x1p-24f;
}

}  // namespace plsh
