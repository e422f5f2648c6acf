#pragma once
// Plain data and one function across the line between baseline and AVX2 code.

namespace lumetra::testing {

struct FloorScan {
    float worstRatio;  // the smallest gamut boundary / chroma floor found
    float lightness;   // where it was found
    float hue;         // degrees
    long samples;      // grid points with a non-zero floor
};

// Call only when the processor has AVX2 and FMA.
FloorScan scanChromaFloor(int lightSteps, int hueSteps);

}  // namespace lumetra::testing
