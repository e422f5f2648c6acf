// The frame renderer's per-pixel loop on blocks of kLanes (32) pixels: the same steps as
// the reference loop in reference_rows.cpp (field samples, grain, the grading chain,
// makeup, LUT, late grain, dithered 8-bit output), with the chain of simd_chain.h and the
// makeup of simd_makeup.h. The hair detail of brows and lashes, and the lookup of LUTs
// whose entries need double precision, stay scalar and go through the reference loop's
// own code.
//
// Built with -mavx2 -mfma. Nothing here may be an inline function or template shared
// with the rest of the program (see fast_rows.h), which is why this file uses no standard
// containers or <cmath> wrappers, only builtins and its own helpers with internal linkage.

#include "engine/render/fast/fast_rows.h"

#include "engine/render/fast/simd_chain.h"
#include "engine/render/fast/simd_hash.h"
#include "engine/render/fast/simd_makeup.h"

namespace plab::pipeline::fast {

namespace {

using plsh::fast::BlockEffects;
using plsh::fast::ir;
using plsh::fast::kLanes;
using plsh::fast::kRegisterLanes;
using plsh::fast::kRegisters;
using plsh::fast::vf;
using plsh::fast::vi;
using plsh::fast::vm;
using plsh::fast::V3;
using plsh::fast::splat;

// Scratch memory of one call, from the block's row scratch: kept for the next frame, so
// that rows of one width allocate nothing once the first frame is done.
template <typename T>
class Buffer {
public:
    Buffer(RowScratch& scratch, std::int64_t count)
        : data_(static_cast<T*>(rowScratch(scratch, static_cast<std::size_t>(count) * sizeof(T)))) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* get() const { return data_; }

private:
    T* data_;
};

std::int32_t clampIndex(std::int32_t i, std::int32_t size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); }

// Grid coordinate of a sample kept within one cell beyond the grid, as the reference tap
// does (further out both taps clamp to the edge cell anyway).
float boundedCoordinate(float f, std::int32_t size) {
    const float limit = static_cast<float>(size);
    return f > -1.0f ? (f < limit ? f : limit) : -1.0f;
}

// The sRGB transfer curves with their power segments from simd_math.h. Encoding treats
// everything above 1 as 1, where the reference's value is clamped to 1 anyway.
vf srgbEncode(const vf& v) {
    const vf curve = 1.055f * plsh::fast::powOneOver2point4(plsh::fast::min(v, 1.0f)) - 0.055f;
    return plsh::fast::select(v <= 0.0031308f, 12.92f * v, curve);
}

// For v in 0..1.
vf srgbDecode(const vf& v) {
    const vf curve = plsh::fast::pow2point4(plsh::fast::max((v + 0.055f) / 1.055f, 0.0904f));
    return plsh::fast::select(v <= 0.04045f, v / 12.92f, curve);
}

V3 clamp01(const V3& v) { return {plsh::fast::clamp01(v.x), plsh::fast::clamp01(v.y), plsh::fast::clamp01(v.z)}; }

// Eight consecutive RGB pixels, 24 bytes from p (which must have 28 readable bytes), as
// byte values in 32-bit lanes, one register per channel.
struct PixelBytes {
    ir r, g, b;
};

PixelBytes loadPixelBytes(const std::uint8_t* p) {
    // Pixels 0..3 from the first 12 bytes, pixels 4..7 from the next 12, one per half.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    const auto channel = [&](char c) {
        const __m256i pick = _mm256_setr_epi8(c, -1, -1, -1, static_cast<char>(c + 3), -1, -1, -1, static_cast<char>(c + 6),
                                              -1, -1, -1, static_cast<char>(c + 9), -1, -1, -1, c, -1, -1, -1,
                                              static_cast<char>(c + 3), -1, -1, -1, static_cast<char>(c + 6), -1, -1, -1,
                                              static_cast<char>(c + 9), -1, -1, -1);
        return (ir)_mm256_shuffle_epi8(both, pick);
    };
    return {channel(0), channel(1), channel(2)};
}

// Writes eight pixels' bytes (values 0..255 in 32-bit lanes) as 24 interleaved bytes.
void storePixelBytes(std::uint8_t* out, ir r, ir g, ir b) {
    const __m256i packed = (__m256i)(r | (g << 8) | (b << 16));  // R, G, B, 0 per lane
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                             8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i halves = _mm256_shuffle_epi8(packed, squeeze);  // 12 bytes at the start of each half
    const __m256i joined = _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(joined, 1));
}

// Per-column indices into a row of values, arranged for eight-wide windows: for each run
// of eight columns the first column's index, and every column's offset from it. Indices
// must not decrease along the row and must rise by less than eight within a run; then one
// load and one lane permutation per register replace a gather.
class ColumnIndex {
public:
    ColumnIndex(RowScratch& scratch, std::int32_t paddedWidth)
        : bases_(scratch, paddedWidth / kRegisterLanes), offsets_(scratch, paddedWidth) {}

    // Columns are set in order, from 0.
    void set(std::int32_t x, std::int32_t index) {
        std::int32_t& base = bases_.get()[x / kRegisterLanes];
        if (x % kRegisterLanes == 0) base = index;
        offsets_.get()[x] = index - base;
    }

