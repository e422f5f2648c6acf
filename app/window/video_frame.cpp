#include "app/window/video_frame.h"

#include <QRegion>
#include <algorithm>

namespace lumetra::ui {

QRect fittedFrameRect(const QRect& rect, int frameWidth, int frameHeight) {
    const int rw = rect.width(), rh = rect.height();
    const double scale = std::min(static_cast<double>(rw) / frameWidth, static_cast<double>(rh) / frameHeight);
    const int width = std::max(1, static_cast<int>(frameWidth * scale));
    const int height = std::max(1, static_cast<int>(frameHeight * scale));
    return QRect(rect.left() + (rw - width) / 2, rect.top() + (rh - height) / 2, width, height);
}

void drawVideoFrame(QPainter& painter, const QRect& rect, const PreviewFrame* frame) {
    if (frame == nullptr ||
        frame->pixels.size() != static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height)) {
        painter.fillRect(rect, Qt::black);
        return;
    }
    drawVideoFrame(painter, rect, reinterpret_cast<const std::uint8_t*>(frame->pixels.data()), frame->width,
                   frame->height);
}

void drawVideoFrame(QPainter& painter, const QRect& rect, const std::uint8_t* bgrx, int width, int height) {
    if (bgrx == nullptr || width <= 0 || height <= 0) {
        painter.fillRect(rect, Qt::black);
        return;
    }
    const QRect target = fittedFrameRect(rect, width, height);
    painter.save();
    // Bars only: the picture area is never filled, so it does not flicker.
    painter.setClipRegion(QRegion(rect).subtracted(QRegion(target)));
    painter.fillRect(rect, Qt::black);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != QSize(width, height));
    // The pixels are shown in place: RGB32 reads B, G, R and ignores the fourth byte.
    painter.drawImage(target, QImage(bgrx, width, height, width * 4, QImage::Format_RGB32));
    painter.restore();
}

}  // namespace lumetra::ui
