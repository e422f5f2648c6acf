#include "engine/chain/pixel_stages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/chain/grain.h"
#include "engine/core/color_math.h"
#include "engine/style/style.h"

namespace plsh {

namespace {

// Stands for "this RGB channel never reaches its limit along the line".
constexpr float kNoSolution = 1e30f;

// Angle difference brought into -180..180.
float wrapDegrees180(float d) { return d - 360.0f * std::floor((d + 180.0f) / 360.0f); }

// Oklab lightness, chroma and hue (degrees) as one working state.
struct Lch {
    float L = 0;
    float C = 0;
    float h = 0;
};

float3 oklabFromLch(const Lch& v) {
    const float r = radiansFromDegrees(v.h);
    return {v.L, v.C * portable::cos(r), v.C * portable::sin(r)};
}

// The largest chroma that stays inside sRGB at lightness L and hue h (degrees).
float largestChroma(float L, float hDegrees) {
    const float r = radiansFromDegrees(hDegrees);
    return oklabGamutIntersection(portable::cos(r), portable::sin(r), L, 1.0f, L);
}

// ---- stagesThreeFour -------------------------------------------------------------------

// 0 at the vignette centre, 1 at the frame's corner, along the vignette's rounded shape.
float vignetteDistance(float2 position, float2 size, const PipelineUniforms& u) {
    const VignetteShape shape(size, u);
    const float dx = position.x - shape.centre.x;
    const float dy = position.y - shape.centre.y;
    const float cs = u.vignetteRotation.x;
    const float sn = u.vignetteRotation.y;
    const float px = cs * dx + sn * dy;
    const float py = cs * dy - sn * dx;
    return shape.distance(shape.axisTerm(std::abs(px) / shape.radius.x), shape.axisTerm(std::abs(py) / shape.radius.y));
}

// ---- processFromStage4 steps -----------------------------------------------------------

// Clipped highlights take the colour of their bright surroundings and are darkened.
float3 recoverHighlights(float3 c, float3 recovery, float amount) {
    if (!(amount > 0.0f && recovery.x > 0.001f)) return c;
    const float3 positive = max(c, 0.0f);
    const float Y = luminance(positive);
    const float t = amount * smoothstep((recovery.x - 0.05f) / 0.45f) * smoothstep((Y - 0.45f) / 0.4f);
    if (t <= 0.0f) return c;

    const float E = clamp01((maxComponent(positive) - 0.85f) / 0.15f);
    const float k = smoothstep(E) * 0.7f * t;
    const float rhoR = recovery.y / recovery.x;
    const float rhoB = recovery.z / recovery.x;
    // Green follows from the surroundings' red and blue so that the luminance stays Y.
    const float rhoG = std::max((1.0f - 0.2126f * rhoR - 0.0722f * rhoB) / 0.7152f, 0.0f);
    const float3 surroundings{rhoR * Y, rhoG * Y, rhoB * Y};
    return (1.0f - 0.55f * t) * lerp(positive, surroundings, k);
}

bool skinWorkActive(const PipelineUniforms& u) {
    return u.undertone != 0.0f || u.skinProtection > 0.0f || u.zonesActive > 0.0f || u.evenness > 0.0f ||
           u.clean > 0.0f;
}

// How much of this pixel is skin, 0..1: the skin model's Gaussian in Oklab (a, b),
// faded out in deep shadow and limited to the face mask.
float skinWeight(float3 c, float skinMask, const PipelineUniforms& u) {
    float s = 0.0f;
    if (skinWorkActive(u) && skinMask > 0.0f && u.skinStrength > 0.0f) {
        s = skinMask * u.skinStrength * skinLikeness(oklabFromLinear(c), u);
    }
    return clamp01(s / 0.9f);
}

// Bloom adds the glow where it is brighter than the pixel's own highlights; halation
// adds a red-orange rim around bright areas, mostly onto darker pixels.
float3 addGlow(float3 c, const PixelEffects& e, const PipelineUniforms& u) {
    const float3 positive = max(c, 0.0f);
    const float Y = luminance(positive);
    const float highlightWeight = smoothstep((Y - 0.5f) * 2.0f);
    const float3 highlightPart = positive * highlightWeight;

    const float3 bloom = u.bloomAmount * max(e.bloom - highlightPart, 0.0f);

    const float F = std::max(luminance(e.halation) - luminance(highlightPart), 0.0f);
    const float dark = 1.0f - smoothstep((Y - 0.25f) / 0.35f);
    const float strength = u.halationMode == 1
                               ? (1.0f - portable::exp(-3.0f * F)) * std::sqrt(std::max(dark, 0.0f))
                               : dark * smoothstep((F - 0.03f) / 0.22f);
    const float H = strength * 0.9f * u.halationAmount;
    return c + bloom + float3{H, 0.5f * H, 0.3f * H};
}

// Positive blacks lift the floor (up to 0.08), negative ones crush values below 0.12*|B|.
float applyBlacks(float L, float blacks) {
    if (blacks > 0.0f) return (1.0f - 0.08f * blacks) * L + 0.08f * blacks;
    if (blacks < 0.0f) return L * smoothstep(L / (0.12f * std::abs(blacks)));
    return L;
}

// Undertone rotates skin hues; evenness pulls hues near the skin hue towards it.
void shiftSkinTone(float& a, float& b, float w, const PipelineUniforms& u) {
    const float h = hueDegrees(a, b);
    const float C = chroma(a, b);
    const float delta = wrapDegrees180(h - u.skinHue);
    const float nearC = 1.0f - smoothstep((C - 1.4f * u.skinChroma) / (0.8f * u.skinChroma));
    const float nearH = 1.0f - smoothstep((std::abs(delta) - 45.0f) / 45.0f);
    const float shifted = h + u.undertone * w * nearH - u.evenness * w * nearH * nearC * delta;
    const float r = radiansFromDegrees(shifted);
    a = C * portable::cos(r);
    b = C * portable::sin(r);
}

// Global saturation, then density: saturated colours darken (D > 0) or, for D < 0, lose
// chroma and lighten. Foliage greens are spared most of the darkening.
Lch saturationAndDensity(float L1, float Cref, float h, const PipelineUniforms& u) {
    float C = u.saturationGain * Cref;
    const float hueOffset = (h - 105.0f) / 30.0f;
    const float foliage = portable::exp(-(hueOffset * hueOffset));
    const float cw = smoothstep((C - 0.03f) / 0.13f);
    const float k = (1.0f - 0.6f * foliage) * cw;

    const float D = u.density;
    const float L = clamp01(L1);
    float Lout = 0.0f;
    if (D >= 0.0f) {
        Lout = L * (1.0f - 0.35f * D * k);
    } else {
        C = C * (1.0f + 0.3f * D * cw);
        Lout = L + smoothstep((L - 0.08f) / 0.12f) * (1.0f - L) * (-0.6f * D * k * L);
    }
    return {Lout, C, h};
}

// Shadow and highlight tints added in Oklab (a, b) around the balance pivot.
Lch splitToning(const Lch& v, const PipelineUniforms& u) {
    const float pivot = u.toningPivot;
    const float shadowW = 1.0f - smoothstep((v.L - (pivot - 0.3f)) / 0.4f);
    const float highW = smoothstep((v.L - (pivot - 0.1f)) / 0.4f);
    const float r = radiansFromDegrees(v.h);
    const float a = v.C * portable::cos(r) + u.toning.x * shadowW + u.toning.z * highW;
    const float b = v.C * portable::sin(r) + u.toning.y * shadowW + u.toning.w * highW;
    return {v.L, chroma(a, b), hueDegrees(a, b)};
}

// On skin (pw = 1) the grade may move hue by at most 8 degrees, chroma by 15 % and
// lightness by 0.03 away from the skin-toned reference; pw blends towards that limit.
Lch protectSkin(const Lch& v, const Lch& ref, float pw) {
    const float X = wrapDegrees180(v.h - ref.h);
    const float h = ref.h + X + (clamp(X, -8.0f, 8.0f) - X) * pw;
    const float dC = v.C - ref.C;
    const float dL = v.L - ref.L;
    const float dCLimited = dC + (clamp(dC, -0.15f * ref.C, 0.15f * ref.C) - dC) * pw;
    const float dLLimited = dL + (clamp(dL, -0.03f, 0.03f) - dL) * pw;
    return {ref.L + dLLimited, ref.C + dCLimited, h};
}

// Sign of v: -1, 0 or 1.
float sign(float v) { return static_cast<float>((v > 0.0f) - (v < 0.0f)); }

// Positive gains add cored, soft-limited detail; negative gains subtract the raw detail.
float detailTerm(float gain, float detail, float coring, float slope) {
    if (gain == 0.0f) return 0.0f;
    if (gain > 0.0f) {
        const float x = std::max(std::abs(detail) - coring, 0.0f);
        return gain * (sign(detail) * slope * x / (x / 0.1f + 1.0f));
    }
    return gain * detail;
}

float addDetail(float L, const PixelEffects& e, const PipelineUniforms& u) {
    // Coring is stronger in the shadows, where sensor noise dominates the fine detail.
    const float coring = 0.012f - 0.008f * smoothstep((L - 0.1f) / 0.4f);
    const float e1 = detailTerm(u.sharpness, e.detailFine, coring, 1.5f);
    const float e2 = detailTerm(u.textureDetail, e.detailBand, coring, 1.2f);
    return clamp01(L + (e1 + e2));
}

// Brings chroma inside sRGB. Colours that were already near the edge in the input keep
// a hard edge; the others roll off softly from 90 % of the boundary.
float mapChromaIntoGamut(const Lch& v, float inputChroma, float inputMaxChroma) {
    if (!(v.L > 0.0f && v.L < 1.0f)) return 0.0f;
    const float maxC = largestChroma(v.L, v.h);
    if (maxC <= 0.0f) return 0.0f;

    float knee = 1.0f;
    if (inputMaxChroma > 0.0f) {
        knee = std::max(inputChroma / inputMaxChroma, 0.9f);
        if (knee >= 1.0f) knee = 1.0f;
    }
    const float ratio = v.C / maxC;
    if (!(ratio > knee)) return v.C;
    if (knee >= 1.0f) return maxC;
    return maxC * ((1.0f - portable::exp(-(ratio - knee) / (1.0f - knee))) * (1.0f - knee) + knee);
}

// ---- Ottosson's gamut boundary --------------------------------------------------------

// Derivatives of the LMS cube roots along a hue direction (rows of the inverse M2).
struct LmsSlopes {
    float l, m, s;
};

LmsSlopes lmsSlopes(float a, float b) {
    return {0.3963377774f * a + 0.2158037573f * b, -0.1055613458f * a - 0.0638541728f * b,
            -0.0894841775f * a - 1.2914855480f * b};
}

struct Cusp {
    float L, C;
};

// Cusp of the gamut triangle at one hue: the brightest colour of maximal saturation.
Cusp oklabCusp(float a, float b) {
    const float S = oklabMaxSaturation(a, b);
    const float3 rgb = linearFromOklab({1.0f, S * a, S * b});
    const float L = portable::cbrt(1.0f / maxComponent(rgb));
    return {L, L * S};
}

// One Halley step towards where one RGB channel (weights wl, wm, ws on LMS) reaches 1,
// as the parameter change along the line; kNoSolution when the step points backwards.
float halleyStepToOne(float wl, float wm, float ws, float3 lms, float3 lmsDt, float3 lmsDt2) {
    const float f = wl * lms.x + wm * lms.y + ws * lms.z - 1.0f;
    const float f1 = wl * lmsDt.x + wm * lmsDt.y + ws * lmsDt.z;
    const float f2 = wl * lmsDt2.x + wm * lmsDt2.y + ws * lmsDt2.z;
    const float uStep = f1 / (f1 * f1 - 0.5f * f * f2);
    return uStep >= 0.0f ? -f * uStep : kNoSolution;
}

}  // namespace

// ---- public stages ---------------------------------------------------------------------

float3 stagesThreeFour(float3 rgb, float2 position, float2 size, const PipelineUniforms& u) {
    const float g = u.vignetteAmount != 0.0f ? vignetteDistance(position, size, u) : 0.0f;
    return mul(u.sceneWhiteBalance, rgb * vignetteExposureGain(g, u));
}

VignetteShape::VignetteShape(float2 size, const PipelineUniforms& u)
    : centre{u.vignetteCenter.x * size.x, u.vignetteCenter.y * size.y},
      power(u.vignettePower),
      round(u.vignettePower <= 2.0f) {
    // Oval 0 gives a circle through the corners; oval 1 follows the frame's aspect.
    constexpr float kSqrt2 = 1.41421354f;
    const float halfW = size.x / 2.0f;
    const float halfH = size.y / 2.0f;
    const float halfDiagonal = 0.5f * std::sqrt(size.x * size.x + size.y * size.y);
    radius = {halfDiagonal + u.vignetteOval * (kSqrt2 * halfW - halfDiagonal),
              halfDiagonal + u.vignetteOval * (kSqrt2 * halfH - halfDiagonal)};
    const float cornerX = halfW / radius.x;
    const float cornerY = halfH / radius.y;
    // Higher powers square the falloff off towards a rectangle.
    cornerSize = round ? std::sqrt(cornerX * cornerX + cornerY * cornerY)
                       : portable::pow(cornerX, power) + portable::pow(cornerY, power);
}

float3 stageTone(float3 rgb, const PipelineUniforms& u) {
    const float Y = luminance(rgb);
    const float Yc = std::max(Y, 1e-6f);
    const float stops = portable::log2(Yc / 0.18f);

    const float shadowW = 1.0f - smoothstep((4.0f + stops) / 3.5f);
    float target = u.contrastGain * stops + shadowW * u.shadows;
    if (u.highlights > 0.0f) target += smoothstep((stops + 0.5f) / 2.5f) * u.highlights * 0.5f;

    float m = 0.18f * portable::exp2(target);
    // Negative highlights compress everything above o into a shoulder that ends at 1.
    const float o = 1.0f + 0.5f * u.highlights;
    if (u.highlights < 0.0f && m > o) m = o + (1.0f - o) * (1.0f - portable::exp(-(m - o) / (1.0f - o)));

    // The gain is capped at 8; the luminance it then misses is added to all channels alike.
    const float f = std::min(m / Yc, 8.0f);
    const float e = m - Y * f;
    float3 out = rgb * f + float3{e, e, e};

    if (u.highlights < 0.0f) {
        // Highlights desaturate towards grey as they compress.
        const float k = smoothstep((m - o) / (1.0f - o)) * (-u.highlights);
        out = out + (float3{m, m, m} - out) * k;
    }
    return out;
}

float3 stageHsl(float3 lch, const PipelineUniforms& u) {
    const float L = lch.x;
    const float C = lch.y;
    const float hue = lch.z;
    // Near-grey colours have no reliable hue, so HSL fades out below chroma 0.06.
    const float cw = smoothstep((C - 0.015f) / 0.045f);
    if (cw <= 0.0f) return lch;

    // Segments run between adjacent channel centres; the last wraps from magenta to red.
    const auto& centres = plab::style::kHslCenters;
    constexpr int kChannels = plab::style::kHslChannelCount;
    const float wrapped = hue < centres[0] ? hue + 360.0f : hue;
    int first = kChannels - 1;
    for (int i = 0; i + 1 < kChannels; ++i) {
        if (wrapped < centres[static_cast<std::size_t>(i + 1)]) {
            first = i;
            break;
        }
    }
    const int next = (first + 1) % kChannels;
    const float start = centres[static_cast<std::size_t>(first)];
    const float end = next == 0 ? centres[0] + 360.0f : centres[static_cast<std::size_t>(next)];
    const float p = (wrapped - start) / (end - start);

    // Cosine weights: a channel acts fully at its centre and fades to 0 at its neighbour's.
    const float wFirst = (portable::cos(std::numbers::pi_v<float> * p) + 1.0f) / 2.0f;
    const float wNext = 1.0f - wFirst;
    const auto blend = [&](const float (&values)[8]) { return wFirst * values[first] + wNext * values[next]; };

    float shiftedHue = hue + blend(u.hslHue) * cw;
    shiftedHue = shiftedHue - 360.0f * std::floor(shiftedHue / 360.0f);
    const float newC = C * ((blend(u.hslSaturation) - 1.0f) * cw + 1.0f);
    const float newL = clamp01(L * portable::exp2(blend(u.hslLightness) * cw));
    return {newL, newC, shiftedHue};
}

float3 processFromStage4(float3 input, float3 balanced, float skinMask, PixelEffects effects,
                         const PipelineUniforms& u) {
    // Where the camera's own colour sits relative to the gamut edge decides how hard the
    // final gamut mapping may clip.
    const float3 lab0 = oklabFromLinear(input);
    const float h0 = hueDegrees(lab0.y, lab0.z);
    const float inputMaxChroma = (lab0.x > 0.0f && lab0.x < 1.0f) ? largestChroma(lab0.x, h0) : 0.0f;
    const float inputChroma = chroma(lab0.y, lab0.z);

    // Linear-light stages.
    float3 c = recoverHighlights(balanced, effects.recovery, u.highlightRecovery);
    const float w = skinWeight(c, skinMask, u);
    if (u.zonesActive > 0.0f) c = lerp(mul(u.restZoneMatrix, c), mul(u.skinZoneMatrix, c), w);
    c = addGlow(c, effects, u);
    c = stageTone(c, u);

    // Oklab stages.
    const float3 lab = oklabFromLinear(c);
    const float L1 = applyBlacks(lab.x, u.blacks);
    float a = lab.y;
    float b = lab.z;
    if (u.zonesActive > 0.0f) {
        const float zoneSaturation = lerp(u.zoneSaturation.y, u.zoneSaturation.x, w);
        a *= zoneSaturation;
        b *= zoneSaturation;
    }
    if (w > 0.0f && (u.undertone != 0.0f || u.evenness > 0.0f)) shiftSkinTone(a, b, w, u);
    // Skin protection measures everything the creative grade does from this state.
    const Lch reference{L1, chroma(a, b), hueDegrees(a, b)};

    Lch v = saturationAndDensity(L1, reference.C, reference.h, u);
    v = splitToning(v, u);
    const float3 hsl = stageHsl({v.L, v.C, v.h}, u);
    v = {hsl.x, hsl.y, hsl.z};

    const float pw = w * u.skinProtection;
    if (pw > 0.0f) v = protectSkin(v, reference, pw);

    v.L = addDetail(v.L, effects, u);
    v.L = applyGrain(v.L, effects.grain, u.grainAmount);
    v.C = mapChromaIntoGamut(v, inputChroma, inputMaxChroma);
    return linearFromOklab(oklabFromLch(v));
}

float oklabMaxSaturation(float a, float b) {
    // Saturation is limited by whichever RGB channel drops below zero first; each
    // region has its own polynomial fit and the channel's row of the LMS-to-RGB matrix.
    float k0, k1, k2, k3, k4, wl, wm, ws;
    if (-1.88170328f * a - 0.80936493f * b > 1.0f) {  // red
        k0 = 1.19086277f; k1 = 1.76576728f; k2 = 0.59662641f; k3 = 0.75515197f; k4 = 0.56771245f;
        wl = 4.0767416621f; wm = -3.3077115913f; ws = 0.2309699292f;
    } else if (1.81444104f * a - 1.19445276f * b > 1.0f) {  // green
        k0 = 0.73956515f; k1 = -0.45954404f; k2 = 0.08285427f; k3 = 0.12541070f; k4 = 0.14503204f;
        wl = -1.2684380046f; wm = 2.6097574011f; ws = -0.3413193965f;
    } else {  // blue
        k0 = 1.35733652f; k1 = -0.00915799f; k2 = -1.15130210f; k3 = -0.50559606f; k4 = 0.00692167f;
        wl = -0.0041960863f; wm = -0.7034186147f; ws = 1.7076147010f;
    }
    float S = k0 + k1 * a + k2 * b + k3 * a * a + k4 * a * b;

    // One Halley step on "channel = 0" along S refines the fit.
    const LmsSlopes k = lmsSlopes(a, b);
    const float l_ = 1.0f + S * k.l;
    const float m_ = 1.0f + S * k.m;
    const float s_ = 1.0f + S * k.s;
    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;
    const float lDS = 3.0f * k.l * l_ * l_;
    const float mDS = 3.0f * k.m * m_ * m_;
    const float sDS = 3.0f * k.s * s_ * s_;
    const float lDS2 = 6.0f * k.l * k.l * l_;
    const float mDS2 = 6.0f * k.m * k.m * m_;
    const float sDS2 = 6.0f * k.s * k.s * s_;
    const float f = wl * l + wm * m + ws * s;
    const float f1 = wl * lDS + wm * mDS + ws * sDS;
    const float f2 = wl * lDS2 + wm * mDS2 + ws * sDS2;
    S = S - f * f1 / (f1 * f1 - 0.5f * f * f2);
    return S;
}

float oklabGamutIntersection(float a, float b, float L1, float C1, float L0) {
    const Cusp cusp = oklabCusp(a, b);

    // Below the cusp the boundary is the straight line from black to the cusp.
    if ((L1 - L0) * cusp.C - (cusp.L - L0) * C1 <= 0.0f) {
        return cusp.C * L0 / (C1 * cusp.L + cusp.C * (L0 - L1));
    }

    // Above it, start from the straight line from the cusp to white, then take one
    // Halley step for each RGB channel reaching 1 and keep the nearest.
    float t = cusp.C * (L0 - 1.0f) / (C1 * (cusp.L - 1.0f) + cusp.C * (L0 - L1));

    const LmsSlopes k = lmsSlopes(a, b);
    const float dL = L1 - L0;
    const float dC = C1;
    const float lDt = dL + dC * k.l;
    const float mDt = dL + dC * k.m;
    const float sDt = dL + dC * k.s;

    const float L = L0 * (1.0f - t) + t * L1;
    const float C = t * C1;
    const float l_ = L + C * k.l;
    const float m_ = L + C * k.m;
    const float s_ = L + C * k.s;
    const float3 lms{l_ * l_ * l_, m_ * m_ * m_, s_ * s_ * s_};
    const float3 lmsDt{3.0f * lDt * l_ * l_, 3.0f * mDt * m_ * m_, 3.0f * sDt * s_ * s_};
    const float3 lmsDt2{6.0f * lDt * lDt * l_, 6.0f * mDt * mDt * m_, 6.0f * sDt * sDt * s_};

    const float tR = halleyStepToOne(4.0767416621f, -3.3077115913f, 0.2309699292f, lms, lmsDt, lmsDt2);
    const float tG = halleyStepToOne(-1.2684380046f, 2.6097574011f, -0.3413193965f, lms, lmsDt, lmsDt2);
    const float tB = halleyStepToOne(-0.0041960863f, -0.7034186147f, 1.7076147010f, lms, lmsDt, lmsDt2);
    t += std::min(tR, std::min(tG, tB));
    return t;
}

}  // namespace plsh