    // values[index] for the kLanes columns from x, a multiple of kLanes.
    vf lookUp(const float* values, std::int32_t x) const {
        return plsh::fast::perRegister([&](int k) {
            const std::int32_t base = bases_.get()[x / kRegisterLanes + k];
            const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets_.get() + x + kRegisterLanes * k));
            return _mm256_permutevar8x32_ps(_mm256_loadu_ps(values + base), offsets);
        });
    }

private:
    Buffer<std::int32_t> bases_;
    Buffer<std::int32_t> offsets_;
};

// The fields of one image row, already blended between the two grid rows the row falls
// between: one float per grid column and channel, padded so that eight-wide windows may
// start at any cell.
struct FieldRows {
    static constexpr int kMaxChannels = 10;  // bloom 3, halation 3, recovery 3, detail 1
    float* channel[kMaxChannels] = {};
};

// Per-channel plane indices inside FieldRows.
enum FieldChannel { kBloom = 0, kHalation = 3, kRecovery = 6, kDetail = 9 };

// The inputs of one block of pixels.
struct Block {
    V3 input;  // decoded linear colour
    vf mask;   // face mask 0..1
};

class RowRenderer {
public:
    RowRenderer(const FastFrame& frame, RowScratch& scratch);
    void renderRow(std::int32_t y);
    void renderLutRow(std::int32_t y);

private:
    Block readBlock(std::int64_t rowStart, std::int32_t x, std::int32_t lanes) const;
    V3 readEncodedBlock(std::int64_t rowStart, std::int32_t x, std::int32_t lanes) const;
    void writeBlock(std::uint8_t* out, const V3& graded, const std::uint32_t (&rowDither)[3], vi columns,
                    std::int32_t lanes) const;
    void writeEncodedBlock(std::uint8_t* out, const V3& encoded, const std::uint32_t (&rowDither)[3], vi columns,
                           std::int32_t lanes) const;
    void blendFieldRows(float py);
    vf fieldValue(int channel, std::int32_t x, const vf& tx) const;
    V3 fieldValue3(int firstChannel, std::int32_t x, const vf& tx) const;
    vf vignetteDistance(std::int32_t x, const vf& px, const vf& py, const vf& rowTerm) const;
    void prepareGrainRows(float py);
    void loadClamped(const float* row, std::int32_t x, float (&out)[kLanes]) const;
    V3 applyMakeup(const V3& graded, const V3& balanced, const vf& mask, const vf& px, std::int32_t x, std::int32_t y,
                   std::int32_t lanes) const;
    void writeChangedLanes(std::uint8_t* out, const V3& graded, const vm& unchanged, const std::uint32_t (&rowDither)[3],
                           vi columns, std::int32_t lanes) const;
    V3 applyLut(V3 graded) const;
    V3 lookUpLut(const V3& encoded) const;
    V3 lookUpBoundedLut(const V3& encoded) const;

    const FastFrame& frame_;
    const std::int32_t width_;
    const std::int32_t paddedWidth_;  // width rounded up to whole blocks
    const std::int64_t byteCount_;    // of the source image
    const std::int32_t rowCells_;     // grid width plus window padding
    plsh::fast::ChainSetup setup_;
    bool fields_;
    // The reference bilinear tap of every column, the same for every row: the two grid
    // columns and the blend weight between them.
    ColumnIndex fieldLeft_;
    ColumnIndex fieldRight_;
    Buffer<float> fieldWeights_;
    Buffer<float> fieldRows_;
    FieldRows rows_;

    Buffer<float> vignetteColumns_;  // the column term of an unrotated vignette

    // Grain: the lattice rows above and below the current image row, kept while
    // consecutive image rows fall between the same or adjacent lattice rows.
    plsh::fast::GrainStreams grainStreams_{};
    ColumnIndex grainColumns_;  // the lattice column left of every pixel column
    Buffer<float> grainWeights_;  // the horizontal blend weight of every column
    std::int32_t latticeColumns_;
    Buffer<float> lattice_;
    float* latticeTop_;
    float* latticeBottom_;
    std::int64_t latticeTopRow_ = -2;  // none yet
    vf grainSy_ = splat(0.0f);
};

