#pragma once
// The verdict text of the skin check. The caller passes the face text table of its
// language, so the engine stays free of the interface's text tables.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/analysis/skin_check.h"

namespace plab::skin {

// The face text table: 27 UTF-8 texts, slots 18 and 21..26 are used here. The format
// texts (23..26) must each take exactly one double.
using FaceTextTable = std::span<const char* const, 27>;

// Longest line of the verdict, in characters (Unicode code points).
inline constexpr std::size_t kSkinCheckLineLimit = 127;

// "Not enough skin samples" without a summary; otherwise the hue line, the saturation line
// and, when more than 1 % of the skin clips, the clipping line, joined by line feeds.
std::string skinCheckText(const std::optional<SkinSummary>& summary, FaceTextTable texts);

// `format` filled with `value` by printf rules, cut to at most kSkinCheckLineLimit code
// points without splitting a UTF-8 sequence.
std::string formatSkinCheckLine(const char* format, double value);

// The longest prefix of `text` holding at most `limit` code points that ends on a whole
// UTF-8 sequence.
std::string_view truncateUtf8(std::string_view text, std::size_t limit);

}  // namespace plab::skin
