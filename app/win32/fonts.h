#pragma once
// The interface's four fonts at one dpi: label "Segoe UI" 10 pt, heading "Segoe UI" 12 pt
// semibold, small "Segoe UI" 9 pt and number "Consolas" 9 pt. Windows picks a face of the
// same kind where one is missing. Sizes are in points, so each dpi needs its own set.

#include <windows.h>

#include <array>

#include "app/ui/canvas.h"

namespace lumetra::win32shell {

inline constexpr unsigned kBaseDpi = 96;

// A dpi the system could not tell (0) is taken as the base dpi rather than giving
// zero-sized fonts and drawings.
inline unsigned usableDpi(unsigned dpi) { return dpi == 0 ? kBaseDpi : dpi; }

class Fonts {
public:
    explicit Fonts(unsigned dpi);
    ~Fonts();
    Fonts(Fonts&& other) noexcept;
    Fonts& operator=(Fonts&& other) noexcept;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The font of a role; a font Windows could not make is null, which GDI draws with the
    // DC's current font.
    HFONT get(ui::FontRole role) const;
    unsigned dpi() const { return dpi_; }

private:
    void release();

    unsigned dpi_;
    std::array<HFONT, 4> fonts_{};
};

}  // namespace lumetra::win32shell
