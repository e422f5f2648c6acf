// The AVX2 + FMA set: the matrix product as 6 x 16 register tiles over packed weight panels,
// the depthwise convolution eight channels at a time, the epilogue in vector registers.
// This file alone is compiled for AVX2; it is entered only after the processor was checked
// (kernels_scalar.cpp).

#include <immintrin.h>

#include <algorithm>

#include "components/netrun/kernels.h"

namespace lumetra::netrun {

namespace {

// Two vectors of eight floats. The set publishes this width as its panel width and the weights are
// packed to it, so it must stay equal to the step the tile takes through a panel.
constexpr int kPanel = 16;
// Six rows need twelve accumulators; with two weight vectors and one broadcast value that makes 15
// of the 16 vector registers of x86-64. A seventh row would push some of them onto the stack.
constexpr int kRows = 6;

// Lanes 0..n-1 on, for masked loads and stores of a vector's first n floats.
__m256i laneMask(int n) {
    // A window slid over eight set and eight clear lanes. For n = 3 the load starts at index 5 and
    // picks up three -1 and five 0.
    static const std::int32_t kOnes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    // The clamp lets callers pass whatever count is left: more than eight gives a full mask, zero
    // or less an empty one.
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kOnes + 8 - std::clamp(n, 0, 8)));
}

// The epilogue of eight columns [n, n + 8) whose first `valid` are the output's and whose
// first `residualValid` have a residual value.
inline __attribute__((always_inline)) __m256 finishVector(__m256 v, const Epilogue& e, int n,
                                                         const float* residualRow, int residualValid) {
    // Eight biases are loaded whatever the number of valid columns, so the bias array has to reach
    // a whole panel. The same goes for the slopes below.
    v = _mm256_add_ps(v, _mm256_loadu_ps(e.bias + n));
    if (residualRow != nullptr && residualValid > 0) {
        // The residual may have fewer channels than the output. With 20 residual channels and n =
        // 16 only four lanes are loaded and the other four add zero; nothing past the residual's
        // last channel is read.
        const __m256 r = residualValid >= 8 ? _mm256_loadu_ps(residualRow + n)
                                            : _mm256_maskload_ps(residualRow + n, laneMask(residualValid));
        v = _mm256_add_ps(v, r);
    }
    // The order is fixed: bias, residual, activation. Folding an ADD and its RELU into the product
    // relies on it.
    switch (e.activation) {
        case ActivationKind::none: break;
        // When a lane is NaN, _mm256_max_ps returns its second operand, so with zero in that place
        // a NaN becomes 0. Swapping the operands would let it through.
        case ActivationKind::relu: v = _mm256_max_ps(v, _mm256_setzero_ps()); break;
        case ActivationKind::relu6:
            v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(6.0f));
            break;
        case ActivationKind::prelu: {
            // Both outcomes are computed and the comparison picks per lane. It is an ordered one:
            // a NaN compares false and is kept.
            const __m256 negative = _mm256_mul_ps(v, _mm256_loadu_ps(e.slopes + n));
            v = _mm256_blendv_ps(v, negative, _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LT_OQ));
            break;
        }
    }
    return v;
}

inline __attribute__((always_inline)) void store(float* out, __m256 v, int valid) {
    // A count of zero or less writes nothing, which is how the upper half of a narrow last panel
    // drops out.
    if (valid >= 8) {
        _mm256_storeu_ps(out, v);
    } else if (valid > 0) {
        // The masked store leaves the remaining lanes in memory alone. With tightly packed rows
        // they are the next pixel's first channels, or lie beyond the buffer.
        _mm256_maskstore_ps(out, laneMask(valid), v);
    }
}

// The epilogue and the stores of one row of a tile.
inline __attribute__((always_inline)) void finishRow(const GemmArgs& g, int m, int n0, __m256 low, __m256 high) {
    const Epilogue& e = g.epilogue;
    // Columns left from this panel on. With 20 columns the second panel has n0 = 16 and valid = 4:
    // the low vector stores four floats, the high one gets -4 and stores none.
    const int valid = g.columns - n0;
    // Can be negative once the panel lies past the residual's last channel; finishVector then adds
    // nothing.
    const int residualValid = e.residual != nullptr ? e.residualChannels - n0 : 0;
    float* out = g.out + static_cast<std::ptrdiff_t>(m) * g.outStride + n0;
    const float* residual = e.residual != nullptr ? e.residual + static_cast<std::ptrdiff_t>(m) * e.residualStride : nullptr;
    store(out, finishVector(low, e, n0, residual, residualValid), valid);
    store(out + 8, finishVector(high, e, n0 + 8, residual, residualValid - 8), valid - 8);
}

