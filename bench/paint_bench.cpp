// What the window pays to paint a graded frame: the preview (640 x 480 scaled into the
// 780 x 436 preview of the initial window, smooth) and the OBS output window (at its own
// size), each into a window-sized image as the raster paint engine does on screen.

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "app/ui/video_frame.h"
#include "app/window/qt_canvas.h"

namespace {

lumetra::PreviewFrame frame(int width, int height) {
    lumetra::PreviewFrame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    return f;
}

void paint(benchmark::State& state, int targetWidth, int targetHeight) {
    const lumetra::PreviewFrame source = frame(640, 480);
    QImage target(targetWidth, targetHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        lumetra::qtshell::QtCanvas canvas(painter);
        lumetra::ui::drawVideoFrame(canvas, {0, 0, targetWidth, targetHeight}, &source);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void preview(benchmark::State& state) { paint(state, 780, 436); }
void obsOutput(benchmark::State& state) { paint(state, 640, 480); }

BENCHMARK(preview)->Unit(benchmark::kMillisecond);
BENCHMARK(obsOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
