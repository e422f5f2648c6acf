#include "engine/render/srgb_bytes.h"

#include "engine/core/color_math.h"

namespace plab::pipeline {

const std::array<float, 256>& decodedBytes() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (std::size_t b = 0; b < values.size(); ++b) values[b] = plsh::srgbDecode(static_cast<float>(b) / 255.0f);
        return values;
    }();
    return table;
}

}  // namespace plab::pipeline