RowRenderer::RowRenderer(const FastFrame& frame, RowScratch& scratch)
    : frame_(frame),
      width_(frame.width),
      paddedWidth_((frame.width + kLanes - 1) / kLanes * kLanes),
      byteCount_(3 * static_cast<std::int64_t>(frame.width) * frame.height),
      rowCells_(frame.gridWidth + kLanes),
      setup_(plsh::fast::makeChainSetup(*frame.renderUniforms, static_cast<float>(frame.width),
                                        static_cast<float>(frame.height), frame.mask != nullptr,
                                        frame.bloom != nullptr && frame.halation != nullptr, frame.recovery != nullptr,
                                        !frame.grainLate && frame.grainOn)),
      fields_(frame.bloom != nullptr || frame.recovery != nullptr || frame.detailBlur != nullptr),
      fieldLeft_(scratch, paddedWidth_),
      fieldRight_(scratch, paddedWidth_),
      fieldWeights_(scratch, paddedWidth_),
      fieldRows_(scratch, fields_ ? FieldRows::kMaxChannels * static_cast<std::int64_t>(rowCells_) : 1),
      vignetteColumns_(scratch, paddedWidth_),
      grainStreams_(plsh::fast::grainStreams(frame.grainSeed)),
      grainColumns_(scratch, paddedWidth_),
      grainWeights_(scratch, paddedWidth_),
      // Lattice columns up to the last lane of the last block, the right-hand neighbour
      // and an eight-wide window from there, rounded up to whole vectors.
      latticeColumns_(frame.grainOn ? (static_cast<std::int32_t>(static_cast<float>(paddedWidth_) / frame.grainCell) + 2 +
                                       2 * kLanes) / kLanes * kLanes
                                    : 0),
      lattice_(scratch, frame.grainOn ? 2 * static_cast<std::int64_t>(latticeColumns_) : 1),
      latticeTop_(lattice_.get()),
      latticeBottom_(lattice_.get() + latticeColumns_) {
    const float size = static_cast<float>(width_);
    for (std::int32_t x = 0; x < paddedWidth_; ++x) {
        // Columns past the row's end sample like its last pixel; they are never stored.
        const float px = static_cast<float>(x < width_ ? x : width_ - 1) + 0.5f;
        if (fields_) {
            const float fx = boundedCoordinate(static_cast<float>(frame.gridWidth) * (px / size) - 0.5f, frame.gridWidth);
            const float floorX = __builtin_floorf(fx);
            const auto ix = static_cast<std::int32_t>(floorX);
            fieldLeft_.set(x, clampIndex(ix, frame.gridWidth));
            fieldRight_.set(x, clampIndex(ix + 1, frame.gridWidth));
            fieldWeights_.get()[x] = fx - floorX;
        }
        if (frame.grainOn) {
            // As grain.cpp's grainNoise: lattice column floor(px / cell) and a smoothstep
            // weight towards the next one.
            const float qx = px / frame.grainCell;
            const float floorX = __builtin_floorf(qx);
            grainColumns_.set(x, static_cast<std::int32_t>(floorX));
            const float fx = qx - floorX;
            grainWeights_.get()[x] = fx * fx * (3.0f - 2.0f * fx);
        }
    }
    if (setup_.vignette && setup_.vignetteUnrotated) {
        for (std::int32_t x = 0; x < paddedWidth_; x += kLanes) {
            const vf px = plsh::fast::toFloat(plsh::fast::splatInt(x) + plsh::fast::laneIndex()) + 0.5f;
            plsh::fast::store(vignetteColumns_.get() + x, plsh::fast::vignetteColumnTerm(px, setup_));
        }
    }
    if (fields_) {
        for (int c = 0; c < FieldRows::kMaxChannels; ++c) rows_.channel[c] = fieldRows_.get() + c * rowCells_;
    }
}

// Decodes the block's pixels (lanes past the row's end repeat its last pixel) and its
// mask values, with whole-vector loads wherever the bytes are there to read.
Block RowRenderer::readBlock(std::int64_t rowStart, std::int32_t x, std::int32_t lanes) const {
    const FastFrame& f = frame_;
    const std::int64_t first = rowStart + x;
    Block block{};
    if (lanes == kLanes && 3 * (first + kLanes) + 4 <= byteCount_) {
        for (int k = 0; k < kRegisters; ++k) {
            const PixelBytes bytes = loadPixelBytes(f.source + 3 * (first + kRegisterLanes * k));
            block.input.x.r[k] = _mm256_i32gather_ps(f.decodeTable, (__m256i)bytes.r, 4);
            block.input.y.r[k] = _mm256_i32gather_ps(f.decodeTable, (__m256i)bytes.g, 4);
            block.input.z.r[k] = _mm256_i32gather_ps(f.decodeTable, (__m256i)bytes.b, 4);
        }
    } else {
        alignas(32) float in[3][kLanes];
        for (int k = 0; k < kLanes; ++k) {
            const std::uint8_t* bytes = f.source + 3 * (rowStart + (k < lanes ? x + k : width_ - 1));
            in[0][k] = f.decodeTable[bytes[0]];
            in[1][k] = f.decodeTable[bytes[1]];
            in[2][k] = f.decodeTable[bytes[2]];
        }
        block.input = {plsh::fast::load(in[0]), plsh::fast::load(in[1]), plsh::fast::load(in[2])};
    }
    if (f.mask == nullptr) return block;
    if (lanes == kLanes) {
        const vi values = plsh::fast::perRegister([&](int k) {
            const auto* bytes = reinterpret_cast<const __m128i*>(f.mask + first + kRegisterLanes * k);
            return (ir)_mm256_cvtepu8_epi32(_mm_loadl_epi64(bytes));
        });
        block.mask = plsh::fast::toFloat(values) / 255.0f;
    } else {
        alignas(32) float values[kLanes];
        for (int k = 0; k < kLanes; ++k) values[k] = static_cast<float>(f.mask[rowStart + (k < lanes ? x + k : width_ - 1)]) / 255.0f;
        block.mask = plsh::fast::load(values);
    }
    return block;
}

// The block's bytes as encoded values byte / 255, without decoding (lanes past the row's
// end repeat its last pixel).
V3 RowRenderer::readEncodedBlock(std::int64_t rowStart, std::int32_t x, std::int32_t lanes) const {
    const FastFrame& f = frame_;
    const std::int64_t first = rowStart + x;
    if (lanes == kLanes && 3 * (first + kLanes) + 4 <= byteCount_) {
        vi r, g, b;
        for (int k = 0; k < kRegisters; ++k) {
            const PixelBytes bytes = loadPixelBytes(f.source + 3 * (first + kRegisterLanes * k));
            r.r[k] = bytes.r;
            g.r[k] = bytes.g;
            b.r[k] = bytes.b;
        }
        return {plsh::fast::toFloat(r) / 255.0f, plsh::fast::toFloat(g) / 255.0f, plsh::fast::toFloat(b) / 255.0f};
    }
    alignas(32) float in[3][kLanes];
    for (int k = 0; k < kLanes; ++k) {
        const std::uint8_t* bytes = f.source + 3 * (rowStart + (k < lanes ? x + k : width_ - 1));
        for (int c = 0; c < 3; ++c) in[c][k] = static_cast<float>(bytes[c]) / 255.0f;
    }
    return {plsh::fast::load(in[0]), plsh::fast::load(in[1]), plsh::fast::load(in[2])};
}

