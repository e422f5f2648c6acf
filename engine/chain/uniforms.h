#pragma once
// The flat per-frame rendering parameters: ready-to-use floats, matrices and flags that the
// per-pixel code reads instead of slider values (made by buildUniforms, engine/grade).

#include <cstdint>

#include "engine/core/shading_types.h"

namespace plsh {

struct PipelineUniforms {
    float3x3 sceneWhiteBalance;
    float3x3 skinZoneMatrix;
    float3x3 restZoneMatrix;
    float hslHue[8];
    float hslSaturation[8];
    float hslLightness[8];
    float skinInverseCovariance[3];  // xx, xy, yy; filled by applySkinModel
    float skinStrength;
    float4 toning;       // shadow tint (a, b) in x, y; highlight tint (a, b) in z, w
    float2 skinCenter;   // Oklab (a, b) of the skin model
    float2 vignetteCenter;
    float exposureGain;
    float vignetteAmount;
    float vignetteStart;
    float contrastGain;
    float shadows;
    float highlights;
    float blacks;
    float saturationGain;
    float density;
    float toningPivot;
    float skinProtection;
    float bloomAmount;
    float halationAmount;
    float grainAmount;
    float grainSize;     // grain cell size as a fraction of the image width
    float grainPeriod;   // frames per grain pattern
    float2 glowRadius;   // bloom radius in x, halation radius in y, fractions of the width
    float2 zoneSaturation;
    float zonesActive;
    float skinProtectionEdge;
    float undertone;
    float evenness;
    float skinHue;
    float skinChroma;
    float clean;
    float highlightRecovery;
    float recoveryRadius;
    float2 vignetteRotation;
    float vignettePower;
    float vignetteOval;
    float sharpness;
    float textureDetail;
    float detailRadius;
    float lutAmount;
    std::int32_t identity;
    // 1 when the chain changes nothing and only the LUT acts: the renderer then applies the
    // LUT straight to the encoded input bytes.
    std::int32_t lutOnly;
    std::int32_t halationMode;
};

}  // namespace plsh
