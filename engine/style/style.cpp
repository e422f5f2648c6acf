/*
 * Gives an HSL channel its name and tests whether both zone corrections are zero; a channel
 * outside the table yields an empty name.
 */
#include "engine/style/style.h"

namespace plab::style {

std::string_view hslChannelName(HslChannel channel) {
    const auto index = static_cast<std::size_t>(channel);
    return index < kChannelNames.size() ? kChannelNames[index] : std::string_view{};
}

bool Zones::isZero() const {
    const auto zero = [](const ZoneAdjustment& z) {
        return z.exposure == 0 && z.temperature == 0 && z.tint == 0 && z.saturation == 0;
    };
    return zero(skin) && zero(rest);
}

}  // namespace plab::style