// Dithered 8-bit output, one hash stream per channel; only the block's real lanes.
void RowRenderer::writeBlock(std::uint8_t* out, const V3& graded, const std::uint32_t (&rowDither)[3], vi columns,
                             std::int32_t lanes) const {
    writeEncodedBlock(out, V3{srgbEncode(graded.x), srgbEncode(graded.y), srgbEncode(graded.z)}, rowDither, columns, lanes);
}

// The same for colours already sRGB-encoded.
void RowRenderer::writeEncodedBlock(std::uint8_t* out, const V3& encoded, const std::uint32_t (&rowDither)[3],
                                    vi columns, std::int32_t lanes) const {
    vi bytes[3];
    const vf channels[3] = {encoded.x, encoded.y, encoded.z};
    for (int k = 0; k < 3; ++k) {
        const vf v = plsh::fast::clamp01(channels[k]);
        const vf d = plsh::fast::ditherOffset(plsh::fast::pcgHash(rowDither[k] + plsh::fast::asUint(columns)));
        const vf code = plsh::fast::floor(v * 255.0f + d + 0.5f);
        bytes[k] = plsh::fast::toInt(plsh::fast::clamp(code, splat(0.0f), splat(255.0f)));
    }
    if (lanes == kLanes) {
        for (int k = 0; k < kRegisters; ++k) {
            storePixelBytes(out + 3 * kRegisterLanes * k, bytes[0].r[k], bytes[1].r[k], bytes[2].r[k]);
        }
        return;
    }
    alignas(32) std::int32_t values[3][kLanes];
    for (int k = 0; k < 3; ++k) plsh::fast::storeInt(values[k], bytes[k]);
    for (std::int32_t k = 0; k < lanes; ++k) {
        out[3 * k] = static_cast<std::uint8_t>(values[0][k]);
        out[3 * k + 1] = static_cast<std::uint8_t>(values[1][k]);
        out[3 * k + 2] = static_cast<std::uint8_t>(values[2][k]);
    }
}

// Blends each present field between its two grid rows around this image row, the
// vertical half of the reference's bilinear tap (the horizontal half follows per pixel).
// The reference blends along the row first; the two orders differ in the last bit only.
void RowRenderer::blendFieldRows(float py) {
    const FastFrame& f = frame_;
    const float fy = boundedCoordinate(static_cast<float>(f.gridHeight) * (py / static_cast<float>(f.height)) - 0.5f,
                                       f.gridHeight);
    const float floorY = __builtin_floorf(fy);
    const auto iy = static_cast<std::int32_t>(floorY);
    const std::int64_t y0 = clampIndex(iy, f.gridHeight);
    const std::int64_t y1 = clampIndex(iy + 1, f.gridHeight);
    const float ty = fy - floorY;
    const auto blend = [&](const float* cells, int firstChannel, int channels) {
        if (cells == nullptr) return;
        const float* top = cells + 4 * y0 * f.gridWidth;
        const float* bottom = cells + 4 * y1 * f.gridWidth;
        for (int c = 0; c < channels; ++c) {
            float* out = rows_.channel[firstChannel + c];
            for (std::int32_t i = 0; i < f.gridWidth; ++i) {
                const float a = top[4 * i + c];
                out[i] = a + (bottom[4 * i + c] - a) * ty;
            }
            for (std::int32_t i = f.gridWidth; i < rowCells_; ++i) out[i] = out[f.gridWidth - 1];
        }
    };
    blend(f.bloom, kBloom, 3);
    blend(f.halation, kHalation, 3);
    blend(f.recovery, kRecovery, 3);
    blend(f.detailBlur, kDetail, 1);
}

// The bilinear field value for the block at x, blended along the row with weights tx.
vf RowRenderer::fieldValue(int channel, std::int32_t x, const vf& tx) const {
    const float* row = rows_.channel[channel];
    return plsh::fast::lerp(fieldLeft_.lookUp(row, x), fieldRight_.lookUp(row, x), tx);
}

V3 RowRenderer::fieldValue3(int firstChannel, std::int32_t x, const vf& tx) const {
    return {fieldValue(firstChannel, x, tx), fieldValue(firstChannel + 1, x, tx), fieldValue(firstChannel + 2, x, tx)};
}

// The vignette distance of the block at x: from the precomputed column and row terms
// when the vignette is unrotated, else computed per pixel.
vf RowRenderer::vignetteDistance(std::int32_t x, const vf& px, const vf& py, const vf& rowTerm) const {
    if (!setup_.vignette) return splat(0.0f);
    if (!setup_.vignetteUnrotated) return plsh::fast::vignetteDistance(px, py, setup_);
    return plsh::fast::vignetteDistanceFromTerms(plsh::fast::load(vignetteColumns_.get() + x), rowTerm, setup_);
}

