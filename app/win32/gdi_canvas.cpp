#include "app/win32/gdi_canvas.h"

#include <gdiplus.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <variant>

#include "app/ui/drawing_kit.h"
#include "app/win32/wide_text.h"

namespace lumetra::win32shell {

namespace {

using namespace Gdiplus::DllExports;
using Gdiplus::GpBrush;
using Gdiplus::GpGraphics;
using Gdiplus::GpPath;
using Gdiplus::GpPen;

// GDI+ objects of one call, deleted on every way out of it.
struct GraphicsDeleter {
    void operator()(GpGraphics* g) const { GdipDeleteGraphics(g); }
};
struct PathDeleter {
    void operator()(GpPath* p) const { GdipDeletePath(p); }
};
struct BrushDeleter {
    void operator()(GpBrush* b) const { GdipDeleteBrush(b); }
};
struct PenDeleter {
    void operator()(GpPen* p) const { GdipDeletePen(p); }
};
using Graphics = std::unique_ptr<GpGraphics, GraphicsDeleter>;
using PathHandle = std::unique_ptr<GpPath, PathDeleter>;
using Brush = std::unique_ptr<GpBrush, BrushDeleter>;
using Pen = std::unique_ptr<GpPen, PenDeleter>;

COLORREF colorref(ui::Rgb c) { return RGB(c.r, c.g, c.b); }

Gdiplus::ARGB argb(ui::Rgb c, std::uint8_t alpha = 255) {
    return (Gdiplus::ARGB{alpha} << 24) | (Gdiplus::ARGB{c.r} << 16) | (Gdiplus::ARGB{c.g} << 8) | c.b;
}

float real(double v) { return static_cast<float>(v); }

// A coordinate in device pixels. Absurd values (far off any screen, or not a number) are
// pinned instead of overflowing the integer.
int devicePixels(double dip, double scale) {
    const double v = dip * scale;
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

// An edge of a picture's target in device pixels: MulDiv rounds to whole pixels, so a frame
// whose target has its own size in device pixels is copied one to one.
int pictureEdge(std::int64_t dip, unsigned dpi) {
    constexpr std::int64_t kLimit = 100'000'000;  // keeps MulDiv's product in range
    return MulDiv(static_cast<int>(std::clamp(dip, -kLimit, kLimit)), static_cast<int>(dpi), kBaseDpi);
}

// GDI+ on the DC for one call: anti-aliased, in device-independent pixels. Pixel centres
// sit at half coordinates, so a shape on whole coordinates has its edges on pixel edges.
Graphics graphicsOn(HDC dc, double scale) {
    GpGraphics* raw = nullptr;
    if (GdipCreateFromHDC(dc, &raw) != Gdiplus::Ok) return nullptr;
    Graphics graphics(raw);
    GdipSetSmoothingMode(raw, Gdiplus::SmoothingModeAntiAlias);
    GdipSetPixelOffsetMode(raw, Gdiplus::PixelOffsetModeHalf);
    GdipScaleWorldTransform(raw, real(scale), real(scale), Gdiplus::MatrixOrderPrepend);
    return graphics;
}

Brush solidBrush(ui::Rgb color, std::uint8_t alpha) {
    Gdiplus::GpSolidFill* raw = nullptr;
    if (GdipCreateSolidFill(argb(color, alpha), &raw) != Gdiplus::Ok) return nullptr;
    return Brush(raw);
}

// A pen in world units (so it scales with the dpi) with round caps and joins.
Pen roundPen(ui::Rgb color, double width) {
    GpPen* raw = nullptr;
    if (GdipCreatePen1(argb(color), real(width), Gdiplus::UnitWorld, &raw) != Gdiplus::Ok) return nullptr;
    GdipSetPenLineCap197819(raw, Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
    GdipSetPenLineJoin(raw, Gdiplus::LineJoinRound);
    return Pen(raw);
}

// Where an arc starts or ends: GDI+ measures its angles on the ellipse itself (the true
// angle from the centre), not as the ellipse's parameter.
ui::PointF arcPoint(const ui::RectF& ellipse, double degrees) {
    const double a = ellipse.width / 2;
    const double b = ellipse.height / 2;
    const double t = degrees * std::numbers::pi / 180;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double across = std::hypot(b * c, a * s);
    const double r = across > 0 ? a * b / across : 0;
    return {ellipse.x + a + r * c, ellipse.y + b + r * s};
}

// A GDI+ path has no current point of its own: it is kept here, as the window's paths
// expect it (a line or curve starts where the last element ended, a moved-to point starts
// the next figure, a closed figure leaves the current point at its start).
class PathBuilder {
public:
    explicit PathBuilder(GpPath* path) : path_(path) {}

    void operator()(const ui::Path::MoveTo& e) {
        GdipStartPathFigure(path_);
        current_ = figureStart_ = e.to;
        movedTo_ = true;
    }
    void operator()(const ui::Path::LineTo& e) {
        GdipAddPathLine(path_, real(current_.x), real(current_.y), real(e.to.x), real(e.to.y));
        current_ = e.to;
        movedTo_ = false;
    }
    void operator()(const ui::Path::CubicTo& e) {
        GdipAddPathBezier(path_, real(current_.x), real(current_.y), real(e.control1.x), real(e.control1.y),
                          real(e.control2.x), real(e.control2.y), real(e.to.x), real(e.to.y));
        current_ = e.to;
        movedTo_ = false;
    }
    void operator()(const ui::Path::ArcTo& e) {
        const ui::PointF start = arcPoint(e.ellipse, e.start);
        if (e.startsFigure) {
            GdipStartPathFigure(path_);
            figureStart_ = start;
        } else if (movedTo_) {
            // GDI+ joins an arc to the last point of its figure itself; a figure that has
            // only been moved to has no point yet, so the joining line is added here.
            GdipAddPathLine(path_, real(current_.x), real(current_.y), real(start.x), real(start.y));
        }
        const ui::RectF& r = e.ellipse;
        GdipAddPathArc(path_, real(r.x), real(r.y), real(r.width), real(r.height), real(e.start), real(e.sweep));
        current_ = arcPoint(e.ellipse, e.start + e.sweep);
        movedTo_ = false;
    }
    void operator()(const ui::Path::Close&) {
        GdipClosePathFigure(path_);
        current_ = figureStart_;
        movedTo_ = true;
    }

private:
    GpPath* path_;
    ui::PointF current_{};
    ui::PointF figureStart_{};
    bool movedTo_ = false;  // the current point was moved to and begins the next figure
};

PathHandle gdiplusPath(const ui::Path& path) {
    GpPath* raw = nullptr;
    // Alternate (even-odd) filling, as the window's other painters fill.
    if (GdipCreatePath(Gdiplus::FillModeAlternate, &raw) != Gdiplus::Ok) return nullptr;
    PathHandle handle(raw);
    PathBuilder builder(raw);
    for (const ui::Path::Element& element : path.elements()) std::visit(builder, element);
    return handle;
}

}  // namespace

GdiCanvas::GdiCanvas(HDC dc, unsigned dpi, const Fonts& fonts)
    : dc_(dc), dpi_(usableDpi(dpi)), scale_(static_cast<double>(dpi_) / kBaseDpi), fonts_(fonts) {}

RECT GdiCanvas::device(const ui::RectF& rect) const {
    return {devicePixels(rect.x, scale_), devicePixels(rect.y, scale_), devicePixels(rect.right(), scale_),
            devicePixels(rect.bottom(), scale_)};
}

void GdiCanvas::fill(const ui::RectF& rect, ui::Rgb color) {
    const RECT r = device(rect);
    if (r.right <= r.left || r.bottom <= r.top) return;
    const COLORREF previous = SetDCBrushColor(dc_, colorref(color));
    if (previous == CLR_INVALID) return;
    FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc_, previous);
}

void GdiCanvas::fillPath(const ui::Path& path, ui::Rgb color, std::uint8_t opacity) {
    if (path.empty()) return;
    const Graphics graphics = graphicsOn(dc_, scale_);
    const PathHandle shape = gdiplusPath(path);
    const Brush brush = solidBrush(color, opacity);
    if (!graphics || !shape || !brush) return;
    GdipFillPath(graphics.get(), brush.get(), shape.get());
}

void GdiCanvas::strokePath(const ui::Path& path, ui::Rgb color, double width) {
    if (path.empty()) return;
    const Graphics graphics = graphicsOn(dc_, scale_);
    const PathHandle shape = gdiplusPath(path);
    const Pen pen = roundPen(color, width);
    if (!graphics || !shape || !pen) return;
    GdipDrawPath(graphics.get(), pen.get(), shape.get());
}

void GdiCanvas::ellipse(const ui::RectF& rect, std::optional<ui::Rgb> fill, std::optional<ui::Rgb> outline,
                        double width, std::uint8_t fillOpacity) {
    if (rect.empty() || (!fill && !outline)) return;
    const Graphics graphics = graphicsOn(dc_, scale_);
    if (!graphics) return;
    const float x = real(rect.x), y = real(rect.y), w = real(rect.width), h = real(rect.height);
    if (fill) {
        const Brush brush = solidBrush(*fill, fillOpacity);
        if (brush) GdipFillEllipse(graphics.get(), brush.get(), x, y, w, h);
    }
    if (outline) {
        const Pen pen = roundPen(*outline, width);
        if (pen) GdipDrawEllipse(graphics.get(), pen.get(), x, y, w, h);
    }
}

void GdiCanvas::gradientBar(const ui::RectF& rect, double radius, ui::Rgb first, std::optional<ui::Rgb> middle,
                            ui::Rgb last) {
    if (rect.empty()) return;
    const Graphics graphics = graphicsOn(dc_, scale_);
    if (!graphics) return;
    const Gdiplus::GpRectF area(real(rect.x), real(rect.y), real(rect.width), real(rect.height));
    Gdiplus::GpLineGradient* raw = nullptr;
    // Mirrored beyond its ends, so an edge pixel that samples just outside the rectangle
    // still gets the colour of its own end, never the other end's.
    if (GdipCreateLineBrushFromRect(&area, argb(first), argb(last), Gdiplus::LinearGradientModeHorizontal,
                                    Gdiplus::WrapModeTileFlipX, &raw) != Gdiplus::Ok) {
        return;
    }
    const Brush brush(raw);
    if (middle) {
        const Gdiplus::ARGB colors[3] = {argb(first), argb(*middle), argb(last)};
        const Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
        GdipSetLinePresetBlend(raw, colors, positions, 3);
    }
    const ui::Path outline = ui::roundedPath(rect, radius);
    if (outline.empty()) {
        // No rounding at all: a plain bar.
        GdipFillRectangle(graphics.get(), brush.get(), area.X, area.Y, area.Width, area.Height);
        return;
    }
    if (const PathHandle shape = gdiplusPath(outline)) GdipFillPath(graphics.get(), brush.get(), shape.get());
}

void GdiCanvas::text(const ui::RectF& rect, std::string_view text, ui::FontRole font, ui::Rgb color,
                     ui::TextFormat format) {
    const std::wstring wide = widen(text);
    RECT box = device(rect);
    if (wide.empty() || box.right <= box.left || box.bottom <= box.top) return;
    const int length = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX));

