#include "engine/grade/build_uniforms.h"

#include <cmath>
#include <cstddef>

#include "engine/colorscience/mat3.h"
#include "engine/colorscience/shader_matrix.h"
#include "engine/colorscience/white_balance.h"

namespace plab::pipeline {
namespace {

using colorscience::Mat3;
using colorscience::WhiteBalanceSliders;
using colorscience::whiteBalanceMatrix;

// Degrees per radian, rounded to float: the same constant the Oklab hue maths uses.
constexpr float kDegreesPerRadian = 57.2957763671875f;
// Lengths are authored at a 1920-pixel-wide frame and stored as fractions of the width.
constexpr double kReferenceWidth = 1920.0;

// A slider value in hundredths, times a scale; computed in double and rounded once.
float fraction(int value, double scale = 1.0) { return static_cast<float>(value / 100.0 * scale); }

double stops(double value) { return std::exp2(value); }

// A zone's own correction: half-strength white balance and an exposure gain.
Mat3 zoneMatrix(const style::ZoneAdjustment& zone) {
    const WhiteBalanceSliders sliders{static_cast<float>(zone.temperature * 0.5), static_cast<float>(zone.tint * 0.5)};
    return whiteBalanceMatrix(sliders) * stops(zone.exposure / 100.0);
}

bool shieldActive(const style::Style& style, const style::SceneCorrection& scene) {
    return (scene.temperature != 0 || scene.tint != 0) && style.skinTone.shield > 0;
}

// On skin the scene white balance is first taken back by the shield fraction (fully at
// shield 100), then the skin zone's own correction applies.
Mat3 skinZoneMatrix(const style::Style& style, const style::SceneCorrection& scene) {
    const Mat3 zone = zoneMatrix(style.zones.skin);
    if (!shieldActive(style, scene)) return zone;
    const Mat3 sceneBalance = whiteBalanceMatrix({static_cast<float>(scene.temperature), static_cast<float>(scene.tint)});
    const Mat3 identity = Mat3::identity();
    const Mat3 undo = identity + (colorscience::inverse(sceneBalance) - identity) * (style.skinTone.shield / 100.0);
    return zone * undo;
}

plsh::float2 toningTint(int hueDegrees, int amount) {
    const float radians = static_cast<float>(hueDegrees) / kDegreesPerRadian;
    const float scale = fraction(amount, 0.04);
    return {scale * std::cos(radians), scale * std::sin(radians)};
}

float grainCellSize(const style::StyleGrain& grain) {
    const double pixels = grain.forStream ? 2.5 + 1.5 * grain.size / 100.0 : 1.0 + 3.0 * grain.size / 100.0;
    return static_cast<float>(pixels / kReferenceWidth);
}

plsh::float2 glowRadius(const style::Style& style) {
    const double bloomPixels = style.bloom.size / 100.0 * 70.0 + 10.0;
    const double halationPixels = stops(style.halation.size / 100.0 * 3.0) * 6.0;
    return {static_cast<float>(bloomPixels / kReferenceWidth), static_cast<float>(halationPixels / kReferenceWidth)};
}

bool hslIsZero(const style::Style& style) {
    for (const style::HslAdjustment& a : style.hsl)
        if (a.h != 0 || a.s != 0 || a.l != 0) return false;
    return true;
}

}  // namespace

float hslHueShiftDegrees(style::HslChannel channel, int value) {
    const auto& centres = style::kHslCenters;
    const std::size_t c = static_cast<std::size_t>(channel);
    const std::size_t count = centres.size();
    // Neighbours wrap around the hue circle: red's previous is magenta one turn down,
    // magenta's next is red one turn up.
    const double next = centres[(c + 1) % count] + (c + 1 == count ? 360.0 : 0.0);
    const double previous = centres[(c + count - 1) % count] - (c == 0 ? 360.0 : 0.0);
    const double gap = value > 0 ? next - centres[c] : centres[c] - previous;
    return static_cast<float>(value / 100.0 * 0.5 * gap);
}

bool chainIsNeutral(const style::Style& style, const style::SceneCorrection& scene) {
    const bool sceneNeutral = scene.exposure == 0 && scene.temperature == 0 && scene.tint == 0;
    const bool toneNeutral = style.contrast == 0 && style.highlights == 0 && style.shadows == 0 &&
                             style.blacks == 0 && style.saturation == 0 && style.density == 0;
    const bool effectsOff = style.toning.shadowsAmount == 0 && style.toning.highlightsAmount == 0 &&
                            style.vignette.amount == 0 && style.bloom.amount == 0 && style.halation.amount == 0 &&
                            style.grain.amount == 0 && style.highlightRecovery == 0 && style.sharpness == 0 &&
                            style.textureDetail == 0;
    const bool skinNeutral = style.zones.isZero() && style.skinTone.undertone == 0 && style.skinTone.evenness == 0 &&
                             style.skinTone.clean == 0;
    return sceneNeutral && toneNeutral && effectsOff && skinNeutral && hslIsZero(style);
}

bool isIdentity(const style::Style& style, const style::SceneCorrection& scene) {
    const bool lutOff = !style.lut || style.lut->amount == 0;
    return chainIsNeutral(style, scene) && lutOff;
}

plsh::PipelineUniforms buildUniforms(const style::Style& style, const style::SceneCorrection& scene) {
    plsh::PipelineUniforms u{};

    u.sceneWhiteBalance = colorscience::toShaderMatrix(
        whiteBalanceMatrix({static_cast<float>(scene.temperature), static_cast<float>(scene.tint)}));
    u.skinZoneMatrix = colorscience::toShaderMatrix(skinZoneMatrix(style, scene));
    u.restZoneMatrix = colorscience::toShaderMatrix(zoneMatrix(style.zones.rest));

    for (int c = 0; c < style::kHslChannelCount; ++c) {
        const auto channel = static_cast<style::HslChannel>(c);
        const style::HslAdjustment& hsl = style.hslOf(channel);
        u.hslHue[c] = hslHueShiftDegrees(channel, hsl.h);
        u.hslSaturation[c] = 1.0f + fraction(hsl.s);
        u.hslLightness[c] = fraction(hsl.l, 0.5);
    }

    const plsh::float2 shadowTint = toningTint(style.toning.shadowsHue, style.toning.shadowsAmount);
    const plsh::float2 highlightTint = toningTint(style.toning.highlightsHue, style.toning.highlightsAmount);
    u.toning = {shadowTint.x, shadowTint.y, highlightTint.x, highlightTint.y};
    u.vignetteCenter = {0.5f, 0.5f};

    u.exposureGain = static_cast<float>(stops(scene.exposure / 100.0 * 2.0));
    u.vignetteAmount = fraction(style.vignette.amount, 0.6);
    u.vignetteStart = static_cast<float>(1.0 - style.vignette.size / 100.0 * 0.6);
    u.contrastGain = static_cast<float>(stops(style.contrast / 100.0 * 0.6));
    u.shadows = fraction(style.shadows);
    u.highlights = fraction(style.highlights);
    u.blacks = fraction(style.blacks);
    u.saturationGain = 1.0f + fraction(style.saturation);
    u.density = fraction(style.density);
    u.toningPivot = static_cast<float>(0.5 + 0.2 * style.toning.balance / 100.0);
    u.skinProtection = style.skinProtection ? 1.0f : 0.0f;
    u.bloomAmount = fraction(style.bloom.amount);
    u.halationAmount = fraction(style.halation.amount);
    u.grainAmount = fraction(style.grain.amount, 0.06);
    u.grainSize = grainCellSize(style.grain);
    u.grainPeriod = style.grain.forStream ? 3.0f : 1.0f;
    u.glowRadius = glowRadius(style);

    u.zoneSaturation = {1.0f + fraction(style.zones.skin.saturation, 0.5), 1.0f + fraction(style.zones.rest.saturation, 0.5)};
    u.zonesActive = shieldActive(style, scene) || !style.zones.isZero() ? 1.0f : 0.0f;
    u.skinProtectionEdge = style.skinProtection ? fraction(style.skinProtectionTransition, 0.02) : 0.0f;
    u.undertone = fraction(style.skinTone.undertone, 14.0);
    u.evenness = fraction(style.skinTone.evenness, 0.75);
    u.clean = fraction(style.skinTone.clean);

    u.highlightRecovery = fraction(style.highlightRecovery);
    u.recoveryRadius = 0.012f;
    u.vignetteRotation = {1.0f, 0.0f};
    u.vignettePower = static_cast<float>(2.0 + 6.0 * (1.0 - style.vignette.round / 100.0));
    u.vignetteOval = fraction(style.vignette.oval);
    u.sharpness = fraction(style.sharpness);
    u.textureDetail = fraction(style.textureDetail);
    u.detailRadius = 0.0022f;
    u.lutAmount = style.lut ? fraction(style.lut->amount) : 0.0f;
    u.identity = isIdentity(style, scene) ? 1 : 0;
    u.lutOnly = u.identity == 0 && chainIsNeutral(style, scene) ? 1 : 0;
    u.halationMode = style.halation.mode;
    return u;
}

}  // namespace plab::pipeline