// The grain lattice rows around image row py, as grain.cpp's grainNoise finds them.
void RowRenderer::prepareGrainRows(float py) {
    const float qy = py / frame_.grainCell;
    const float floorY = __builtin_floorf(qy);
    const auto iy = static_cast<std::int64_t>(static_cast<std::int32_t>(floorY));
    grainSy_ = plsh::fast::smoothstep(splat(qy - floorY));
    if (iy == latticeTopRow_) return;
    if (iy == latticeTopRow_ + 1) {
        float* previousTop = latticeTop_;
        latticeTop_ = latticeBottom_;
        latticeBottom_ = previousTop;
    } else {
        plsh::fast::grainLatticeRow(grainStreams_, static_cast<std::uint32_t>(iy), latticeTop_, latticeColumns_);
    }
    plsh::fast::grainLatticeRow(grainStreams_, static_cast<std::uint32_t>(iy + 1), latticeBottom_, latticeColumns_);
    latticeTopRow_ = iy;
}

// row[x + k] for the block's lanes, with the column clamped to the row.
void RowRenderer::loadClamped(const float* row, std::int32_t x, float (&out)[kLanes]) const {
    for (int k = 0; k < kLanes; ++k) out[k] = row[clampIndex(x + k, width_)];
}

// The makeup pass on the block at x of row y; balanced is the block's stage-four colour,
// which the contour's skin weight reads.
V3 RowRenderer::applyMakeup(const V3& graded, const V3& balanced, const vf& mask, const vf& px, std::int32_t x,
                            std::int32_t y, std::int32_t lanes) const {
    using namespace plsh::fast;
    const plsh::MakeupShape& shape = *frame_.makeupShape;
    const RowPoints p{px, static_cast<float>(y) + 0.5f, static_cast<float>(x) + 0.5f,
                      static_cast<float>(x + lanes - 1) + 0.5f};
    const plsh::float4 region{frame_.makeupBox[0], frame_.makeupBox[1], frame_.makeupBox[2], frame_.makeupBox[3]};
    if (!touchesBox(p, region)) return graded;

    MakeupAmounts m{splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f)};
    m.lip = lipsMask(p, shape) * shape.lipOpacity;
    if (shape.blushOpacity > 0.0f) m.blush = blushMask(p, shape);
    if (shape.browOpacity > 0.0f) m.brow = browMask(p, shape);
    if (shape.linerOpacity > 0.0f || shape.lashOpacity > 0.0f) {
        const LinerLanes left = linerMasks(p, shape, 0);
        const LinerLanes right = linerMasks(p, shape, 1);
        m.liner = shape.linerOpacity * max(shape.eyeFacing[0] * left.liner, shape.eyeFacing[1] * right.liner);
        m.lash = shape.lashOpacity * max(shape.eyeFacing[0] * left.lash, shape.eyeFacing[1] * right.lash);
    }
    const vf coverage = contourCoverage(p, shape);
    const vm contoured = coverage != 0.0f;
    if (any(contoured)) {
        const vf weight = makeupSkinWeight(balanced, mask, *frame_.renderUniforms);
        m.contour = select(contoured, weight * shape.contourOpacity * coverage, splat(0.0f));
    }
    // Hair detail reads thirteen pixels around each pixel; only brows and lashes use it.
    const vm hairy = (m.brow > 0.0f) | (m.lash > 0.0f);
    if (any(hairy)) {
        alignas(32) std::int32_t wanted[kLanes];
        alignas(32) float hair[kLanes] = {};
        storeInt(wanted, hairy);
        for (std::int32_t k = 0; k < lanes; ++k) {
            if (wanted[k] != 0) hair[k] = frame_.hairDetail(frame_.context, x + k, y);
        }
        m.hair = load(hair);
    }
    return select(insideBox(p, region), paintMakeup(graded, m, shape), graded);
}

// writeBlock for the lanes not marked unchanged; those keep the bytes already in out (the
// source's, for an identity grade).
void RowRenderer::writeChangedLanes(std::uint8_t* out, const V3& graded, const vm& unchanged,
                                    const std::uint32_t (&rowDither)[3], vi columns, std::int32_t lanes) const {
    std::uint8_t written[3 * kLanes];
    writeBlock(written, graded, rowDither, columns, lanes);
    alignas(32) std::int32_t keep[kLanes];
    plsh::fast::storeInt(keep, unchanged);
    for (std::int32_t k = 0; k < lanes; ++k) {
        if (keep[k] != 0) continue;
        out[3 * k] = written[3 * k];
        out[3 * k + 1] = written[3 * k + 1];
        out[3 * k + 2] = written[3 * k + 2];
    }
}

// The LUT on sRGB-encoded values, blended with the graded colour by the LUT amount.
V3 RowRenderer::applyLut(V3 graded) const {
    const V3 encoded = clamp01(V3{srgbEncode(graded.x), srgbEncode(graded.y), srgbEncode(graded.z)});
    const V3 looked = lookUpLut(encoded);
    const V3 mixed = encoded + (looked - encoded) * splat(frame_.lutAmount);
    return {srgbDecode(mixed.x), srgbDecode(mixed.y), srgbDecode(mixed.z)};
}

