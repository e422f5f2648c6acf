#pragma once
// The skin colour of the person in view as a Gaussian over Oklab chroma (a, b). It lets
// skin-aware stages ask how much a pixel looks like skin without a segmentation network.

#include <optional>
#include <vector>

#include "engine/core/shading_types.h"

namespace plab::skin {

// Symmetric 2x2 matrix over (a, b).
struct SkinCovariance {
    float xx = 0;
    float xy = 0;
    float yy = 0;
};

struct SkinModel {
    plsh::float2 center;        // mean skin chroma: Oklab a in x, b in y
    SkinCovariance covariance;  // inflated covariance of (a, b)
    float strength = 0;         // trust in the model, 0..1; 0 switches skin detection off
};

// The model used when the camera gives no usable samples: an average skin tone trusted
// half as much as a measured face.
SkinModel genericSkinModel();

// Fits a model to Oklab (L, a, b) samples taken in the scene colour space (after exposure,
// vignette and scene white balance). The darkest and brightest tenth are dropped first so
// shadows and speculars do not widen the spread; returns nothing when fewer than 50
// samples remain. Takes the samples by value because it sorts them.
std::optional<SkinModel> estimateSkinModel(std::vector<plsh::float3> samples);

}  // namespace plab::skin