    using H = ui::TextFormat::Horizontal;
    UINT flags = DT_NOPREFIX;  // an "&" is shown, never taken as a mnemonic
    flags |= format.horizontal == H::left ? DT_LEFT : format.horizontal == H::right ? DT_RIGHT : DT_CENTER;
    if (format.wrap) flags |= DT_WORDBREAK;
    if (format.elide) flags |= DT_END_ELLIPSIS;

    const int saved = SaveDC(dc_);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colorref(color));
    if (const HFONT handle = fonts_.get(font)) SelectObject(dc_, handle);
    if (format.vertical == ui::TextFormat::Vertical::center) {
        if (format.wrap) {
            // DT_VCENTER works on single lines only: the wrapped block is measured and
            // centred here (from the top when it is taller than the box).
            RECT measured = box;
            DrawTextW(dc_, wide.data(), length, &measured, flags | DT_CALCRECT);
            const int spare = (box.bottom - box.top) - (measured.bottom - measured.top);
            if (spare > 0) box.top += spare / 2;
        } else {
            flags |= DT_VCENTER | DT_SINGLELINE;
        }
    }
    DrawTextW(dc_, wide.data(), length, &box, flags);
    RestoreDC(dc_, saved);
}

double GdiCanvas::textWidth(std::string_view text, ui::FontRole font) {
    const std::wstring wide = widen(text);
    if (wide.empty()) return 0;
    const int saved = SaveDC(dc_);
    if (const HFONT handle = fonts_.get(font)) SelectObject(dc_, handle);
    SIZE size{};
    const BOOL measured =
        GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX)), &size);
    RestoreDC(dc_, saved);
    return measured ? size.cx / scale_ : 0;
}

