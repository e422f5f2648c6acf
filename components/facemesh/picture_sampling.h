#pragma once
// What the networks see of a picture: the whole picture letterboxed into the detector's square,
// and a turned square around a face cut out for the landmark network. Both write the network's
// float input directly (NHWC, RGB), each 8-bit value v becoming v * scale + offset.

#include <span>

#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

// How 8-bit values become network input values.
struct InputRange {
    float scale = 1.0f / 255.0f;
    float offset = 0;
};

// Where a picture lands in a square input: scaled to fit, aspect kept, centred.
struct Letterbox {
    int left = 0, top = 0, width = 0, height = 0;
};

Letterbox letterboxPlacement(int width, int height, int side);

// Fills `square` (side x side x 3 floats) with the letterboxed picture on black. Shrinking
// averages the covered area of every input pixel (no aliasing on a large frame); enlarging
// interpolates bilinearly. Throws FaceMeshError for an empty picture or a wrong buffer size.
Letterbox letterbox(const RgbImageView& image, int side, InputRange range, std::span<float> square);

// The square the landmark network sees, in picture pixels.
struct FaceRegion {
    float centreX = 0, centreY = 0;
    float side = 0;
    float rotation = 0;  // radians; the crop's x axis points along (cos, sin) in the picture
};

// Cuts the region out of the picture into `crop` (side x side x 3 floats), bilinearly; picture
// pixels outside count as black. Crop pixel centre (u + 0.5, v + 0.5) lands on the picture point
//   centre + region.side * ((u + 0.5) / side - 0.5) * xAxis + region.side * ((v + 0.5) / side - 0.5) * yAxis,
// whose pixel index is that point minus 0.5.
void cropRegion(const RgbImageView& image, const FaceRegion& region, int side, InputRange range,
                std::span<float> crop);

// A point of the crop (pixels, 0 to side) in the picture.
Point2 cropToPicture(Point2 p, const FaceRegion& region, int side);

}  // namespace lumetra::facemesh