// Rows x 16 outputs. The accumulators are named variables rather than an array: with an array
// the compiler kept writing them to the stack on every step of the loop.
template <int Rows>
void tile(const GemmArgs& g, int m0, int panel) {
    static_assert(Rows >= 1 && Rows <= kRows);
    const int n0 = panel * kPanel;
    const int depth = g.depth;
    // A panel holds depth groups of 16 weights, one weight per output column in each group, so
    // panel p begins p * depth * 16 floats in.
    const float* b = g.packed + static_cast<std::ptrdiff_t>(panel) * depth * kPanel;
    // For a tile of fewer than six rows the surplus pointers repeat the last real row, so no
    // address beyond the matrix is formed. The loop does not read through them.
    const auto row = [&](int r) { return g.a + static_cast<std::ptrdiff_t>(m0 + std::min(r, Rows - 1)) * g.aStride; };
    const float* a0 = row(0);
    const float* a1 = row(1);
    const float* a2 = row(2);
    const float* a3 = row(3);
    const float* a4 = row(4);
    const float* a5 = row(5);
    // l and h are the low and high eight columns of each row, all started from the same zero
    // vector.
    __m256 l0 = _mm256_setzero_ps(), h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0;
    __m256 l3 = l0, h3 = l0, l4 = l0, h4 = l0, l5 = l0, h5 = l0;
    for (int k = 0; k < depth; ++k) {
        // One group of 16 weights is loaded once per step and shared by all the tile's rows; each
        // row multiplies it by its own broadcast input value.
        const __m256 b0 = _mm256_loadu_ps(b);
        const __m256 b1 = _mm256_loadu_ps(b + 8);
        b += kPanel;
        __m256 x = _mm256_broadcast_ss(a0 + k);
        l0 = _mm256_fmadd_ps(x, b0, l0);
        h0 = _mm256_fmadd_ps(x, b1, h0);
        // Decided at compile time, so a smaller tile carries neither the work nor a branch inside
        // the loop.
        if constexpr (Rows > 1) {
            x = _mm256_broadcast_ss(a1 + k);
            l1 = _mm256_fmadd_ps(x, b0, l1);
            h1 = _mm256_fmadd_ps(x, b1, h1);
        }
        if constexpr (Rows > 2) {
            x = _mm256_broadcast_ss(a2 + k);
            l2 = _mm256_fmadd_ps(x, b0, l2);
            h2 = _mm256_fmadd_ps(x, b1, h2);
        }
        if constexpr (Rows > 3) {
            x = _mm256_broadcast_ss(a3 + k);
            l3 = _mm256_fmadd_ps(x, b0, l3);
            h3 = _mm256_fmadd_ps(x, b1, h3);
        }
        if constexpr (Rows > 4) {
            x = _mm256_broadcast_ss(a4 + k);
            l4 = _mm256_fmadd_ps(x, b0, l4);
            h4 = _mm256_fmadd_ps(x, b1, h4);
        }
        if constexpr (Rows > 5) {
            x = _mm256_broadcast_ss(a5 + k);
            l5 = _mm256_fmadd_ps(x, b0, l5);
            h5 = _mm256_fmadd_ps(x, b1, h5);
        }
    }
    // The epilogue runs once, on complete sums. Applied inside the depth loop it would add the
    // bias repeatedly and clip partial results.
    finishRow(g, m0, n0, l0, h0);
    if constexpr (Rows > 1) finishRow(g, m0 + 1, n0, l1, h1);
    if constexpr (Rows > 2) finishRow(g, m0 + 2, n0, l2, h2);
    if constexpr (Rows > 3) finishRow(g, m0 + 3, n0, l3, h3);
    if constexpr (Rows > 4) finishRow(g, m0 + 4, n0, l4, h4);
    if constexpr (Rows > 5) finishRow(g, m0 + 5, n0, l5, h5);
}