// lookUpLut for a table known to lie within -2..2, by whole entries: each pixel's eight
// corners are read as four floats each (two pixels per register) instead of gathering
// every channel of every corner lane by lane, which costs three times the loads. The blends
// are the same, in the same order.
V3 RowRenderer::lookUpBoundedLut(const V3& encoded) const {
    const std::int32_t n = frame_.lutSize;
    const float last = static_cast<float>(n - 1);
    alignas(32) std::int32_t base[kLanes];
    alignas(32) float fraction[3][kLanes];
    const vf channels[3] = {encoded.x, encoded.y, encoded.z};
    const std::int32_t steps[3] = {4, 4 * n, 4 * n * n};  // in floats
    vi offset = plsh::fast::splatInt(0);
    for (int c = 0; c < 3; ++c) {
        const vf scaled = channels[c] * last;  // in 0..last, so truncation is the floor
        const vi index = plsh::fast::toInt(scaled);
        const vi cell = plsh::fast::selectInt(index > n - 2, plsh::fast::splatInt(n - 2), index);
        plsh::fast::store(fraction[c], scaled - plsh::fast::toFloat(cell));
        offset = offset + steps[c] * cell;
    }
    plsh::fast::storeInt(base, offset);

    const float* table = frame_.lutTable;
    const std::int32_t g = steps[1];
    const std::int32_t b = steps[2];
    alignas(32) float looked[kLanes][4];  // one pixel's r, g, b, padding after another
    for (int p = 0; p < kLanes; p += 2) {
        const float* e0 = table + base[p];
        const float* e1 = table + base[p + 1];
        const auto corner = [&](std::int32_t at) { return _mm256_loadu2_m128(e1 + at, e0 + at); };
        const auto weight = [&](const float* w) {
            return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_broadcast_ss(w + p)), _mm_broadcast_ss(w + p + 1), 1);
        };
        const auto blend = [](__m256 from, __m256 to, __m256 t) { return _mm256_fmadd_ps(_mm256_sub_ps(to, from), t, from); };
        const __m256 tr = weight(fraction[0]);
        const __m256 tg = weight(fraction[1]);
        const __m256 tb = weight(fraction[2]);
        const __m256 c00 = blend(corner(0), corner(4), tr);
        const __m256 c10 = blend(corner(g), corner(g + 4), tr);
        const __m256 c01 = blend(corner(b), corner(b + 4), tr);
        const __m256 c11 = blend(corner(b + g), corner(b + g + 4), tr);
        const __m256 value = blend(blend(c00, c10, tg), blend(c01, c11, tg), tb);
        _mm256_store_ps(looked[p], _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)));
    }
    // Back to one register per channel: a 4x4 transpose in each half of a register gives
    // pixels k..k+3 in the low half and k+4..k+7 in the high half.
    V3 out;
    for (int k = 0; k < kRegisters; ++k) {
        const float* q = looked[kRegisterLanes * k];
        const __m256 p04 = _mm256_loadu2_m128(q + 16, q);
        const __m256 p15 = _mm256_loadu2_m128(q + 20, q + 4);
        const __m256 p26 = _mm256_loadu2_m128(q + 24, q + 8);
        const __m256 p37 = _mm256_loadu2_m128(q + 28, q + 12);
        const __m256 rg01 = _mm256_unpacklo_ps(p04, p15);  // r0 r1 g0 g1
        const __m256 rg23 = _mm256_unpacklo_ps(p26, p37);  // r2 r3 g2 g3
        const __m256 b01 = _mm256_unpackhi_ps(p04, p15);   // b0 b1 _ _
        const __m256 b23 = _mm256_unpackhi_ps(p26, p37);   // b2 b3 _ _
        out.x.r[k] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(1, 0, 1, 0));
        out.y.r[k] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(3, 2, 3, 2));
        out.z.r[k] = _mm256_shuffle_ps(b01, b23, _MM_SHUFFLE(1, 0, 1, 0));
    }
    return out;
}

// The LUT's value at encoded colours in 0..1, clamped to 0..1: the float interpolation of
// the LUT's sampleFast (lattice cell, fractions and seven blends in its order) with the
// corners gathered from the table. Float stays within 1e-6 of the reference's double
// interpolation while the corners lie within -2..2; a block that reads any corner beyond
// that (or NaN) takes the scalar double lookup instead, so no table needs checking first.
V3 RowRenderer::lookUpLut(const V3& encoded) const {
    if (frame_.lutTable != nullptr && frame_.lutTableBounded) return lookUpBoundedLut(encoded);
    if (frame_.lutTable != nullptr) {
        using plsh::fast::lerp;
        const std::int32_t n = frame_.lutSize;
        const float last = static_cast<float>(n - 1);
        const auto step = [&](const vf& v, vf& fraction) {
            const vf scaled = v * last;  // v is in 0..1, so truncation is the floor
            const vi index = plsh::fast::toInt(scaled);
            const vi cell = plsh::fast::selectInt(index > n - 2, plsh::fast::splatInt(n - 2), index);
            fraction = scaled - plsh::fast::toFloat(cell);
            return cell;
        };
        vf tr, tg, tb;
        const vi r = step(encoded.x, tr);
        const vi g = step(encoded.y, tg);
        const vi b = step(encoded.z, tb);
        const std::int32_t greenStep = 4 * n;
        const std::int32_t blueStep = greenStep * n;
        const vi base = 4 * r + greenStep * g + blueStep * b;  // in floats
        V3 out;
        vf* channels[3] = {&out.x, &out.y, &out.z};
        vm outside = plsh::fast::splatInt(0);
        for (int c = 0; c < 3; ++c) {
            const auto at = [&](std::int32_t offset) {
                const vf corner = plsh::fast::gather(frame_.lutTable + c + offset, base);
                if (!frame_.lutTableBounded) outside = outside | ~((corner >= -2.0f) & (corner <= 2.0f));
                return corner;
            };
            const vf c00 = lerp(at(0), at(4), tr);
            const vf c10 = lerp(at(greenStep), at(greenStep + 4), tr);
            const vf c01 = lerp(at(blueStep), at(blueStep + 4), tr);
            const vf c11 = lerp(at(blueStep + greenStep), at(blueStep + greenStep + 4), tr);
            *channels[c] = plsh::fast::clamp01(lerp(lerp(c00, c10, tg), lerp(c01, c11, tg), tb));
        }
        if (!plsh::fast::any(outside)) return out;
    }
    alignas(32) float values[3][kLanes];
    plsh::fast::store(values[0], encoded.x);
    plsh::fast::store(values[1], encoded.y);
    plsh::fast::store(values[2], encoded.z);
    for (int k = 0; k < kLanes; ++k) {
        float rgb[3] = {values[0][k], values[1][k], values[2][k]};
        frame_.lookUpLut(frame_.context, rgb);
        values[0][k] = rgb[0];
        values[1][k] = rgb[1];
        values[2][k] = rgb[2];
    }
    return {plsh::fast::load(values[0]), plsh::fast::load(values[1]), plsh::fast::load(values[2])};
}

