#pragma once
// The glow base's per-pixel work (vignette, exposure, white balance, the highlight weight)
// eight pixels at a time with AVX2. Every operation is the scalar one in the same order,
// with exact division and square root and no fused multiply-add, so the results are the
// scalar code's to the bit: the fields' reference holds either way.
//
// Plain data and one function only: an inline function shared with baseline code could be
// compiled here with AVX2 and kept by the linker for every caller.

#include <cstdint>

namespace plab::pipeline::exact {

struct GlowRow {
    const std::uint8_t* bytes = nullptr;  // the row's pixels, three bytes each
    std::int32_t width = 0;
    const float* decodeTable = nullptr;    // the linear value of each byte, 256 floats
    // A bound on each pixel's stage-4 luminance, weights times decoded values: where it stays
    // under boundLimit the pixel's S is exactly 0. Not usable: every pixel is worked out.
    float boundWeights[3] = {};
    float boundLimit = 0;
    bool boundUsable = false;
    // The largest byte value at which a pixel whose three bytes are all at most that value
    // certainly stays under the bound; -1 when not even black does. Such pixels (most of a
    // dark picture) are skipped eight at a time on their bytes alone.
    std::int32_t coldByte = -1;

    // Scratch, every array width rounded up to a multiple of 32 long: S·c of each pixel,
    // planar, and a flag for each group of eight pixels that may have a non-zero one.
    float* weighted[3] = {};
    std::uint8_t* hotGroups = nullptr;

    // The vignette as column terms plus this row's term, combined into
    // the round shape's distance sqrt(column + row) / cornerSize; null: the vignette is off
    // and every pixel takes constantGain.
    const float* columnTerms = nullptr;
    float rowTerm = 0;
    float cornerSize = 1;
    float vignetteStart = 0;
    float vignetteAmount = 0;
    float exposureGain = 1;
    float constantGain = 1;

    float whiteBalance[3][3] = {};  // columns: c0, c1, c2
};

// Adds S·c of each cell's four pixels, left to right, to the cell's sums, with
// c = max(W·(rgb·gain), 0) and S = smoothstep((Y(c) - 0.5)·2). Cells are four pixels wide;
// the last repeats the row's last pixel where the row ends inside it. The sums are three
// planar arrays of one value a cell.
void addGlowRowAvx2(const GlowRow& row, float* red, float* green, float* blue);

}  // namespace plab::pipeline::exact
