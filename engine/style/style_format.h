#pragma once
// Reading and writing style files: UTF-8 JSON documents with "format" "prismlab.style".
// Reading is tolerant (wrong or out-of-range values become warnings); writing starts
// from the text a document was read from, so keys this version does not know survive.

#include <string>
#include <string_view>

#include "engine/style/style.h"

namespace plab::style {

inline constexpr std::string_view kStyleFormat = "prismlab.style";
inline constexpr int kStyleVersion = 2;

StyleLoadResult parseStyle(std::string_view text);

// The document as file text: two-space indent, UTF-8 left unescaped, one final line feed.
std::string serializeStyle(const StyleDocument& document);

}  // namespace plab::style
