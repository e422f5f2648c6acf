#pragma once
// The colour grade of a vector of pixels at once: stagesThreeFour and processFromStage4
// of pixel_stages.cpp, step for step, with per-pixel branches turned into lane selects and
// the uniform-driven branches kept as branches (they are the same for every lane).
// AVX2 translation units only (see simd.h).
//
// Where it departs from the reference, and by how much:
// - transcendental functions are the approximations of simd_math.h (bounds there);
// - where the reference turns a hue angle straight back into its cosine and sine (input
//   gamut position, split toning) this chain divides (a, b) by the chroma instead: the
//   same direction without the reference's round trip through degrees, which itself is
//   off by up to 4e-7;
// - the HSL channel weight cos(pi p) comes from sinCosDegrees(180 p): 1.5e-7 absolute;
// - divisions by per-frame constants are multiplications by reciprocals worked out once,
//   and the compiler fuses multiply-adds: last-bit differences per operation;
// - far inside the gamut (below 90 % of a conservative bound of the boundary, see
//   chromaFloor) the boundary search is skipped; the reference's own search would leave
//   those colours unchanged too, so this changes nothing.
// Over the equivalence tests' pictures and grades about one output byte in 15,000 lands
// on the other side of a rounding step (one code value); none differs by more.

#include "engine/chain/uniforms.h"
#include "engine/render/fast/simd_oklab.h"
#include "engine/style/style.h"

