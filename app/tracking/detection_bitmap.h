#pragma once
// The small grey picture the face detector looks at, and the way its face rectangles are
// carried back to the image: detection costs little on 320 pixels, and faces close enough
// to matter for skin work are still many pixels tall there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/tracking/face_box.h"
#include "engine/image/image8.h"

namespace lumetra {

inline constexpr std::int32_t kDetectionLongSide = 320;
// Smaller bitmaps hold no face the detector could find; they are refused.
inline constexpr std::int32_t kDetectionMinSide = 32;

// One byte a pixel, rows top to bottom.
struct GreyBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct BitmapSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const BitmapSize&, const BitmapSize&) = default;
};

// The bitmap size for an image: scaled so the longer side is at most 320 (smaller images
// keep their size), the width rounded down to a multiple of 4 for the row alignment
// detectors like. Integer arithmetic throughout.
BitmapSize detectionBitmapSize(std::int32_t imageWidth, std::int32_t imageHeight);

// The image sampled to that size (nearest pixel) as grey (77 R + 150 G + 29 B) >> 8.
// Nothing when either side of the bitmap would be below kDetectionMinSide, or the image's
// pixel buffer is shorter than its size says.
std::optional<GreyBitmap> detectionBitmap(const plab::pipeline::Image8& image);

// The same into bitmap, reusing its storage; false, and bitmap unchanged, when refused.
bool detectionBitmap(const plab::pipeline::Image8& image, GreyBitmap& bitmap);

// A face rectangle as the detector reports it, in bitmap pixels; readable = false for one
// whose numbers could not be turned into a rectangle (the detector gave no finite box).
struct BitmapFace {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool readable = true;
    float score = 0;
};

struct ChosenFace {
    FaceBox box;         // in image pixels
    std::size_t index;   // which of the detector's faces it is
};

// The face of largest area once clipped to the bitmap and scaled to the image (signed
// integer division); faces starting outside the bitmap or unreadable are skipped, and of
// equal areas the earlier face wins. Nothing when no face has a positive area.
std::optional<ChosenFace> largestFace(std::span<const BitmapFace> faces, std::int32_t imageWidth,
                                      std::int32_t imageHeight, std::int32_t bitmapWidth, std::int32_t bitmapHeight);

}  // namespace lumetra
