#include "engine/render/exact_avx2/glow_rows_avx2.h"

#include <immintrin.h>

#include <cstdint>

namespace plab::pipeline::exact {

namespace {

// clamp01 as the scalar code has it: v > 0 ? min(v, 1) : 0, so NaN gives 0. max_ps and
// min_ps return their second operand when the comparison fails, NaN included.
__m256 clamp01(__m256 v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)); }

// t·t·(3 - 2·t) on t = clamp01(u), evaluated in that order.
__m256 smoothstep(__m256 u) {
    const __m256 t = clamp01(u);
    const __m256 ramp = _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), t));
    return _mm256_mul_ps(_mm256_mul_ps(t, t), ramp);
}

// The decoded colour of eight pixels, planar.
struct Decoded {
    __m256 red, green, blue;
};

// Eight pixels from 24 bytes: each channel's bytes picked out of the first 16 and the last
// 8 by shuffles (an index with the high bit set gives 0), then looked up.
Decoded decodeEight(const std::uint8_t* bytes, const float* table) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 16));
    const auto lookUp = [&](__m128i fromFirst, __m128i fromRest) {
        const __m128i picked = _mm_or_si128(_mm_shuffle_epi8(first, fromFirst), _mm_shuffle_epi8(rest, fromRest));
        return _mm256_i32gather_ps(table, _mm256_cvtepu8_epi32(picked), 4);
    };
    constexpr char no = -1;
    return {lookUp(_mm_setr_epi8(0, 3, 6, 9, 12, 15, no, no, no, no, no, no, no, no, no, no),
                   _mm_setr_epi8(no, no, no, no, no, no, 2, 5, no, no, no, no, no, no, no, no)),
            lookUp(_mm_setr_epi8(1, 4, 7, 10, 13, no, no, no, no, no, no, no, no, no, no, no),
                   _mm_setr_epi8(no, no, no, no, no, 0, 3, 6, no, no, no, no, no, no, no, no)),
            lookUp(_mm_setr_epi8(2, 5, 8, 11, 14, no, no, no, no, no, no, no, no, no, no, no),
                   _mm_setr_epi8(no, no, no, no, no, 1, 4, 7, no, no, no, no, no, no, no, no))};
}

// The largest of 24 bytes.
int largestByte(const std::uint8_t* bytes) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 16));
    __m128i m = _mm_max_epu8(first, rest);
    m = _mm_max_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 1));
    return _mm_cvtsi128_si32(m) & 0xFF;
}

