#pragma once
// Small value types of the per-pixel shading code. They are plain aggregates so that
// the pixel functions read like shader code and the compiler keeps them in registers.

namespace plsh {

struct float2 {
    float x = 0, y = 0;
};

// 16-byte aligned so that arrays of colours step one vector register at a time;
// the fourth lane carries nothing.
struct alignas(16) float3 {
    float x = 0, y = 0, z = 0;
};

struct float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Three columns: applying the matrix to v gives c0*v.x + c1*v.y + c2*v.z.
struct float3x3 {
    float3 c0, c1, c2;
};

static_assert(sizeof(float3) == 16);

}  // namespace plsh
