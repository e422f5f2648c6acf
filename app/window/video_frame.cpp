#include "app/window/video_frame.h"

#include <QRegion>
#include <algorithm>

namespace lumetra::ui {

QImage frameImage(const PreviewFrame& frame) {
    // RGB32 is 0xffRRGGBB; the top byte of our words is 0 and is never read as alpha.
    return QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height, frame.width * 4,
                  QImage::Format_RGB32);
}

QRect fittedFrameRect(const QRect& rect, int frameWidth, int frameHeight) {
    const int rw = rect.width(), rh = rect.height();
    const double scale = std::min(static_cast<double>(rw) / frameWidth, static_cast<double>(rh) / frameHeight);
    const int width = std::max(1, static_cast<int>(frameWidth * scale));
    const int height = std::max(1, static_cast<int>(frameHeight * scale));
    return QRect(rect.left() + (rw - width) / 2, rect.top() + (rh - height) / 2, width, height);
}

void drawVideoFrame(QPainter& painter, const QRect& rect, const PreviewFrame* frame) {
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0 ||
        frame->pixels.size() != static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height)) {
        painter.fillRect(rect, Qt::black);
        return;
    }
    const QRect target = fittedFrameRect(rect, frame->width, frame->height);
    painter.save();
    // Bars only: the picture area is never filled, so it does not flicker.
    painter.setClipRegion(QRegion(rect).subtracted(QRegion(target)));
    painter.fillRect(rect, Qt::black);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != QSize(frame->width, frame->height));
    painter.drawImage(target, frameImage(*frame));
    painter.restore();
}

}  // namespace lumetra::ui
