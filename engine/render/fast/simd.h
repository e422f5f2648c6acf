#pragma once
// The vector types of the fast pixel chain: 32 floats or 32-bit integers held in four
// AVX2 registers of eight lanes, with the operations the chain needs.
//
// Why four registers: grading a pixel is one chain of some two thousand dependent
// operations, far longer than the processor's out-of-order window, so eight pixels in one
// register leave the arithmetic units waiting on latencies. Every operation here is issued
// once per register on independent pixels, which lets the processor overlap four chains.
// Measured on the 640 x 480 benchmark frame: one register 17 ms of row work per frame,
// two 12 ms, three 11 ms, four 10 ms, and five to eight no better than four (the
// registers spill).
//
// Only the files of engine/render/fast, which are built with -mavx2 -mfma, may include
// this header, and everything in it has internal linkage: AVX2 instructions must never
// reach code that runs before the renderer has checked the processor for them.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "engine/render/fast is built with -mavx2 -mfma; baseline code must not include it"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace plsh::fast {
namespace {

// One AVX2 register of floats, signed or unsigned 32-bit integers.
using fr = float __attribute__((vector_size(32)));
using ir = std::int32_t __attribute__((vector_size(32)));
using ur = std::uint32_t __attribute__((vector_size(32)));

constexpr int kRegisterLanes = 8;
constexpr int kRegisters = 4;
constexpr int kLanes = kRegisterLanes * kRegisters;

template <typename R>
struct Pack {
    R r[kRegisters];
};

using vf = Pack<fr>;  // the working vectors: kLanes floats
using vi = Pack<ir>;  // kLanes signed integers
using vu = Pack<ur>;  // kLanes unsigned integers
using vm = vi;        // lane masks: all ones (true) or all zeros, as comparisons give them

// f applied to each register, and to the matching registers of further packs; written
// out per register at compile time so that the registers' operations interleave.
template <typename F, std::size_t... K, typename... Packs>
inline auto eachRegister(std::index_sequence<K...>, F f, const Packs&... packs) {
    const auto at = [&](std::size_t k) { return f(packs.r[k]...); };
    return Pack<decltype(at(0))>{{at(K)...}};
}
template <typename F, typename... Packs>
inline auto each(F f, const Packs&... packs) {
    return eachRegister(std::make_index_sequence<kRegisters>{}, f, packs...);
}

// f(k) for each register number k.
template <typename F, std::size_t... K>
inline auto perRegister(std::index_sequence<K...>, F f) -> Pack<decltype(f(0))> {
    return {{f(static_cast<int>(K))...}};
}
template <typename F>
inline auto perRegister(F f) {
    return perRegister(std::make_index_sequence<kRegisters>{}, f);
}

template <typename S>
concept Scalar = std::is_arithmetic_v<S>;

// The arithmetic, bitwise and comparison operators of GCC's vector extensions, register by
// register; a scalar operand counts for every lane. Comparisons give vm masks.
#define LUMETRA_PACK_OPERATOR(op)                                                                   \
    template <typename R>                                                                           \
    inline auto operator op(const Pack<R>& a, const Pack<R>& b) {                                   \
        return each([](R x, R y) { return x op y; }, a, b);                                         \
    }                                                                                               \
    template <typename R, Scalar S>                                                                 \
    inline auto operator op(const Pack<R>& a, S b) {                                                \
        return each([b](R x) { return x op b; }, a);                                                \
    }                                                                                               \
    template <typename R, Scalar S>                                                                 \
    inline auto operator op(S a, const Pack<R>& b) {                                                \
        return each([a](R x) { return a op x; }, b);                                                \
    }
LUMETRA_PACK_OPERATOR(+)
LUMETRA_PACK_OPERATOR(-)
LUMETRA_PACK_OPERATOR(*)
LUMETRA_PACK_OPERATOR(/)
LUMETRA_PACK_OPERATOR(&)
LUMETRA_PACK_OPERATOR(|)
LUMETRA_PACK_OPERATOR(^)
LUMETRA_PACK_OPERATOR(<<)
LUMETRA_PACK_OPERATOR(>>)
LUMETRA_PACK_OPERATOR(<)
LUMETRA_PACK_OPERATOR(>)
LUMETRA_PACK_OPERATOR(<=)
LUMETRA_PACK_OPERATOR(>=)
LUMETRA_PACK_OPERATOR(==)
LUMETRA_PACK_OPERATOR(!=)
#undef LUMETRA_PACK_OPERATOR

template <typename R>
inline Pack<R> operator-(const Pack<R>& a) {
    return each([](R x) { return -x; }, a);
}
template <typename R>
inline Pack<R> operator~(const Pack<R>& a) {
    return each([](R x) { return ~x; }, a);
}

// ---- building, loading and storing ---------------------------------------------------------

inline vf splat(float v) {
    return perRegister([v](int) { return _mm256_set1_ps(v); });
}
inline vi splatInt(std::int32_t v) {
    return perRegister([v](int) { return (ir)_mm256_set1_epi32(v); });
}

// 0, 1, 2, ...: the lane numbers, used for pixel columns.
inline vi laneIndex() {
    return perRegister([](int k) { return (ir)_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7) + kRegisterLanes * k; });
}

