#include "engine/analysis/skin_check_text.h"

#include <cmath>
#include <cstdio>

namespace plab::skin {
namespace {

constexpr std::size_t kNotEnoughSamples = 18;
constexpr std::size_t kHueInRange = 21;
constexpr std::size_t kLittleColour = 22;
constexpr std::size_t kYellowGreenShift = 23;
constexpr std::size_t kRedMagentaShift = 24;
constexpr std::size_t kSaturationChange = 25;
constexpr std::size_t kClippedHighlights = 26;

constexpr float kColourlessChroma = 0.015f;
constexpr float kClipLineShare = 0.01f;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Length of the UTF-8 sequence a lead byte announces (1 for ASCII and stray bytes).
std::size_t sequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if (b >= 0xF0u && b < 0xF8u) return 4;
    if (b >= 0xE0u) return b < 0xF0u ? 3 : 1;
    if (b >= 0xC0u) return 2;
    return 1;
}

}  // namespace

std::string_view truncateUtf8(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    std::size_t count = 0;
    while (end < text.size() && count < limit) {
        const std::size_t length = sequenceLength(text[end]);
        // A sequence cut short by the end of the text is not a whole character.
        if (end + length > text.size()) break;
        std::size_t next = end + 1;
        while (next < end + length && isContinuationByte(text[next])) ++next;
        end = next;
        ++count;
    }
    return text.substr(0, end);
}

std::string formatSkinCheckLine(const char* format, double value) {
    // Room for the longest line the limit allows (four bytes a code point) and the NUL, so
    // that the bytes cut off by snprintf are always past the limit.
    char buffer[kSkinCheckLineLimit * 4 + 1];
    const int written = std::snprintf(buffer, sizeof buffer, format, value);
    if (written < 0) return {};
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(written), sizeof buffer - 1);
    return std::string(truncateUtf8(std::string_view(buffer, length), kSkinCheckLineLimit));
}

std::string skinCheckText(const std::optional<SkinSummary>& summary, FaceTextTable texts) {
    if (!summary) return std::string(truncateUtf8(texts[kNotEnoughSamples], kSkinCheckLineLimit));

    std::string text;
    if (summary->chroma < kColourlessChroma) {
        text = truncateUtf8(texts[kLittleColour], kSkinCheckLineLimit);
    } else if (summary->hueZone != 0) {
        const std::size_t slot = summary->hueShift > 0.0f ? kYellowGreenShift : kRedMagentaShift;
        text = formatSkinCheckLine(texts[slot], std::abs(static_cast<double>(summary->hueShift)));
    } else {
        text = truncateUtf8(texts[kHueInRange], kSkinCheckLineLimit);
    }
    text += '\n';
    text += formatSkinCheckLine(texts[kSaturationChange], (static_cast<double>(summary->chromaRatio) - 1.0) * 100.0);
    if (summary->clipShare > kClipLineShare) {
        text += '\n';
        text += formatSkinCheckLine(texts[kClippedHighlights], static_cast<double>(summary->clipShare) * 100.0);
    }
    return text;
}

}  // namespace plab::skin
