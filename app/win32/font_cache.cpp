/*
 * Builds a dpi's fonts on first request; returned references stay valid because entries are not
 * removed or replaced.
 */
#include "app/win32/font_cache.h"

#include <map>
#include <memory>

namespace lumetra::win32shell {

const Fonts& fontsAt(unsigned dpi) {
    static std::map<unsigned, std::unique_ptr<Fonts>> fonts;
    std::unique_ptr<Fonts>& slot = fonts[dpi];
    if (!slot) slot = std::make_unique<Fonts>(dpi);
    return *slot;
}

}  // namespace lumetra::win32shell