void gemm(const GemmArgs& g) {
    // Rounded up: 20 columns give (20 + 15) / 16 = 2 panels, the second with zero-filled weights
    // that finishRow does not store.
    const int panels = (g.columns + kPanel - 1) / kPanel;
    int m = 0;
    // Six rows pass over all panels before the next six, so the same input rows are used again
    // while the panels change.
    for (; m + kRows <= g.rows; m += kRows) {
        for (int p = 0; p < panels; ++p) tile<kRows>(g, m, p);
    }
    const int left = g.rows - m;
    // One to five rows remain, or none, in which case the loop does not start. With 50 rows, eight
    // full tiles cover 48 and tile<2> does the rest.
    for (int p = 0; p < panels && left > 0; ++p) {
        switch (left) {
            case 1: tile<1>(g, m, p); break;
            case 2: tile<2>(g, m, p); break;
            case 3: tile<3>(g, m, p); break;
            case 4: tile<4>(g, m, p); break;
            default: tile<5>(g, m, p); break;
        }
    }
}

// One output pixel of any kernel size, bounds checked: the picture's edges.
inline void depthwisePixel(const DepthwiseArgs& d, int oy, int ox) {
    const Epilogue& e = d.epilogue;
    // The input position under the kernel's first tap; negative where the padding reaches over the
    // top or left edge.
    const int y0 = oy * d.strideH - d.padTop;
    const int x0 = ox * d.strideW - d.padLeft;
    // The kernel is cut to the rows inside the picture, which equals padding with zeros. With y0 =
    // -1, a kernel of 3 and a height of 10, ky runs from 1 to 2 and still selects the weights of
    // its own row.
    const int kyFirst = std::max(0, -y0), kyEnd = std::min(d.kernelH, d.height - y0);
    const int kxFirst = std::max(0, -x0), kxEnd = std::min(d.kernelW, d.width - x0);
    const std::ptrdiff_t pixel = static_cast<std::ptrdiff_t>(oy) * d.outWidth + ox;
    float* out = d.out + pixel * d.channels;
    const float* residual = e.residual != nullptr ? e.residual + pixel * e.residualStride : nullptr;
    int c = 0;
    // Two groups of eight channels at once where there are, so that their sums interleave.
    for (; c + 16 <= d.channels; c += 16) {
        __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps();
        for (int ky = kyFirst; ky < kyEnd; ++ky) {
            // x0 may be negative here; adding kx, which starts at kxFirst, brings the address back
            // into the row before anything is read.
            const float* row = d.in + (static_cast<std::ptrdiff_t>(y0 + ky) * d.width + x0) * d.channels + c;
            const float* w = d.weights + static_cast<std::ptrdiff_t>(ky) * d.kernelW * d.channels + c;
            for (int kx = kxFirst; kx < kxEnd; ++kx) {
                const float* in = row + static_cast<std::ptrdiff_t>(kx) * d.channels;
                const float* weight = w + static_cast<std::ptrdiff_t>(kx) * d.channels;
                low = _mm256_fmadd_ps(_mm256_loadu_ps(in), _mm256_loadu_ps(weight), low);
                high = _mm256_fmadd_ps(_mm256_loadu_ps(in + 8), _mm256_loadu_ps(weight + 8), high);
            }
        }
        store(out + c, finishVector(low, e, c, residual, e.residualChannels - c), 8);
        store(out + c + 8, finishVector(high, e, c + 8, residual, e.residualChannels - c - 8), 8);
    }
    // Takes what the pairs left, a full eight or fewer. With 20 channels c is 16 and four lanes
    // are on.
    for (; c < d.channels; c += 8) {
        const int valid = d.channels - c;
        const __m256i mask = laneMask(valid);
        __m256 sum = _mm256_setzero_ps();
        for (int ky = kyFirst; ky < kyEnd; ++ky) {
            const float* row = d.in + (static_cast<std::ptrdiff_t>(y0 + ky) * d.width + x0) * d.channels + c;
            const float* w = d.weights + static_cast<std::ptrdiff_t>(ky) * d.kernelW * d.channels + c;
            for (int kx = kxFirst; kx < kxEnd; ++kx) {
                const float* in = row + static_cast<std::ptrdiff_t>(kx) * d.channels;
                const float* weight = w + static_cast<std::ptrdiff_t>(kx) * d.channels;
                // Both loads are masked because the weights carry no padding: a full load at the
                // last tap would run past their end.
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(in, mask), _mm256_maskload_ps(weight, mask), sum);
            }
        }
        store(out + c, finishVector(sum, e, c, residual, e.residualChannels - c), valid);
    }
}