inline fr loadRegister(const float* p) { return _mm256_loadu_ps(p); }
inline vf load(const float* p) {
    return perRegister([p](int k) { return _mm256_loadu_ps(p + kRegisterLanes * k); });
}
inline void store(float* p, const vf& v) {
    for (int k = 0; k < kRegisters; ++k) _mm256_storeu_ps(p + kRegisterLanes * k, v.r[k]);
}
inline vi loadInt(const std::int32_t* p) {
    return perRegister(
        [p](int k) { return (ir)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kRegisterLanes * k)); });
}
inline void storeInt(std::int32_t* p, const vi& v) {
    for (int k = 0; k < kRegisters; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + kRegisterLanes * k), (__m256i)v.r[k]);
    }
}

// ---- reinterpreting and converting ------------------------------------------------------------

inline vi asInt(const vf& v) { return each([](fr x) { return (ir)x; }, v); }
inline vi asInt(const vu& v) { return each([](ur x) { return (ir)x; }, v); }
inline vu asUint(const vi& v) { return each([](ir x) { return (ur)x; }, v); }
inline vf asFloat(const vi& v) { return each([](ir x) { return (fr)x; }, v); }

inline vf toFloat(const vi& v) { return each([](ir x) { return __builtin_convertvector(x, fr); }, v); }
// Truncation towards zero; callers floor first where they need floor.
inline vi toInt(const vf& v) { return each([](fr x) { return __builtin_convertvector(x, ir); }, v); }

// ---- lane-wise functions ----------------------------------------------------------------------

// mask ? a : b, lane by lane.
inline vf select(const vm& mask, const vf& a, const vf& b) {
    return each([](ir m, fr x, fr y) { return _mm256_blendv_ps(y, x, (__m256)m); }, mask, a, b);
}
inline vi selectInt(const vm& mask, const vi& a, const vi& b) {
    return each([](ir m, ir x, ir y) { return m ? x : y; }, mask, a, b);
}

inline bool any(const vm& mask) {
    int bits = 0;
    for (const ir& r : mask.r) bits |= _mm256_movemask_ps((__m256)r);
    return bits != 0;
}
inline bool all(const vm& mask) {
    int bits = 0xFF;
    for (const ir& r : mask.r) bits &= _mm256_movemask_ps((__m256)r);
    return bits == 0xFF;
}

// The second operand wins when either is NaN, as with MINPS/MAXPS; callers put the value
// that may be NaN first so that a NaN becomes the bound.
inline vf min(const vf& a, const vf& b) { return each([](fr x, fr y) { return _mm256_min_ps(x, y); }, a, b); }
inline vf max(const vf& a, const vf& b) { return each([](fr x, fr y) { return _mm256_max_ps(x, y); }, a, b); }
inline vf min(const vf& a, float b) { return min(a, splat(b)); }
inline vf max(const vf& a, float b) { return max(a, splat(b)); }

// Clamp to 0..1 with NaN going to 0, like the reference clamp01.
inline vf clamp01(const vf& v) { return min(max(v, 0.0f), 1.0f); }
inline vf clamp(const vf& v, const vf& lo, const vf& hi) { return select(v < lo, lo, select(v > hi, hi, v)); }

inline vf abs(const vf& v) { return asFloat(asInt(v) & 0x7FFFFFFF); }
inline vf floor(const vf& v) { return each([](fr x) { return _mm256_floor_ps(x); }, v); }
inline vf roundToInteger(const vf& v) {
    return each([](fr x) { return _mm256_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }, v);
}
inline vf sqrt(const vf& v) { return each([](fr x) { return _mm256_sqrt_ps(x); }, v); }
inline vf fma(const vf& a, const vf& b, const vf& c) {
    return each([](fr x, fr y, fr z) { return _mm256_fmadd_ps(x, y, z); }, a, b, c);
}

constexpr std::int32_t kSignBit = static_cast<std::int32_t>(0x80000000u);

// Sign bit of s on the magnitude of v.
inline vf copySign(const vf& v, const vf& s) { return asFloat((asInt(v) & 0x7FFFFFFF) | (asInt(s) & kSignBit)); }

// Shader smoothstep u^2 (3 - 2u) on u clamped to 0..1, in the reference's operation order.
inline vf smoothstep(const vf& u) {
    const vf t = clamp01(u);
    return t * t * (3.0f - 2.0f * t);
}

inline vf lerp(const vf& a, const vf& b, const vf& t) { return a + (b - a) * t; }

// table[index] for each lane, index 0..7, from an eight-entry table in one register.
inline vf permute(fr table, const vi& index) {
    return each([table](ir i) { return _mm256_permutevar8x32_ps(table, (__m256i)i); }, index);
}

// base[index] for each lane.
inline vf gather(const float* base, const vi& index) {
    return each([base](ir i) { return _mm256_i32gather_ps(base, (__m256i)i, 4); }, index);
}

// kLanes colours, one channel per vector.
struct V3 {
    vf x, y, z;
};

inline V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(const V3& a, const vf& s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(const vf& s, const V3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline V3 max(const V3& v, float lo) { return {max(v.x, lo), max(v.y, lo), max(v.z, lo)}; }
inline V3 select(const vm& mask, const V3& a, const V3& b) {
    return {select(mask, a.x, b.x), select(mask, a.y, b.y), select(mask, a.z, b.z)};
}
inline V3 lerp(const V3& a, const V3& b, const vf& t) { return a + (b - a) * t; }

inline vf maxComponent(const V3& v) {
    const vf m = select(v.x > v.y, v.x, v.y);
    return select(m > v.z, m, v.z);
}

inline vf luminance(const V3& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

}  // namespace
}  // namespace plsh::fast