void GdiCanvas::picture(const ui::Rect& target, const std::uint8_t* bgrx, std::int32_t width, std::int32_t height) {
    if (bgrx == nullptr || width <= 0 || height <= 0 || target.empty()) return;
    const int left = pictureEdge(target.x, dpi_);
    const int top = pictureEdge(target.y, dpi_);
    const int right = pictureEdge(std::int64_t{target.x} + target.width, dpi_);
    const int bottom = pictureEdge(std::int64_t{target.y} + target.height, dpi_);
    if (right <= left || bottom <= top) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    const int saved = SaveDC(dc_);
    if (right - left == width && bottom - top == height) {
        // The same size: every pixel copied exactly.
        SetStretchBltMode(dc_, COLORONCOLOR);
    } else {
        // Smooth scaling; HALFTONE needs the brush origin set after the mode.
        SetStretchBltMode(dc_, HALFTONE);
        SetBrushOrgEx(dc_, 0, 0, nullptr);
    }
    StretchDIBits(dc_, left, top, right - left, bottom - top, 0, 0, width, height, bgrx, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    RestoreDC(dc_, saved);
}

void GdiCanvas::focusRect(const ui::RectF& rect, ui::Rgb color) {
    const RECT r = device(rect);
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Every other device pixel in the colour; DrawFocusRect would invert the pixels
    // instead, which shows badly on the dark plates.
    const LOGBRUSH brush{BS_SOLID, colorref(color), 0};
    const HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
    if (pen == nullptr) return;
    const int saved = SaveDC(dc_);
    SetBkMode(dc_, TRANSPARENT);
    SelectObject(dc_, pen);
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    Rectangle(dc_, r.left, r.top, r.right, r.bottom);
    RestoreDC(dc_, saved);
    DeleteObject(pen);
}

}  // namespace lumetra::win32shell