namespace plsh::fast {
namespace {

// PixelEffects for one vector of pixels.
struct BlockEffects {
    V3 bloom;
    V3 halation;
    vf grain;
    V3 recovery;
    vf detailFine;
    vf detailBand;
};

// The HSL channel centres in a plain array: reading the std::array at run time would
// instantiate its inline accessors in this AVX2 code (see fast_rows.h).
constexpr float kHslCentres[8] = {
    plab::style::kHslCenters[0], plab::style::kHslCenters[1], plab::style::kHslCenters[2], plab::style::kHslCenters[3],
    plab::style::kHslCenters[4], plab::style::kHslCenters[5], plab::style::kHslCenters[6], plab::style::kHslCenters[7]};

// Everything the chain derives from the uniforms once per render rather than per pixel.
struct ChainSetup {
    const PipelineUniforms* u = nullptr;
    bool skin = false;        // a skin weight can be non-zero (model, mask and skin work)
    bool skinTone = false;    // undertone or evenness act on skin
    bool protect = false;     // skin protection acts on skin
    bool zones = false;
    bool glow = false;        // bloom and halation fields are present
    bool recovery = false;    // the highlight-recovery field is present and recovery is on
    bool detail = false;      // sharpness or texture detail
    bool grain = false;       // grain is added inside the chain
    // Vignette, worked out for the frame size.
    bool vignette = false;
    bool vignetteRound = false;      // power <= 2: Euclidean distance
    bool vignetteUnrotated = false;  // the distance splits into a column and a row term
    float vignetteCentreX = 0, vignetteCentreY = 0;
    float vignetteRadiusX = 0, vignetteRadiusY = 0;
    float vignetteCornerLength = 0;  // |corner| (round) or corner.x^P + corner.y^P
    // Reciprocals of the divisors that depend on the uniforms only.
    float inverseVignetteSpan = 0;  // 1 / (1 - vignetteStart)
    float inverseShoulder = 0;      // 1 / (1 - o) of the tone curve's highlight shoulder
    float inverseCrush = 0;         // 1 / (0.12 |blacks|)
    float inverseSkinChromaSpan = 0;  // 1 / (0.8 skinChroma)
    // HSL channel tables: values of each segment's first and next channel.
    fr hslStart, hslEnd, hslHueFirst, hslHueNext, hslSatFirst, hslSatNext, hslLightFirst, hslLightNext;
};

// The eight channel values starting one channel later: entry i holds channel i + 1.
inline fr loadRotated(const float (&values)[8]) {
    return _mm256_permutevar8x32_ps(loadRegister(values), _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0));
}

// skin: whether a skin weight can be non-zero for this frame (a usable skin model and a
// mask); the per-frame vignette constants follow the reference's scalar formulas exactly.
inline ChainSetup makeChainSetup(const PipelineUniforms& u, float width, float height, bool hasMask, bool glowFields,
                                 bool recoveryField, bool grainInChain) {
    ChainSetup s;
    s.u = &u;
    const bool skinWork =
        u.undertone != 0.0f || u.skinProtection > 0.0f || u.zonesActive > 0.0f || u.evenness > 0.0f || u.clean > 0.0f;
    s.skin = skinWork && hasMask && u.skinStrength > 0.0f;
    s.skinTone = s.skin && (u.undertone != 0.0f || u.evenness > 0.0f);
    s.protect = s.skin && u.skinProtection > 0.0f;
    s.zones = u.zonesActive > 0.0f;
    s.glow = glowFields;
    s.recovery = recoveryField && u.highlightRecovery > 0.0f;
    s.detail = u.sharpness != 0.0f || u.textureDetail != 0.0f;
    s.grain = grainInChain && u.grainAmount > 0.0f;

    s.vignette = u.vignetteAmount != 0.0f;
    s.vignetteRound = u.vignettePower <= 2.0f;
    s.vignetteUnrotated = u.vignetteRotation.x == 1.0f && u.vignetteRotation.y == 0.0f;
    s.vignetteCentreX = u.vignetteCenter.x * width;
    s.vignetteCentreY = u.vignetteCenter.y * height;
    constexpr float kSqrt2 = 1.41421354f;
    const float halfW = width / 2.0f;
    const float halfH = height / 2.0f;
    const float halfDiagonal = 0.5f * __builtin_sqrtf(width * width + height * height);
    s.vignetteRadiusX = halfDiagonal + u.vignetteOval * (kSqrt2 * halfW - halfDiagonal);
    s.vignetteRadiusY = halfDiagonal + u.vignetteOval * (kSqrt2 * halfH - halfDiagonal);
    const float cornerX = halfW / s.vignetteRadiusX;
    const float cornerY = halfH / s.vignetteRadiusY;
    s.vignetteCornerLength = s.vignetteRound
                                 ? __builtin_sqrtf(cornerX * cornerX + cornerY * cornerY)
                                 : __builtin_powf(cornerX, u.vignettePower) + __builtin_powf(cornerY, u.vignettePower);

    s.inverseVignetteSpan = 1.0f / (1.0f - u.vignetteStart);
    s.inverseShoulder = 1.0f / (1.0f - (1.0f + 0.5f * u.highlights));
    s.inverseCrush = 1.0f / (0.12f * __builtin_fabsf(u.blacks));
    s.inverseSkinChromaSpan = 1.0f / (0.8f * u.skinChroma);

    alignas(32) float end[8];
    for (int i = 0; i < 8; ++i) end[i] = i == 7 ? kHslCentres[0] + 360.0f : kHslCentres[i + 1];
    s.hslStart = loadRegister(kHslCentres);
    s.hslEnd = loadRegister(end);
    s.hslHueFirst = loadRegister(u.hslHue);
    s.hslHueNext = loadRotated(u.hslHue);
    s.hslSatFirst = loadRegister(u.hslSaturation);
    s.hslSatNext = loadRotated(u.hslSaturation);
    s.hslLightFirst = loadRegister(u.hslLightness);
    s.hslLightNext = loadRotated(u.hslLightness);
    return s;
}

inline V3 mul(const float3x3& m, const V3& v) {
    return {m.c0.x * v.x + m.c1.x * v.y + m.c2.x * v.z, m.c0.y * v.x + m.c1.y * v.y + m.c2.y * v.z,
            m.c0.z * v.x + m.c1.z * v.y + m.c2.z * v.z};
}

inline vf wrapDegrees180(const vf& d) { return d - 360.0f * floor((d + 180.0f) / 360.0f); }

// ---- stagesThreeFour -------------------------------------------------------------------

// The vignette's shape: q^2 of one axis for the round vignette, q^P otherwise; the
// distance is made from the sum of both axes' terms.
inline vf vignetteAxisTerm(const vf& q, const ChainSetup& s) {
    return s.vignetteRound ? q * q : pow(q, splat(s.u->vignettePower));
}

inline vf vignetteDistanceFromTerms(const vf& columnTerm, const vf& rowTerm, const ChainSetup& s) {
    const vf sum = columnTerm + rowTerm;
    if (s.vignetteRound) return sqrt(sum) / s.vignetteCornerLength;
    return pow(sum / s.vignetteCornerLength, splat(1.0f / s.u->vignettePower));
}

// The column (x) and row (y) terms of an unrotated vignette at pixel centres p.
inline vf vignetteColumnTerm(const vf& px, const ChainSetup& s) {
    return vignetteAxisTerm(abs(px - s.vignetteCentreX) / s.vignetteRadiusX, s);
}
inline vf vignetteRowTerm(const vf& py, const ChainSetup& s) {
    return vignetteAxisTerm(abs(py - s.vignetteCentreY) / s.vignetteRadiusY, s);
}

// 0 at the vignette centre, 1 at the frame's corner, along the vignette's rounded shape.
inline vf vignetteDistance(const vf& px, const vf& py, const ChainSetup& s) {
    const PipelineUniforms& u = *s.u;
    const vf dx = px - s.vignetteCentreX;
    const vf dy = py - s.vignetteCentreY;
    const float cs = u.vignetteRotation.x;
    const float sn = u.vignetteRotation.y;
    const vf rx = cs * dx + sn * dy;
    const vf ry = cs * dy - sn * dx;
    const vf qx = abs(rx) / s.vignetteRadiusX;
    const vf qy = abs(ry) / s.vignetteRadiusY;
    return vignetteDistanceFromTerms(vignetteAxisTerm(qx, s), vignetteAxisTerm(qy, s), s);
}

// Vignette and exposure gain for the vignette distance g, then the scene white balance.
inline V3 stagesThreeFour(const V3& rgb, const vf& g, const ChainSetup& s) {
    const PipelineUniforms& u = *s.u;
    const vf t = clamp01((g - u.vignetteStart) * s.inverseVignetteSpan);
    const vf gain = (1.0f + u.vignetteAmount * smoothstep(t)) * u.exposureGain;
    return mul(u.sceneWhiteBalance, rgb * gain);
}

// ---- processFromStage4 steps -----------------------------------------------------------

inline V3 recoverHighlights(const V3& c, const V3& recovery, float amount) {
    const V3 positive = max(c, 0.0f);
    const vf Y = luminance(positive);
    const vf t = amount * smoothstep((recovery.x - 0.05f) / 0.45f) * smoothstep((Y - 0.45f) / 0.4f);
    const vm active = (recovery.x > 0.001f) & (t > 0.0f);
    if (!any(active)) return c;
    const vf E = clamp01((maxComponent(positive) - 0.85f) / 0.15f);
    const vf k = smoothstep(E) * 0.7f * t;
    const vf rhoR = recovery.y / recovery.x;
    const vf rhoB = recovery.z / recovery.x;
    const vf rhoG = max((1.0f - 0.2126f * rhoR - 0.0722f * rhoB) / 0.7152f, 0.0f);
    const V3 surroundings{rhoR * Y, rhoG * Y, rhoB * Y};
    return select(active, (1.0f - 0.55f * t) * lerp(positive, surroundings, k), c);
}

// skinLikeness of pixel_stages.h: how much Oklab colours look like the modelled skin.
inline vf skinLikeness(const V3& lab, const PipelineUniforms& u) {
    const vf da = lab.y - u.skinCenter.x;
    const vf db = lab.z - u.skinCenter.y;
    const float ixx = u.skinInverseCovariance[0];
    const float ixy = u.skinInverseCovariance[1];
    const float iyy = u.skinInverseCovariance[2];
    const vf d2 = ixx * da * da + 2.0f * ixy * da * db + iyy * db * db;
    const vf gate = smoothstep((lab.x - 0.08f) / 0.12f);
    return exp(-d2 / 2.0f) * gate;
}

inline vf skinWeight(const V3& c, const vf& skinMask, const PipelineUniforms& u) {
    const vf s = skinMask * u.skinStrength * skinLikeness(oklabFromLinear(c), u);
    return clamp01(select(skinMask > 0.0f, s, splat(0.0f)) / 0.9f);
}

inline V3 addGlow(const V3& c, const BlockEffects& e, const PipelineUniforms& u) {
    const V3 positive = max(c, 0.0f);
    const vf Y = luminance(positive);
    const vf highlightWeight = smoothstep((Y - 0.5f) * 2.0f);
    const V3 highlightPart = positive * highlightWeight;
    const V3 bloom = splat(u.bloomAmount) * max(e.bloom - highlightPart, 0.0f);
    const vf F = max(luminance(e.halation) - luminance(highlightPart), 0.0f);
    const vf dark = 1.0f - smoothstep((Y - 0.25f) / 0.35f);
    const vf strength = u.halationMode == 1 ? (1.0f - exp(-3.0f * F)) * sqrt(max(dark, 0.0f))
                                            : dark * smoothstep((F - 0.03f) / 0.22f);
    const vf H = strength * 0.9f * u.halationAmount;
    return c + bloom + V3{H, 0.5f * H, 0.3f * H};
}

inline V3 stageTone(const V3& rgb, const ChainSetup& s) {
    const PipelineUniforms& u = *s.u;
    const vf Y = luminance(rgb);
    const vf Yc = max(Y, 1e-6f);
    const vf stops = log2(Yc / 0.18f);
    const vf shadowW = 1.0f - smoothstep((4.0f + stops) / 3.5f);
    vf target = u.contrastGain * stops + shadowW * u.shadows;
    if (u.highlights > 0.0f) target = target + smoothstep((stops + 0.5f) / 2.5f) * u.highlights * 0.5f;

    vf m = 0.18f * exp2(target);
    const float o = 1.0f + 0.5f * u.highlights;
    if (u.highlights < 0.0f) {
        const vf shoulder = o + (1.0f - o) * (1.0f - exp(-(m - o) * s.inverseShoulder));
        m = select(m > o, shoulder, m);
    }
    const vf f = min(m / Yc, 8.0f);
    const vf e = m - Y * f;
    V3 out{rgb.x * f + e, rgb.y * f + e, rgb.z * f + e};
    if (u.highlights < 0.0f) {
        const vf k = smoothstep((m - o) * s.inverseShoulder) * (-u.highlights);
        out = out + (V3{m, m, m} - out) * k;
    }
    return out;
}

inline vf applyBlacks(const vf& L, const ChainSetup& s) {
    const float blacks = s.u->blacks;
    if (blacks > 0.0f) return (1.0f - 0.08f * blacks) * L + 0.08f * blacks;
    if (blacks < 0.0f) return L * smoothstep(L * s.inverseCrush);
    return L;
}

// Undertone and evenness on the lanes where the skin weight w is positive.
inline void shiftSkinTone(vf& a, vf& b, const vf& w, const ChainSetup& s) {
    const PipelineUniforms& u = *s.u;
    const vm onSkin = w > 0.0f;
    if (!any(onSkin)) return;
    const vf h = hueDegrees(a, b);
    const vf C = chroma(a, b);
    const vf delta = wrapDegrees180(h - u.skinHue);
    const vf nearC = 1.0f - smoothstep((C - 1.4f * u.skinChroma) * s.inverseSkinChromaSpan);
    const vf nearH = 1.0f - smoothstep((abs(delta) - 45.0f) / 45.0f);
    const vf shifted = h + u.undertone * w * nearH - u.evenness * w * nearH * nearC * delta;
    const SinCos r = sinCosDegrees(shifted);
    a = select(onSkin, C * r.cos, a);
    b = select(onSkin, C * r.sin, b);
}

// Oklab lightness, chroma and hue (degrees).
struct LchVector {
    vf L, C, h;
};

inline vf detailTerm(float gain, const vf& detail, const vf& coring, float slope) {
    if (gain > 0.0f) {
        const vf x = max(abs(detail) - coring, 0.0f);
        const vf sign = select(detail > 0.0f, splat(1.0f), select(detail < 0.0f, splat(-1.0f), splat(0.0f)));
        return gain * (sign * slope * x / (x / 0.1f + 1.0f));
    }
    return gain * detail;
}

inline vf addDetail(const vf& L, const BlockEffects& e, const PipelineUniforms& u) {
    const vf coring = 0.012f - 0.008f * smoothstep((L - 0.1f) / 0.4f);
    vf sum = splat(0.0f);
    if (u.sharpness != 0.0f) sum = detailTerm(u.sharpness, e.detailFine, coring, 1.5f);
    if (u.textureDetail != 0.0f) sum = sum + detailTerm(u.textureDetail, e.detailBand, coring, 1.2f);
    return clamp01(L + sum);
}

inline LchVector stageHsl(const LchVector& v, const ChainSetup& s) {
    const vf cw = smoothstep((v.C - 0.015f) / 0.045f);
    const vm active = cw > 0.0f;
    if (!any(active)) return v;

    const vf wrapped = select(v.h < 29.0f, v.h + 360.0f, v.h);
    vi first = splatInt(0);
    for (int i = 1; i < 8; ++i) first = first - (wrapped >= kHslCentres[i]);
    const vf start = permute(s.hslStart, first);
    const vf end = permute(s.hslEnd, first);
    const vf p = (wrapped - start) / (end - start);
    const vf wFirst = (sinCosDegrees(180.0f * p).cos + 1.0f) / 2.0f;
    const vf wNext = 1.0f - wFirst;
    const auto blend = [&](fr firstTable, fr nextTable) {
        return wFirst * permute(firstTable, first) + wNext * permute(nextTable, first);
    };

    vf hue = v.h + blend(s.hslHueFirst, s.hslHueNext) * cw;
    hue = hue - 360.0f * floor(hue / 360.0f);
    const vf C = v.C * ((blend(s.hslSatFirst, s.hslSatNext) - 1.0f) * cw + 1.0f);
    const vf L = clamp01(v.L * exp2(blend(s.hslLightFirst, s.hslLightNext) * cw));
    return {select(active, L, v.L), select(active, C, v.C), select(active, hue, v.h)};
}

inline LchVector protectSkin(const LchVector& v, const LchVector& ref, const vf& pw) {
    const vf X = wrapDegrees180(v.h - ref.h);
    const vf h = ref.h + X + (clamp(X, splat(-8.0f), splat(8.0f)) - X) * pw;
    const vf dC = v.C - ref.C;
    const vf dL = v.L - ref.L;
    const vf limitC = 0.15f * ref.C;
    const vf dCLimited = dC + (clamp(dC, -limitC, limitC) - dC) * pw;
    const vf dLLimited = dL + (clamp(dL, splat(-0.03f), splat(0.03f)) - dL) * pw;
    const vm active = pw > 0.0f;
    return {select(active, ref.L + dLLimited, v.L), select(active, ref.C + dCLimited, v.C), select(active, h, v.h)};
}

// Where the camera's own colour sits relative to the gamut edge decides the knee of the
// final gamut mapping: colours that were already within 10 % of the boundary keep a hard
// edge (knee up to 1), all others roll off softly from 0.9.
inline vf gamutKnee(const V3& input) {
    const V3 lab0 = oklabFromLinear(input);
    const vf inputChroma = chroma(lab0.y, lab0.z);
    if (all(inputChroma < 0.9f * chromaFloor(lab0.x, hueDegrees(lab0.y, lab0.z)))) return splat(0.9f);
    const Direction dir0 = hueDirection(lab0.y, lab0.z, inputChroma);
    const vm inputInside = (lab0.x > 0.0f) & (lab0.x < 1.0f);
    const vf inputMaxChroma = select(inputInside, largestChroma(lab0.x, dir0.cos, dir0.sin), splat(0.0f));
    const vf knee = max(inputChroma / inputMaxChroma, 0.9f);
    return select((inputMaxChroma > 0.0f) & (knee < 1.0f), knee, splat(1.0f));
}

// ---- the chain -------------------------------------------------------------------------

// input: decoded input pixels; balanced: stagesThreeFour of them; skinMask 0..1.
inline V3 processFromStage4(const V3& input, const V3& balanced, const vf& skinMask, const BlockEffects& e,
                            const ChainSetup& s) {
    const PipelineUniforms& u = *s.u;

    // Linear-light stages.
    V3 c = s.recovery ? recoverHighlights(balanced, e.recovery, u.highlightRecovery) : balanced;
    const vf w = s.skin ? skinWeight(c, skinMask, u) : splat(0.0f);
    if (s.zones) {
        const V3 rest = mul(u.restZoneMatrix, c);
        c = s.skin ? lerp(rest, mul(u.skinZoneMatrix, c), w) : rest;
    }
    if (s.glow) c = addGlow(c, e, u);
    c = stageTone(c, s);

    // Oklab stages.
    const V3 lab = oklabFromLinear(c);
    const vf L1 = applyBlacks(lab.x, s);
    vf a = lab.y;
    vf b = lab.z;
    if (s.zones) {
        const vf zoneSaturation = u.zoneSaturation.y + (u.zoneSaturation.x - u.zoneSaturation.y) * w;
        a = a * zoneSaturation;
        b = b * zoneSaturation;
    }
    if (s.skinTone) shiftSkinTone(a, b, w, s);
    const vf refC = chroma(a, b);
    const LchVector reference{L1, refC, hueDegrees(a, b)};

    // Saturation and density.
    vf C = u.saturationGain * refC;
    const vf hueOffset = (reference.h - 105.0f) / 30.0f;
    const vf foliage = exp(-(hueOffset * hueOffset));
    const vf cw = smoothstep((C - 0.03f) / 0.13f);
    const vf k = (1.0f - 0.6f * foliage) * cw;
    const float D = u.density;
    const vf Lc = clamp01(L1);
    vf L;
    if (D >= 0.0f) {
        L = Lc * (1.0f - 0.35f * D * k);
    } else {
        C = C * (1.0f + 0.3f * D * cw);
        L = Lc + smoothstep((Lc - 0.08f) / 0.12f) * (1.0f - Lc) * (-0.6f * D * k * Lc);
    }

    // Split toning, along the reference hue's direction.
    const Direction dir = hueDirection(a, b, refC);
    const vf shadowW = 1.0f - smoothstep((L - (u.toningPivot - 0.3f)) / 0.4f);
    const vf highW = smoothstep((L - (u.toningPivot - 0.1f)) / 0.4f);
    const vf ta = C * dir.cos + u.toning.x * shadowW + u.toning.z * highW;
    const vf tb = C * dir.sin + u.toning.y * shadowW + u.toning.w * highW;
    LchVector v{L, chroma(ta, tb), hueDegrees(ta, tb)};

    v = stageHsl(v, s);
    if (s.protect) v = protectSkin(v, reference, w * u.skinProtection);
    v.L = s.detail ? addDetail(v.L, e, u) : clamp01(v.L);
    if (s.grain) {
        const vf midTones = max(4.0f * v.L * (1.0f - v.L), 0.0f);
        v.L = clamp01(v.L + e.grain * u.grainAmount * midTones);
    }

    // Gamut mapping. The knee is at least 0.9, so colours below 90 % of the boundary
    // pass unchanged: far inside the gamut neither the knee nor the boundary is needed.
    const SinCos hue = sinCosDegrees(v.h);
    vf mapped = v.C;
    if (!all(v.C < 0.9f * chromaFloor(v.L, v.h))) {
        const vf knee = gamutKnee(input);
        const vm inside = (v.L > 0.0f) & (v.L < 1.0f);
        const vf maxC = largestChroma(v.L, hue.cos, hue.sin);
        const vf ratio = v.C / maxC;
        const vf soft = maxC * ((1.0f - exp(-(ratio - knee) / (1.0f - knee))) * (1.0f - knee) + knee);
        mapped = select(ratio > knee, select(knee >= 1.0f, maxC, soft), v.C);
        mapped = select(inside & (maxC > 0.0f), mapped, splat(0.0f));
    }
    return linearFromOklab({v.L, mapped * hue.cos, mapped * hue.sin});
}

}  // namespace
}  // namespace plsh::fast
