#pragma once
// Oklab conversions and the sRGB gamut boundary in Oklab on vectors, following the
// reference definitions in color_math.h and pixel_stages.cpp operation for operation.
// AVX2 translation units only (see simd.h).

#include "engine/render/fast/simd_math.h"

namespace plsh::fast {
namespace {

// Stands for "this RGB channel never reaches its limit along the line".
constexpr float kNoSolution = 1e30f;

inline V3 oklabFromLinear(const V3& c) {
    const vf l = 0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z;
    const vf m = 0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z;
    const vf s = 0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z;
    const vf l_ = cbrt(l);
    const vf m_ = cbrt(m);
    const vf s_ = cbrt(s);
    return {0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
            1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
            0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_};
}

inline V3 linearFromOklab(const V3& lab) {
    const vf l_ = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
    const vf m_ = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
    const vf s_ = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
    const vf l = l_ * l_ * l_;
    const vf m = m_ * m_ * m_;
    const vf s = s_ * s_ * s_;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

inline vf chroma(const vf& a, const vf& b) { return sqrt(a * a + b * b); }

// The unit hue direction of (a, b); (1, 0) for zero chroma, where the reference's
// atan2(0, 0) gives hue 0. Equal to the cosine and sine of the reference's hue angle
// within its own degree round trip (about 4e-7).
struct Direction {
    vf cos, sin;
};

inline Direction hueDirection(const vf& a, const vf& b, const vf& chromaValue) {
    const vm coloured = chromaValue > 0.0f;
    const vf inverse = 1.0f / chromaValue;
    return {select(coloured, a * inverse, splat(1.0f)), select(coloured, b * inverse, splat(0.0f))};
}

// ---- Ottosson's gamut boundary ---------------------------------------------------------

struct LmsSlopes {
    vf l, m, s;
};

inline LmsSlopes lmsSlopes(const vf& a, const vf& b) {
    return {0.3963377774f * a + 0.2158037573f * b, -0.1055613458f * a - 0.0638541728f * b,
            -0.0894841775f * a - 1.2914855480f * b};
}

// Largest S = C/L inside sRGB along the hue direction (a, b): per-lane choice of the
// region polynomial, then one Halley step.
inline vf oklabMaxSaturation(const vf& a, const vf& b) {
    const vm red = -1.88170328f * a - 0.80936493f * b > 1.0f;
    const vm green = ~red & (1.81444104f * a - 1.19445276f * b > 1.0f);
    const auto pick = [&](float r, float g, float bl) { return select(red, splat(r), select(green, splat(g), splat(bl))); };
    const vf k0 = pick(1.19086277f, 0.73956515f, 1.35733652f);
    const vf k1 = pick(1.76576728f, -0.45954404f, -0.00915799f);
    const vf k2 = pick(0.59662641f, 0.08285427f, -1.15130210f);
    const vf k3 = pick(0.75515197f, 0.12541070f, -0.50559606f);
    const vf k4 = pick(0.56771245f, 0.14503204f, 0.00692167f);
    const vf wl = pick(4.0767416621f, -1.2684380046f, -0.0041960863f);
    const vf wm = pick(-3.3077115913f, 2.6097574011f, -0.7034186147f);
    const vf ws = pick(0.2309699292f, -0.3413193965f, 1.7076147010f);
    vf S = k0 + k1 * a + k2 * b + k3 * a * a + k4 * a * b;

    const LmsSlopes k = lmsSlopes(a, b);
    const vf l_ = 1.0f + S * k.l;
    const vf m_ = 1.0f + S * k.m;
    const vf s_ = 1.0f + S * k.s;
    const vf l = l_ * l_ * l_;
    const vf m = m_ * m_ * m_;
    const vf s = s_ * s_ * s_;
    const vf lDS = 3.0f * k.l * l_ * l_;
    const vf mDS = 3.0f * k.m * m_ * m_;
    const vf sDS = 3.0f * k.s * s_ * s_;
    const vf lDS2 = 6.0f * k.l * k.l * l_;
    const vf mDS2 = 6.0f * k.m * k.m * m_;
    const vf sDS2 = 6.0f * k.s * k.s * s_;
    const vf f = wl * l + wm * m + ws * s;
    const vf f1 = wl * lDS + wm * mDS + ws * sDS;
    const vf f2 = wl * lDS2 + wm * mDS2 + ws * sDS2;
    return S - f * f1 / (f1 * f1 - 0.5f * f * f2);
}

// One Halley step towards where one RGB channel (LMS weights wl, wm, ws) reaches 1.
inline vf halleyStepToOne(float wl, float wm, float ws, const V3& lms, const V3& lmsDt, const V3& lmsDt2) {
    const vf f = wl * lms.x + wm * lms.y + ws * lms.z - 1.0f;
    const vf f1 = wl * lmsDt.x + wm * lmsDt.y + ws * lmsDt.z;
    const vf f2 = wl * lmsDt2.x + wm * lmsDt2.y + ws * lmsDt2.z;
    const vf uStep = f1 / (f1 * f1 - 0.5f * f * f2);
    return select(uStep >= 0.0f, -f * uStep, splat(kNoSolution));
}

// The largest chroma inside sRGB at lightness L along the unit hue direction (a, b): the
// reference's oklabGamutIntersection(a, b, L, 1, L), whose line runs at constant
// lightness. Lanes below the cusp use the straight boundary to black; the rest start on
// the line from the cusp to white and take one Halley step per RGB channel.
inline vf largestChroma(const vf& L, const vf& a, const vf& b) {
    const vf S = oklabMaxSaturation(a, b);
    const V3 cuspRgb = linearFromOklab({splat(1.0f), S * a, S * b});
    const vf cuspL = cbrt(1.0f / maxComponent(cuspRgb));
    const vf cuspC = cuspL * S;

    const vm belowCusp = cuspL - L >= 0.0f;
    const vf below = cuspC * L / cuspL;
    if (all(belowCusp)) return below;

    vf t = cuspC * (L - 1.0f) / (cuspL - 1.0f);
    const LmsSlopes k = lmsSlopes(a, b);
    const vf Lt = L * (1.0f - t) + t * L;
    const vf l_ = Lt + t * k.l;
    const vf m_ = Lt + t * k.m;
    const vf s_ = Lt + t * k.s;
    const V3 lms{l_ * l_ * l_, m_ * m_ * m_, s_ * s_ * s_};
    const V3 lmsDt{3.0f * k.l * l_ * l_, 3.0f * k.m * m_ * m_, 3.0f * k.s * s_ * s_};
    const V3 lmsDt2{6.0f * k.l * k.l * l_, 6.0f * k.m * k.m * m_, 6.0f * k.s * k.s * s_};
    const vf tR = halleyStepToOne(4.0767416621f, -3.3077115913f, 0.2309699292f, lms, lmsDt, lmsDt2);
    const vf tG = halleyStepToOne(-1.2684380046f, 2.6097574011f, -0.3413193965f, lms, lmsDt, lmsDt2);
    const vf tB = halleyStepToOne(-0.0041960863f, -0.7034186147f, 1.7076147010f, lms, lmsDt, lmsDt2);
    t = t + min(tR, min(tG, tB));
    return select(belowCusp, below, t);
}

// ---- a cheap test for colours far inside the gamut ---------------------------------------

// A lower bound of largestChroma per cell of lightness and hue: a colour whose chroma
// stays below it is inside the gamut, so the chain can skip the boundary search for it.
// The cells are 1/128 of lightness by 5.625 degrees of hue; each holds 0.97 times the
// smallest boundary chroma found at the cell's two lightness ends and middle and at nine
// hues across it. Below the cusp the boundary is linear in lightness and above it, and
// across hues, it changes by far less than 3 % between neighbouring samples: a scan 16
// times denser in lightness and 128 times in hue (tests/render_equivalence's
// chroma_floor_check) finds the boundary nowhere below the cell's sampled minimum, the
// smallest ratio of boundary to floor being 1/0.97 itself. Cells next to black and white
// hold 0: there nothing counts as far inside.
constexpr int kFloorSteps = 128;
constexpr float kFloorMargin = 0.97f;
constexpr int kFloorHues = 64;

struct ChromaFloorTable {
    alignas(32) float values[(kFloorSteps + 1) * kFloorHues];  // the row past white is 0
};

inline ChromaFloorTable buildChromaFloorTable() {
    constexpr int kHueSamples = 8 * kFloorHues + 8;  // nine per cell, shared at the edges
    constexpr int kLightSamples = 2 * kFloorSteps + 1;
    constexpr float kHueStep = 360.0f / (8 * kFloorHues);
    ChromaFloorTable table{};
    float boundary[3][kHueSamples + kLanes];  // three lightness samples of one step
    for (int step = 1; step + 1 < kFloorSteps; ++step) {
        for (int i = 0; i < 3; ++i) {
            const vf L = splat(static_cast<float>(2 * step + i) / static_cast<float>(kLightSamples - 1));
            for (int h = 0; h < kHueSamples; h += kLanes) {
                const SinCos direction = sinCosDegrees((toFloat(laneIndex()) + static_cast<float>(h)) * kHueStep);
                store(boundary[i] + h, largestChroma(L, direction.cos, direction.sin));
            }
        }
        for (int sector = 0; sector < kFloorHues; ++sector) {
            float lowest = 1e30f;
            for (int i = 0; i < 3; ++i) {
                for (int h = 8 * sector; h <= 8 * sector + 8; ++h) lowest = boundary[i][h] < lowest ? boundary[i][h] : lowest;
            }
            table.values[step * kFloorHues + sector] = lowest > 0.0f ? kFloorMargin * lowest : 0.0f;
        }
    }
    return table;
}

// The chroma below which a colour of lightness L and hue (degrees, 0..360) is certainly
// inside the gamut; 0 for lightness outside 0..1 (and next to its ends).
inline vf chromaFloor(const vf& L, const vf& hue) {
    static const ChromaFloorTable table = buildChromaFloorTable();
    const vi step = toInt(clamp01(L) * static_cast<float>(kFloorSteps));  // 0..128
    const vi sector = toInt(clamp(hue * (kFloorHues / 360.0f), splat(0.0f), splat(kFloorHues - 1.0f)));
    return gather(table.values, step * kFloorHues + sector);
}

}  // namespace
}  // namespace plsh::fast
