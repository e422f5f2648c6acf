#pragma once
// The frame renderer's vectorised row loop (AVX2 and FMA, 32 pixels at a time).
//
// This header is the only thing the rest of the program sees of engine/render/fast. It
// holds plain data and one function declaration on purpose: an inline function or
// template used on both sides would be compiled once with AVX2 and once without, and the
// linker could keep the AVX2 copy for everyone. Everything the loop needs therefore comes
// in as raw pointers and numbers, and the steps that stay scalar and shared with the
// reference loop (the double-precision LUT lookup, hair detail) come in as plain function
// pointers.

#include <cstddef>
#include <cstdint>

#include "engine/chain/uniforms.h"

namespace plsh {
// Only passed through to the makeup pass: the name of the type is all that is needed here.
struct MakeupShape;
}  // namespace plsh

namespace plab::pipeline::fast {

struct FastFrame {
    const std::uint8_t* source = nullptr;  // width*height*3 sRGB bytes
    std::uint8_t* output = nullptr;        // same layout
    std::int32_t width = 0;
    std::int32_t height = 0;
    const float* decodeTable = nullptr;    // exact sRGB decoding of the 256 byte values

    const plsh::PipelineUniforms* renderUniforms = nullptr;  // what the chain runs with
    bool identity = false;                 // the grade changes nothing: only makeup is drawn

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
    // The LUT's lattice for the vectorised lookup: lutSize^3 entries four floats apart
    // (r, g, b, padding), red varying fastest. Null for an incomplete table; then every
    // lookup goes through lookUpLut.
    const float* lutTable = nullptr;
    std::int32_t lutSize = 0;
    bool lutTableBounded = false;  // every entry lies within -2..2: no corner needs checking
    // The chain is neutral and nothing but the LUT acts (no makeup, no grain), and the
    // lattice is in lutTable and bounded: each byte goes straight through the LUT.
    bool lutOnly = false;

    std::uint32_t ditherStreams[3] = {};   // per-channel hash streams of this frame

    const plsh::MakeupShape* makeupShape = nullptr;  // null without makeup
    float makeupBox[4] = {};               // min x, min y, max x, max y; edges inside

    // Scalar steps shared with the reference loop; context is passed back unchanged.
    const void* context = nullptr;
    // In: the sRGB-encoded colour, 0..1. Out: the LUT's value there, clamped to 0..1.
    void (*lookUpLut)(const void* context, float rgb[3]) = nullptr;
    // makeupHairDetail of pixel (x, y) of the source frame.
    float (*hairDetail)(const void* context, std::int32_t x, std::int32_t y) = nullptr;
};

// Scratch memory of the row loop for one block of rows (engine/render/row_scratch.h),
// kept by the caller from frame to frame: the n-th request after restartRowScratch() gets
// the block the n-th request of the frame before got, replaced only when too small. So
// rows of one width allocate nothing after the first frame. Blocks are aligned as
// operator new aligns them and stay valid until the next restartRowScratch().
struct RowScratch;
void restartRowScratch(RowScratch& scratch);
void* rowScratch(RowScratch& scratch, std::size_t bytes);

// Grades rows [firstRow, endRow) of the frame into frame.output. Call only when the
// processor has AVX2 and FMA.
void renderRowsAvx2(const FastFrame& frame, std::int32_t firstRow, std::int32_t endRow, RowScratch& scratch);

}  // namespace plab::pipeline::fast
