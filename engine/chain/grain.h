#pragma once
// Film grain: resolution-independent value noise on a lattice of hashed values, added to
// Oklab lightness. The pattern is fixed for a frame (or a few frames) by its seed.

#include <cstdint>

#include "engine/core/shading_types.h"

namespace plsh {

// Noise of the pixel centred at position (pixels), in -1..1. cellSize is the lattice
// spacing in pixels (below 1 counts as 1); seed selects the pattern.
float grainNoise(float2 position, float cellSize, std::uint32_t seed);

// Pattern seed of a frame: the pattern changes every grainPeriod frames (at least 1).
std::uint32_t grainSeed(std::uint32_t frame, float grainPeriod);

// Lightness with grain added: strongest in mid-tones, nothing at black and white.
float applyGrain(float lightness, float noise, float amount);

}  // namespace plsh
