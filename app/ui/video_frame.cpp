/*
 * Fits a frame into a rectangle, fills what is left with black and hands the pixels to the canvas.
 * The PreviewFrame overload checks the pixel count and passes the raw bytes to the pointer
 * overload, which checks the size, draws the bars and then the picture.
 */
#include "app/ui/video_frame.h"

#include <algorithm>

namespace lumetra::ui {

// A 1280x720 frame in a 640x480 rectangle: scale is min(0.5, 0.667) = 0.5, giving 640x360 placed
// 60 below the top. The frame's sides must not be zero; drawVideoFrame turns such sizes away
// first.
Rect fittedFrameRect(const Rect& rect, std::int32_t frameWidth, std::int32_t frameHeight) {
    const std::int32_t rw = rect.width, rh = rect.height;
    const double scale = std::min(static_cast<double>(rw) / frameWidth, static_cast<double>(rh) / frameHeight);
    const auto width = std::max<std::int32_t>(1, static_cast<std::int32_t>(frameWidth * scale));
    const auto height = std::max<std::int32_t>(1, static_cast<std::int32_t>(frameHeight * scale));
    return {rect.x + (rw - width) / 2, rect.y + (rh - height) / 2, width, height};
}

void drawVideoFrame(Canvas& canvas, const Rect& rect, const PreviewFrame* frame) {
    // A frame that claims more pixels than it holds would make the canvas read past the buffer.
    if (frame == nullptr ||
        frame->pixels.size() != static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height)) {
        canvas.fill(RectF(rect), colors::black);
        return;
    }
    drawVideoFrame(canvas, rect, reinterpret_cast<const std::uint8_t*>(frame->pixels.data()), frame->width,
                   frame->height);
}

void drawVideoFrame(Canvas& canvas, const Rect& rect, const std::uint8_t* bgrx, std::int32_t width,
                    std::int32_t height) {
    if (bgrx == nullptr || width <= 0 || height <= 0) {
        canvas.fill(RectF(rect), colors::black);
        return;
    }
    const Rect target = fittedFrameRect(rect, width, height);
    // The bars: above and below the picture across the whole width, then beside it.
    const auto bar = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        // The minimum side of 1 can make the target larger than an empty rectangle, which gives
        // negative bar sizes; these are skipped.
        if (w > 0 && h > 0) canvas.fill(RectF(x, y, w, h), colors::black);
    };
    bar(rect.x, rect.y, rect.width, target.y - rect.y);
    bar(rect.x, target.bottom(), rect.width, rect.bottom() - target.bottom());
    const std::int32_t top = std::max(rect.y, target.y), bottom = std::min(rect.bottom(), target.bottom());
    bar(rect.x, top, target.x - rect.x, bottom - top);
    bar(target.right(), top, rect.right() - target.right(), bottom - top);
    canvas.picture(target, bgrx, width, height);
}

}  // namespace lumetra::ui