// S·c of each pixel into row.weighted, and which groups of eight may have a non-zero one.
void weighPixels(const GlowRow& row) {
    float* red = row.weighted[0];
    float* green = row.weighted[1];
    float* blue = row.weighted[2];
    const __m256 boundR = _mm256_set1_ps(row.boundWeights[0]);
    const __m256 boundG = _mm256_set1_ps(row.boundWeights[1]);
    const __m256 boundB = _mm256_set1_ps(row.boundWeights[2]);
    const __m256 boundLimit = _mm256_set1_ps(row.boundLimit);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 rowTerm = _mm256_set1_ps(row.rowTerm);
    const __m256 cornerSize = _mm256_set1_ps(row.cornerSize);
    const __m256 start = _mm256_set1_ps(row.vignetteStart);
    const __m256 span = _mm256_set1_ps(1.0f - row.vignetteStart);
    const __m256 amount = _mm256_set1_ps(row.vignetteAmount);
    const __m256 exposure = _mm256_set1_ps(row.exposureGain);
    const __m256 constantGain = _mm256_set1_ps(row.constantGain);
    __m256 w[3][3];
    for (int column = 0; column < 3; ++column) {
        for (int channel = 0; channel < 3; ++channel) w[column][channel] = _mm256_set1_ps(row.whiteBalance[column][channel]);
    }
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 lumaR = _mm256_set1_ps(0.2126f);
    const __m256 lumaG = _mm256_set1_ps(0.7152f);
    const __m256 lumaB = _mm256_set1_ps(0.0722f);

    for (std::int32_t x = 0; x < row.width; x += 8) {
        // The last group may hold fewer than eight pixels; its missing ones read as black.
        std::uint8_t tail[24] = {};
        const std::uint8_t* bytes = row.bytes + 3 * x;
        if (row.width - x < 8) {
            for (std::int32_t i = 0; i < 3 * (row.width - x); ++i) tail[i] = bytes[i];
            bytes = tail;
        }
        if (row.coldByte >= 0 && largestByte(bytes) <= row.coldByte) {
            row.hotGroups[x / 8] = 0;
            _mm256_storeu_ps(red + x, zero);
            _mm256_storeu_ps(green + x, zero);
            _mm256_storeu_ps(blue + x, zero);
            continue;
        }
        const Decoded rgb = decodeEight(bytes, row.decodeTable);
        // The scalar rows' bound, term for term.
        const __m256 bound = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(boundR, rgb.red), _mm256_mul_ps(boundG, rgb.green)),
                                           _mm256_mul_ps(boundB, rgb.blue));
        const bool hot = !row.boundUsable || _mm256_movemask_ps(_mm256_cmp_ps(bound, boundLimit, _CMP_GE_OQ)) != 0;
        // Groups that only the bound finds dark are worked out all the same (they give
        // exactly 0): a branch on them costs more in mispredictions than it saves. Their
        // flag spares the sums.
        row.hotGroups[x / 8] = hot ? 1 : 0;
        __m256 gain = constantGain;
        if (row.columnTerms != nullptr) {
            const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(row.columnTerms + x), rowTerm);
            const __m256 distance = _mm256_div_ps(_mm256_sqrt_ps(sum), cornerSize);
            const __m256 t = clamp01(_mm256_div_ps(_mm256_sub_ps(distance, start), span));
            gain = _mm256_mul_ps(_mm256_add_ps(one, _mm256_mul_ps(amount, smoothstep(t))), exposure);
        }
        const __m256 v[3] = {_mm256_mul_ps(rgb.red, gain), _mm256_mul_ps(rgb.green, gain), _mm256_mul_ps(rgb.blue, gain)};
        __m256 c[3];
        for (int channel = 0; channel < 3; ++channel) {
            const __m256 first = _mm256_add_ps(_mm256_mul_ps(w[0][channel], v[0]), _mm256_mul_ps(w[1][channel], v[1]));
            c[channel] = _mm256_max_ps(_mm256_add_ps(first, _mm256_mul_ps(w[2][channel], v[2])), zero);
        }
        const __m256 luminance =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lumaR, c[0]), _mm256_mul_ps(lumaG, c[1])), _mm256_mul_ps(lumaB, c[2]));
        const __m256 weight = smoothstep(_mm256_mul_ps(_mm256_sub_ps(luminance, half), two));
        _mm256_storeu_ps(red + x, _mm256_mul_ps(weight, c[0]));
        _mm256_storeu_ps(green + x, _mm256_mul_ps(weight, c[1]));
        _mm256_storeu_ps(blue + x, _mm256_mul_ps(weight, c[2]));
    }
}

// Sums of four consecutive values in order, for 32 values: eight cells at once. A 4x8
// transpose gives one register per position inside the cells, with the cells in the lane
// order 0, 2, 4, 6, 1, 3, 5, 7, which the final permutation undoes.
void addCells(const float* values, float* sums) {
    const __m256 v0 = _mm256_loadu_ps(values);
    const __m256 v1 = _mm256_loadu_ps(values + 8);
    const __m256 v2 = _mm256_loadu_ps(values + 16);
    const __m256 v3 = _mm256_loadu_ps(values + 24);
    const __m256 t0 = _mm256_unpacklo_ps(v0, v1);
    const __m256 t1 = _mm256_unpackhi_ps(v0, v1);
    const __m256 t2 = _mm256_unpacklo_ps(v2, v3);
    const __m256 t3 = _mm256_unpackhi_ps(v2, v3);
    const __m256i natural = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256 at[4] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                          _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
    __m256 sum = _mm256_loadu_ps(sums);
    for (const __m256 value : at) sum = _mm256_add_ps(sum, _mm256_permutevar8x32_ps(value, natural));
    _mm256_storeu_ps(sums, sum);
}

}  // namespace

void addGlowRowAvx2(const GlowRow& row, float* red, float* green, float* blue) {
    weighPixels(row);
    // Past the row's end the last pixel repeats, as the cells read it.
    const std::int32_t padded = (row.width + 31) / 32 * 32;
    for (float* plane : row.weighted) {
        for (std::int32_t x = row.width; x < padded; ++x) plane[x] = plane[row.width - 1];
    }
    float* sums[3] = {red, green, blue};
    for (std::int32_t x = 0; x < padded; x += 32) {
        const std::uint8_t* hot = row.hotGroups + x / 8;
        // A dark pixel adds exactly +0: skipping it changes no sum.
        if ((hot[0] | hot[1] | hot[2] | hot[3]) == 0) continue;
        for (int c = 0; c < 3; ++c) addCells(row.weighted[c] + x, sums[c] + x / 4);
    }
}

}  // namespace plab::pipeline::exact
