#pragma once
// The small drawing kit behind the window's flat dark look: colours, anti-aliased rounded
// plates, circles, the water drop and eight line icons, and the four fonts. Every function
// draws with a painter the caller owns and keeps nothing between calls.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>

#include "app/ui/slider_table.h"

namespace lumetra::ui {

QColor toColor(Rgb rgb);

// The painting colours.
namespace colors {
inline constexpr Rgb panel = kPanel;
inline constexpr Rgb text = kText;
inline constexpr Rgb muted{166, 158, 174};
inline constexpr Rgb disabled{133, 124, 142};
inline constexpr Rgb divider{65, 59, 71};
inline constexpr Rgb plate{54, 50, 57};
inline constexpr Rgb pressedPlate{69, 63, 75};
inline constexpr Rgb accent{57, 124, 247};
inline constexpr Rgb pressedAccent{42, 92, 196};
inline constexpr Rgb activePlate{37, 54, 89};
inline constexpr Rgb toolPlate{40, 40, 57};
inline constexpr Rgb valueBlue{106, 158, 255};
inline constexpr Rgb linkBlue{113, 162, 255};
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb badge{24, 23, 27};
inline constexpr Rgb placeholder{221, 224, 228};
}  // namespace colors

enum class Icon { exposure, contrast, close, reset, save, apply, chevron, detail };

// A rounded rectangle: corner diameter min(2 * radius, width, height); nothing for an empty
// rectangle; a one-pixel border only when a border colour is given.
void rounded(QPainter& painter, const QRectF& rect, qreal radius, std::optional<Rgb> fill, std::optional<Rgb> border);
// An ellipse inscribed in the rectangle; fill and outline each only when given.
void circle(QPainter& painter, const QRectF& rect, std::optional<Rgb> fill, std::optional<Rgb> border, qreal penWidth);
// The outline of a water drop (the Saturation tool's glyph).
void drop(QPainter& painter, const QRectF& rect, Rgb color, qreal penWidth);
void icon(QPainter& painter, const QRectF& rect, Icon which, Rgb color);

// The window's fonts: "Segoe UI" and "Consolas" are asked for; the system's sans-serif and
// monospace faces stand in where they are missing, at the same point sizes.
struct Fonts {
    QFont label;    // 10 pt
    QFont heading;  // 12 pt semibold
    QFont small;    // 9 pt
    QFont number;   // 9 pt monospace
};
const Fonts& fonts();

// Text drawn on a transparent background; flags are Qt alignment and text flags. With
// elide set, a single line that does not fit ends in an ellipsis.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Rgb color, int flags,
              bool elide = false);

}  // namespace lumetra::ui
