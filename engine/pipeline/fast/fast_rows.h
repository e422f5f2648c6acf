#pragma once
// The frame renderer's vectorised row loop (AVX2 and FMA, 32 pixels at a time).
//
// This header is the only thing the rest of the program sees of engine/pipeline/fast. It
// holds plain data and one function declaration on purpose: an inline function or
// template used on both sides would be compiled once with AVX2 and once without, and the
// linker could keep the AVX2 copy for everyone. Everything the loop needs therefore comes
// in as raw pointers and numbers, and the steps that stay scalar and shared with the
// reference loop (LUT lookup, makeup) come in as plain function pointers.

#include <cstdint>

#include "engine/pipeline/uniforms.h"

namespace plab::pipeline::fast {

struct FastFrame {
    const std::uint8_t* source = nullptr;  // width*height*3 sRGB bytes
    std::uint8_t* output = nullptr;        // same layout
    std::int32_t width = 0;
    std::int32_t height = 0;
    const float* decodeTable = nullptr;    // exact sRGB decoding of the 256 byte values

    const plsh::PipelineUniforms* renderUniforms = nullptr;  // what the chain runs with

    // Quarter-resolution fields on a gridWidth x gridHeight grid, cells four floats apart
    // (x, y, z, padding), row-major; null when absent.
    const float* bloom = nullptr;
    const float* halation = nullptr;
    const float* recovery = nullptr;
    const float* detailBlur = nullptr;
    std::int32_t gridWidth = 0;
    std::int32_t gridHeight = 0;
    const float* luma = nullptr;           // full resolution; null without sharpness or texture
    const std::uint8_t* mask = nullptr;    // one byte per pixel; null without a usable mask

    bool grainOn = false;                  // the frame has grain at all
    bool grainLate = false;                // grain goes after the LUT and the makeup
    float grainAmount = 0;                 // the caller's amount (late grain uses it)
    float grainCell = 1;                   // lattice spacing in pixels, at least 1
    std::uint32_t grainSeed = 0;

    bool lutActive = false;
    float lutAmount = 0;

    std::uint32_t ditherStreams[3] = {};   // per-channel hash streams of this frame

    bool makeup = false;
    float makeupBox[4] = {};               // min x, min y, max x, max y; edges inside

    // Scalar steps shared with the reference loop; context is passed back unchanged.
    const void* context = nullptr;
    // In: the sRGB-encoded colour, 0..1. Out: the LUT's value there, clamped to 0..1.
    void (*lookUpLut)(const void* context, float rgb[3]) = nullptr;
    // The makeup pass on graded (linear, in and out) for pixel (x, y) when it lies in the
    // makeup region box; otherwise graded stays as it is.
    void (*shadeMakeup)(const void* context, float graded[3], const float input[3], std::int32_t x, std::int32_t y,
                        float maskValue) = nullptr;
};

// Grades rows [firstRow, endRow) of a non-identity frame into frame.output. Call only when
// the processor has AVX2 and FMA.
void renderRowsAvx2(const FastFrame& frame, std::int32_t firstRow, std::int32_t endRow);

}  // namespace plab::pipeline::fast