// A grade whose chain is neutral: the graded colour is the source's, so the LUT reads the
// encoded bytes as they are and the blend stays in encoded values, which the reference's
// decode, encode and decode again would only return to within rounding.
//
// The neutral chain returns every 8-bit colour within 0.01 of a code value but those on
// the edge of the RGB cube whose chroma reaches past the gamut mapping's approximate
// boundary, which it clips by up to three code values: a channel at 0 or 1, or one at 255
// and another below 239 (measured over all 2^24 colours; the others stay within 0.01).
// A block holding such a pixel takes the whole chain, whose vectorised form also strays
// most there.
void RowRenderer::renderLutRow(std::int32_t y) {
    const FastFrame& f = frame_;
    const std::int64_t rowStart = static_cast<std::int64_t>(y) * width_;
    const float py = static_cast<float>(y) + 0.5f;
    std::uint32_t rowDither[3];
    for (int k = 0; k < 3; ++k) rowDither[k] = plsh::fast::pcgHash(f.ditherStreams[k] + static_cast<std::uint32_t>(y));
    const vf amount = splat(f.lutAmount);
    for (std::int32_t x = 0; x < width_; x += kLanes) {
        const std::int32_t lanes = width_ - x < kLanes ? width_ - x : kLanes;
        const vi columns = plsh::fast::splatInt(x) + plsh::fast::laneIndex();
        std::uint8_t* out = f.output + 3 * (rowStart + x);
        const V3 encoded = readEncodedBlock(rowStart, x, lanes);
        const vf low = plsh::fast::min(plsh::fast::min(encoded.x, encoded.y), encoded.z);
        const vf high = plsh::fast::max(plsh::fast::max(encoded.x, encoded.y), encoded.z);
        const vm clipped = (low < 1.5f / 255.0f) | ((high > 254.5f / 255.0f) & (low < 238.5f / 255.0f));
        if (plsh::fast::any(clipped)) {
            const Block block = readBlock(rowStart, x, lanes);
            const vf px = plsh::fast::toFloat(columns) + 0.5f;
            const BlockEffects none{V3{splat(0), splat(0), splat(0)}, V3{splat(0), splat(0), splat(0)}, splat(0),
                                    V3{splat(0), splat(0), splat(0)}, splat(0), splat(0)};
            const V3 balanced = plsh::fast::stagesThreeFour(block.input, vignetteDistance(x, px, splat(py), splat(0.0f)), setup_);
            writeBlock(out, applyLut(plsh::fast::processFromStage4(block.input, balanced, block.mask, none, setup_)), rowDither,
                       columns, lanes);
            continue;
        }
        const V3 looked = lookUpLut(encoded);
        writeEncodedBlock(out, encoded + (looked - encoded) * amount, rowDither, columns, lanes);
    }
}

