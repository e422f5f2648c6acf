#pragma once
// The 1-euro filter for one scalar channel: a low-pass filter whose cutoff rises with the
// signal's speed, so a still signal is smoothed hard while a moving one follows with
// little lag.

namespace plab::face {

struct OneEuroFilter {
    constexpr OneEuroFilter(float minCutoffHz, float speedBeta, float derivativeCutoffHz)
        : minCutoff(minCutoffHz), beta(speedBeta), derivativeCutoff(derivativeCutoffHz) {}

    // Filters value, which came dt seconds after the previous one. The speed term is
    // multiplied by speedScale, so the caller chooses its unit (for landmarks: face sizes
    // per second). A first value, or dt <= 0, restarts the filter at the raw value rather
    // than dividing by a zero or negative step.
    float filter(float value, float dt, float speedScale);

    float minCutoff;         // Hz
    float beta;              // cutoff gain per unit of scaled speed
    float derivativeCutoff;  // Hz
    bool initialised = false;
    float previous = 0;    // last output
    float derivative = 0;  // smoothed speed, units per second
};

}  // namespace plab::face
