// The reference arithmetic: plain loops in the order the definitions read. Every faster set is
// tested against it.

#include "components/netrun/kernels.h"

namespace lumetra::netrun {

namespace {

// The loops below work one float at a time, yet the packed weights come in panels, so this width
// is needed to find a weight.
constexpr int kPanel = 16;

void gemm(const GemmArgs& g) {
    for (int m = 0; m < g.rows; ++m) {
        const float* a = g.a + static_cast<std::ptrdiff_t>(m) * g.aStride;
        const float* residual = g.epilogue.residual != nullptr
                                    ? g.epilogue.residual + static_cast<std::ptrdiff_t>(m) * g.epilogue.residualStride
                                    : nullptr;
        float* out = g.out + static_cast<std::ptrdiff_t>(m) * g.outStride;
        for (int n = 0; n < g.columns; ++n) {
            // Column n lies in panel n / 16 at lane n % 16, and its next weight is 16 floats on.
            // For n = 18 and depth 4 the first weight is at 1 * 4 * 16 + 2 = 66.
            const float* b = g.packed + static_cast<std::ptrdiff_t>(n / kPanel) * g.depth * kPanel + n % kPanel;
            float sum = 0;
            for (int k = 0; k < g.depth; ++k) sum += a[k] * b[static_cast<std::ptrdiff_t>(k) * kPanel];
            // Bias, residual and activation come after the full sum, one value at a time.
            out[n] = finish(sum, n, residual, g.epilogue);
        }
    }
}

void depthwise(const DepthwiseArgs& d) {
    for (int oy = 0; oy < d.outHeight; ++oy) {
        for (int ox = 0; ox < d.outWidth; ++ox) {
            const std::ptrdiff_t pixel = static_cast<std::ptrdiff_t>(oy) * d.outWidth + ox;
            float* out = d.out + pixel * d.channels;
            const float* residual =
                d.epilogue.residual != nullptr ? d.epilogue.residual + pixel * d.epilogue.residualStride : nullptr;
            for (int c = 0; c < d.channels; ++c) {
                float sum = 0;
                for (int ky = 0; ky < d.kernelH; ++ky) {
                    const int iy = oy * d.strideH - d.padTop + ky;
                    // Taps outside the picture are skipped, which gives the same sum as zero
                    // padding.
                    if (iy < 0 || iy >= d.height) continue;
                    for (int kx = 0; kx < d.kernelW; ++kx) {
                        const int ix = ox * d.strideW - d.padLeft + kx;
                        if (ix < 0 || ix >= d.width) continue;
                        sum += d.in[(static_cast<std::ptrdiff_t>(iy) * d.width + ix) * d.channels + c] *
                               d.weights[(static_cast<std::ptrdiff_t>(ky) * d.kernelW + kx) * d.channels + c];
                    }
                }
                out[c] = finish(sum, c, residual, d.epilogue);
            }
        }
    }
}

}  // namespace

const KernelSet& scalarKernels() {
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    static const KernelSet set{"scalar", kPanel, gemm, depthwise};
    return set;
}

// The AVX2 set lives in its own file, compiled for AVX2.
extern const KernelSet kAvx2Kernels;

const KernelSet* avx2Kernels() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The processor is asked once; later calls reuse the answer. Both features are required, as
    // the kernels use FMA instructions beside AVX2.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return available ? &kAvx2Kernels : nullptr;
#else
    return nullptr;
#endif
}

const KernelSet& bestKernels() {
    // A null pointer means the set cannot run here, and the scalar one takes its place.
    if (const KernelSet* avx2 = avx2Kernels()) return *avx2;
    return scalarKernels();
}

}  // namespace lumetra::netrun