// The inside of a 3 x 3 depthwise convolution, where every tap lies in the picture: eight
// channels at a time, their nine weights held in registers along the row.
void depthwise3x3Row(const DepthwiseArgs& d, int oy, int oxFirst, int oxEnd) {
    const Epilogue& e = d.epilogue;
    const int y0 = oy * d.strideH - d.padTop;
    const std::ptrdiff_t rowStride = static_cast<std::ptrdiff_t>(d.width) * d.channels;
    // Input floats between neighbouring output pixels, so top moves by addition instead of being
    // recomputed.
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(d.strideW) * d.channels;
    for (int c = 0; c < d.channels; c += 8) {
        const int valid = d.channels - c;
        const __m256i mask = laneMask(valid);
        __m256 w[9];
        // t counts the taps row by row: 0 to 2 are the top row, 3 to 5 the middle, 6 to 8 the
        // bottom. Lanes past the last channel load as zero.
        for (int t = 0; t < 9; ++t) w[t] = _mm256_maskload_ps(d.weights + static_cast<std::ptrdiff_t>(t) * d.channels + c, mask);
        const float* top = d.in + static_cast<std::ptrdiff_t>(y0) * rowStride +
                           static_cast<std::ptrdiff_t>(oxFirst * d.strideW - d.padLeft) * d.channels + c;
        // There is no bounds check from here on. The caller must pass a row with y0 >= 0 and y0 +
        // 3 <= height, and columns whose taps stay inside; an empty range does nothing.
        for (int ox = oxFirst; ox < oxEnd; ++ox, top += step) {
            const float* mid = top + rowStride;
            const float* bottom = mid + rowStride;
            __m256 sum;
            // Full groups use plain loads; only a last group of fewer than eight channels pays for
            // masked ones.
            if (valid >= 8) {
                sum = _mm256_mul_ps(_mm256_loadu_ps(top), w[0]);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(top + d.channels), w[1], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(top + 2 * d.channels), w[2], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(mid), w[3], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(mid + d.channels), w[4], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(mid + 2 * d.channels), w[5], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(bottom), w[6], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(bottom + d.channels), w[7], sum);
                sum = _mm256_fmadd_ps(_mm256_loadu_ps(bottom + 2 * d.channels), w[8], sum);
            } else {
                sum = _mm256_mul_ps(_mm256_maskload_ps(top, mask), w[0]);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(top + d.channels, mask), w[1], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(top + 2 * d.channels, mask), w[2], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(mid, mask), w[3], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(mid + d.channels, mask), w[4], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(mid + 2 * d.channels, mask), w[5], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(bottom, mask), w[6], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(bottom + d.channels, mask), w[7], sum);
                sum = _mm256_fmadd_ps(_mm256_maskload_ps(bottom + 2 * d.channels, mask), w[8], sum);
            }
            const std::ptrdiff_t pixel = static_cast<std::ptrdiff_t>(oy) * d.outWidth + ox;
            const float* residual = e.residual != nullptr ? e.residual + pixel * e.residualStride : nullptr;
            store(d.out + pixel * d.channels + c, finishVector(sum, e, c, residual, e.residualChannels - c), valid);
        }
    }
}

void depthwise(const DepthwiseArgs& d) {
    const bool threeByThree = d.kernelH == 3 && d.kernelW == 3;
    // Output columns whose three taps all lie inside the picture.
    int insideFirst = d.outWidth, insideEnd = d.outWidth;
    if (threeByThree) {
        // The padding divided by the stride, rounded up. With padLeft 1 and strideW 2 this is 1:
        // column 0 starts at input -1, column 1 at input 1.
        insideFirst = std::min(d.outWidth, (d.padLeft + d.strideW - 1) / d.strideW);
        insideEnd = std::max(insideFirst, std::min(d.outWidth, (d.width - 3 + d.padLeft) / d.strideW + 1));
    }
    for (int oy = 0; oy < d.outHeight; ++oy) {
        const int y0 = oy * d.strideH - d.padTop;
        // Rows that reach over the top or bottom edge, and every row of another kernel size, go
        // pixel by pixel through the checked path.
        if (!threeByThree || y0 < 0 || y0 + 3 > d.height) {
            for (int ox = 0; ox < d.outWidth; ++ox) depthwisePixel(d, oy, ox);
            continue;
        }
        for (int ox = 0; ox < insideFirst; ++ox) depthwisePixel(d, oy, ox);
        depthwise3x3Row(d, oy, insideFirst, insideEnd);
        for (int ox = insideEnd; ox < d.outWidth; ++ox) depthwisePixel(d, oy, ox);
    }
}

}  // namespace

// Constant-initialised: nothing of this file runs before the processor was checked.
extern const KernelSet kAvx2Kernels{"avx2", kPanel, gemm, depthwise};

}  // namespace lumetra::netrun
