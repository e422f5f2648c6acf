#pragma once
// Drawing a graded frame: scaled to fit the rectangle with its aspect kept, black bars
// around it. The frame's pixels are shown in place, never copied.

#include <cstdint>

#include "app/capture_api/capture_state.h"
#include "app/ui/canvas.h"

namespace lumetra::ui {

// Where a frame of this size lands in the rectangle: scale = min(width ratio, height ratio),
// each side truncated and at least 1, centred with integer division.
Rect fittedFrameRect(const Rect& rect, std::int32_t frameWidth, std::int32_t frameHeight);

// A black rectangle when there is no frame; otherwise the frame in fittedFrameRect and
// black bars around it, never under it (so the picture does not flicker).
void drawVideoFrame(Canvas& canvas, const Rect& rect, const PreviewFrame* frame);

// The same for a picture of BGRX bytes (B, G, R, unused per pixel, rows without padding),
// such as a photo thumbnail; null pixels or an empty size give a black rectangle.
void drawVideoFrame(Canvas& canvas, const Rect& rect, const std::uint8_t* bgrx, std::int32_t width,
                    std::int32_t height);

}  // namespace lumetra::ui
