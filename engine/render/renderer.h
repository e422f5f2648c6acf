#pragma once
// Grades one 8-bit sRGB picture: builds the effect fields the grade needs, then runs the
// per-pixel chain, the optional LUT, grain and a dithered 8-bit conversion over blocks of
// rows in parallel. Used for every camera frame and for full-size photos.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/render/fields.h"
#include "engine/render/row_scratch.h"

namespace plsh {
// Only passed through to the makeup pass: the name of the type is all that is needed here.
struct MakeupShape;
}  // namespace plsh

namespace plab::lut {
struct CubeLut;
}

namespace plab::pipeline {

class WorkerPool;

// Frames are shared out over at most this many row blocks.
constexpr std::int32_t kMaxRowBlocks = 16;

// What a render works in besides its output: the effect fields with their grids, and the
// row loop's scratch of every row block. A caller rendering frame after frame keeps one,
// so that frames of one size allocate nothing once the first is done.
struct RenderScratch {
    FrameFields fields;
    fast::RowScratch rows[kMaxRowBlocks];
};

// Rows [begin, end) of a frame.
struct RowRange {
    std::int32_t begin = 0;
    std::int32_t end = 0;

    friend bool operator==(const RowRange&, const RowRange&) = default;
};

// How a frame's rows are shared out: workers is clamped to 1..kMaxRowBlocks, every block but the last
// holds ceil(height / workers) rows, and blocks that would be empty are left out.
std::vector<RowRange> rowBlocks(std::int32_t height, std::int32_t workers);

// The graded copy of image. frame counts camera frames and seeds the dither and the grain;
// lut is used only while uniforms.lutAmount > 0; mask holds one skin-mask byte per pixel
// and is ignored unless its length is width*height; makeup is the face's makeup shape or
// null. Safe to call from several threads at once.
Image8 renderSrgbImage(const Image8& image, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup);

// The same on a given pool, whose concurrency decides the row blocks.
Image8 renderSrgbImage(const Image8& image, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup, WorkerPool& pool);

// Which per-pixel loop grades a frame. automatic takes the vectorised loop when the
// processor has AVX2 and FMA (every output byte within one code value of the reference
// loop) and the reference loop otherwise; reference always runs the scalar reference
// chain, which is what the vectorised loop is measured against.
enum class RenderPath { automatic, reference };

Image8 renderSrgbImage(const Image8& image, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup, WorkerPool& pool, RenderPath path);

// The same into output, which takes the image's size and keeps its buffer where that is
// large enough: a caller rendering frame after frame of one size allocates nothing for the
// picture. Every byte is written. output must not be image.
void renderSrgbImageInto(const Image8& image, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                         const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                         WorkerPool& pool, RenderPath path, Image8& output);

// The same in scratch kept from frame to frame: then frames of one size allocate nothing.
void renderSrgbImageInto(const Image8& image, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                         const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                         WorkerPool& pool, RenderPath path, Image8& output, RenderScratch& scratch);

// Whether RenderPath::automatic can use the vectorised loop on this processor.
bool fastRenderingAvailable();

}  // namespace plab::pipeline
