#pragma once
// Drawing a graded frame: scaled to fit the rectangle with its aspect kept, black bars
// around it. The frame's pixels are shown in place, never copied.

#include <QImage>
#include <QPainter>
#include <QRect>

#include "app/capture_api/capture_state.h"

namespace lumetra::ui {

// Where a frame of this size lands in the rectangle: scale = min(width ratio, height ratio),
// each side truncated and at least 1, centred with integer division.
QRect fittedFrameRect(const QRect& rect, int frameWidth, int frameHeight);

// Fills the rectangle black when there is no frame; otherwise draws the frame into
// fittedFrameRect and the bars around it, never under it.
void drawVideoFrame(QPainter& painter, const QRect& rect, const PreviewFrame* frame);

// The same for a picture of BGRX bytes (B, G, R, unused per pixel, rows without padding),
// such as a photo thumbnail; null pixels or an empty size give a black rectangle.
void drawVideoFrame(QPainter& painter, const QRect& rect, const std::uint8_t* bgrx, int width, int height);

}  // namespace lumetra::ui
