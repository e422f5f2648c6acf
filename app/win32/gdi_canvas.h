#pragma once
// The drawing interface on a Windows device context: plain fills, text and pictures with
// GDI, everything anti-aliased with GDI+. Callers give device-independent pixels (96 per
// inch); the canvas scales them to the DC's device pixels at its dpi. Nothing is kept
// between calls: every GDI+ call makes and deletes its own objects on the DC.

#include <windows.h>

#include "app/ui/canvas.h"
#include "app/win32/fonts.h"

namespace lumetra::win32shell {

class GdiCanvas : public ui::Canvas {
public:
    // The fonts should be those of the same dpi. GDI+ must be running (DrawingContext) for
    // the anti-aliased calls; without it they draw nothing.
    GdiCanvas(HDC dc, unsigned dpi, const Fonts& fonts);

    // The opacities repeat ui::Canvas's defaults for calls made on a GdiCanvas itself.
    void fill(const ui::RectF& rect, ui::Rgb color) override;
    void fillPath(const ui::Path& path, ui::Rgb color, std::uint8_t opacity = 255) override;
    void strokePath(const ui::Path& path, ui::Rgb color, double width) override;
    void ellipse(const ui::RectF& rect, std::optional<ui::Rgb> fill, std::optional<ui::Rgb> outline, double width,
                 std::uint8_t fillOpacity = 255) override;
    void gradientBar(const ui::RectF& rect, double radius, ui::Rgb first, std::optional<ui::Rgb> middle,
                     ui::Rgb last) override;
    void text(const ui::RectF& rect, std::string_view text, ui::FontRole font, ui::Rgb color,
              ui::TextFormat format) override;
    double textWidth(std::string_view text, ui::FontRole font) override;
    void picture(const ui::Rect& target, const std::uint8_t* bgrx, std::int32_t width, std::int32_t height) override;
    void focusRect(const ui::RectF& rect, ui::Rgb color) override;

private:
    // A rectangle in device pixels, each edge rounded to the nearest pixel.
    RECT device(const ui::RectF& rect) const;

    HDC dc_;
    unsigned dpi_;
    double scale_;  // device pixels per device-independent pixel
    const Fonts& fonts_;
};

}  // namespace lumetra::win32shell
