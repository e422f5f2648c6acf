#pragma once
// The PCG hash on vectors, and what the renderer builds from it: film grain value
// noise and the triangular output dither. Integer arithmetic wraps modulo 2^32 exactly as
// in the scalar code, so hashes are bit-identical to color_math.h's pcgHash.
// AVX2 translation units only (see simd.h).

#include "engine/render/fast/simd.h"

namespace plsh::fast {
namespace {

inline std::uint32_t pcgHash(std::uint32_t x) {
    const std::uint32_t state = x * 747796405u + 2891336453u;
    const std::uint32_t w = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (w >> 22u) ^ w;
}

inline vu pcgHash(vu x) {
    const vu state = x * 747796405u + 2891336453u;
    const vu w = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (w >> 22u) ^ w;
}

// The top 24 bits of a hash as a uniform value in 0..1 (exact in float).
inline vf hashUniform(const vu& hash) { return toFloat(asInt(hash >> 8u)) * 0x1p-24f; }

// The two hash streams of a frame's grain pattern.
struct GrainStreams {
    std::uint32_t a, b;
};

inline GrainStreams grainStreams(std::uint32_t seed) { return {pcgHash(4u * seed), pcgHash(4u * seed + 1u)}; }

// Grain lattice values of lattice row cy for lattice columns 0..count-1 (count a multiple
// of kLanes): the sum of two uniforms from the two streams, minus 1.
inline void grainLatticeRow(GrainStreams streams, std::uint32_t cy, float* values, int count) {
    const std::uint32_t rowA = pcgHash(streams.a + cy);
    const std::uint32_t rowB = pcgHash(streams.b + cy);
    for (int cx = 0; cx < count; cx += kLanes) {
        const vu column = asUint(splatInt(cx) + laneIndex());
        store(values + cx, hashUniform(pcgHash(rowA + column)) + hashUniform(pcgHash(rowB + column)) - 1.0f);
    }
}

// Triangular dither in (-1, 1) code values from one hash per lane.
inline vf ditherOffset(const vu& hash) {
    const vf s = 2.0f * hashUniform(hash) - 1.0f;
    const vf d = 1.0f - sqrt(1.0f - abs(s));
    return select(s < 0.0f, -d, d);
}

}  // namespace
}  // namespace plsh::fast
