#pragma once
// The demo camera's picture: a real portrait that drifts and turns slightly in front of a
// studio backdrop, with a colour chart (its bottom row neutral greys), a grey ramp and a
// bright lamp, so every part of a grade shows. The same frame index always gives the same
// picture.

#include <cstdint>
#include <vector>

namespace lumetra {

class DemoScene {
public:
    // Decodes the built-in portrait; throws std::runtime_error if it cannot.
    DemoScene();

    // Draws frame `index` (30 per second of scene time) as width x height BGRX rows.
    void draw(std::uint64_t index, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& bgrx);

private:
    void drawBackdrop(std::int32_t width, std::int32_t height);

    std::int32_t portraitSide_ = 0;
    std::vector<std::uint8_t> portrait_;  // RGB rows
    // The parts that never move, drawn once per frame size.
    std::int32_t backdropWidth_ = 0;
    std::int32_t backdropHeight_ = 0;
    std::vector<std::uint8_t> backdrop_;  // BGRX rows
};

}  // namespace lumetra