void RowRenderer::renderRow(std::int32_t y) {
    const FastFrame& f = frame_;
    const float py = static_cast<float>(y) + 0.5f;
    const vf pyLanes = splat(py);
    const std::int64_t rowStart = static_cast<std::int64_t>(y) * width_;
    if (fields_) blendFieldRows(py);
    if (f.grainOn) prepareGrainRows(py);
    const vf vignetteRow =
        setup_.vignette && setup_.vignetteUnrotated ? plsh::fast::vignetteRowTerm(pyLanes, setup_) : splat(0.0f);

    std::uint32_t rowDither[3];
    for (int k = 0; k < 3; ++k) rowDither[k] = plsh::fast::pcgHash(f.ditherStreams[k] + static_cast<std::uint32_t>(y));
    const bool makeupRow = f.makeupShape != nullptr && py >= f.makeupBox[1] && py <= f.makeupBox[3];
    const float* lumaRow = f.luma != nullptr ? f.luma + rowStart : nullptr;
    const float* lumaAbove = f.luma != nullptr ? f.luma + static_cast<std::int64_t>(clampIndex(y - 1, f.height)) * width_ : nullptr;
    const float* lumaBelow = f.luma != nullptr ? f.luma + static_cast<std::int64_t>(clampIndex(y + 1, f.height)) * width_ : nullptr;

    // An identity grade starts from the source bytes and only writes what the makeup changes.
    if (f.identity) {
        __builtin_memcpy(f.output + 3 * rowStart, f.source + 3 * rowStart, 3 * static_cast<std::size_t>(width_));
        if (!makeupRow) return;
    }

    for (std::int32_t x = 0; x < width_; x += kLanes) {
        const std::int32_t lanes = width_ - x < kLanes ? width_ - x : kLanes;
        if (f.identity && (static_cast<float>(x + lanes) < f.makeupBox[0] || static_cast<float>(x) > f.makeupBox[2])) {
            continue;  // no pixel centre of the block lies in the region
        }
        const vi columns = plsh::fast::splatInt(x) + plsh::fast::laneIndex();
        const vf px = plsh::fast::toFloat(columns) + 0.5f;  // exact; tail lanes are never stored
        const Block block = readBlock(rowStart, x, lanes);

        BlockEffects effects{V3{splat(0), splat(0), splat(0)}, V3{splat(0), splat(0), splat(0)}, splat(0),
                         V3{splat(0), splat(0), splat(0)}, splat(0), splat(0)};
        vf blurredLuma = splat(0.0f);
        if (fields_) {
            const vf tx = plsh::fast::load(fieldWeights_.get() + x);
            if (f.bloom != nullptr) effects.bloom = fieldValue3(kBloom, x, tx);
            if (f.halation != nullptr) effects.halation = fieldValue3(kHalation, x, tx);
            if (f.recovery != nullptr) effects.recovery = fieldValue3(kRecovery, x, tx);
            if (f.detailBlur != nullptr) blurredLuma = fieldValue(kDetail, x, tx);
        }
        if (lumaRow != nullptr) {
            alignas(32) float centre[kLanes], left[kLanes], right[kLanes], above[kLanes], below[kLanes];
            loadClamped(lumaRow, x, centre);
            loadClamped(lumaRow, x - 1, left);
            loadClamped(lumaRow, x + 1, right);
            loadClamped(lumaAbove, x, above);
            loadClamped(lumaBelow, x, below);
            const vf luma = plsh::fast::load(centre);
            const vf mean4 = (plsh::fast::load(left) + plsh::fast::load(right) + plsh::fast::load(above) +
                              plsh::fast::load(below)) /
                             4.0f;
            effects.detailFine = luma - mean4;
            effects.detailBand = (4.0f * mean4 + luma) / 5.0f - blurredLuma;
        }
        vf grain = splat(0.0f);
        if (f.grainOn) {
            // grainNoise of grain.cpp from the lattice rows around this image row.
            const vf sx = plsh::fast::load(grainWeights_.get() + x);
            const vf top = plsh::fast::lerp(grainColumns_.lookUp(latticeTop_, x), grainColumns_.lookUp(latticeTop_ + 1, x), sx);
            const vf bottom =
                plsh::fast::lerp(grainColumns_.lookUp(latticeBottom_, x), grainColumns_.lookUp(latticeBottom_ + 1, x), sx);
            grain = plsh::fast::lerp(top, bottom, grainSy_);
        }
        if (!f.grainLate) effects.grain = grain;

        const V3 balanced =
            plsh::fast::stagesThreeFour(block.input, vignetteDistance(x, px, pyLanes, vignetteRow), setup_);
        V3 graded = f.identity ? block.input
                               : plsh::fast::processFromStage4(block.input, balanced, block.mask, effects, setup_);

        if (makeupRow) graded = applyMakeup(graded, balanced, block.mask, px, x, y, lanes);
        // Under an identity grade, pixels the makeup leaves exactly as they were keep their bytes.
        const vm unchanged = f.identity ? (graded.x == block.input.x) & (graded.y == block.input.y) &
                                              (graded.z == block.input.z)
                                        : plsh::fast::splatInt(0);
        if (f.identity && plsh::fast::all(unchanged)) continue;
        if (f.lutActive) graded = applyLut(graded);
        if (f.grainLate && f.grainOn) {
            V3 lab = plsh::fast::oklabFromLinear(graded);
            const vf midTones = plsh::fast::max(4.0f * lab.x * (1.0f - lab.x), 0.0f);
            lab.x = plsh::fast::clamp01(lab.x + grain * f.grainAmount * midTones);
            graded = plsh::fast::linearFromOklab(lab);
        }
        if (f.identity) {
            writeChangedLanes(f.output + 3 * (rowStart + x), graded, unchanged, rowDither, columns, lanes);
        } else {
            writeBlock(f.output + 3 * (rowStart + x), graded, rowDither, columns, lanes);
        }
    }
}

}  // namespace

void renderRowsAvx2(const FastFrame& frame, std::int32_t firstRow, std::int32_t endRow, RowScratch& scratch) {
    if (frame.width <= 0 || firstRow >= endRow) return;
    restartRowScratch(scratch);
    RowRenderer renderer(frame, scratch);
    if (frame.lutOnly) {
        for (std::int32_t y = firstRow; y < endRow; ++y) renderer.renderLutRow(y);
        return;
    }
    for (std::int32_t y = firstRow; y < endRow; ++y) renderer.renderRow(y);
}

}  // namespace plab::pipeline::fast
