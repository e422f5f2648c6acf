#include "engine/face/one_euro_filter.h"

#include <cmath>

namespace plab::face {
namespace {

// Smoothing factor of a first-order low-pass filter with cutoff f (Hz) sampled dt apart.
float smoothingFactor(float cutoffHz, float dt) {
    constexpr float kTwoPi = 6.2831855f;
    return 1.0f / (1.0f + (1.0f / (kTwoPi * cutoffHz)) / dt);
}

}  // namespace

float OneEuroFilter::filter(float value, float dt, float speedScale) {
    if (dt <= 0.0f || !initialised) {
        initialised = true;
        previous = value;
        derivative = 0.0f;
        return value;
    }
    const float delta = value - previous;
    derivative += smoothingFactor(derivativeCutoff, dt) * (delta / dt - derivative);
    const float cutoff = minCutoff + beta * std::fabs(derivative) * speedScale;
    previous += smoothingFactor(cutoff, dt) * delta;
    return previous;
}

}  // namespace plab::face
