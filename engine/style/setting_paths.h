#pragma once
// Text paths to single grading values: the scene names "exposure", "temperature", "tint",
// or a dotted path inside a style file's "params" object such as "hsl.red.h".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/style/json.h"
#include "engine/style/style.h"

namespace plab::style {

// prefix + "." + key, or the key alone when the prefix is empty.
std::string joinPath(std::string_view prefix, std::string_view key);

// The value at the path under the document's "params" object, or null when any step is
// not an object holding that key.
const Json* findParam(const Json& document, std::string_view path);

// The integer at the path (a boolean reads as 0 or 1); none for groups, texts, arrays,
// fractional numbers and unknown paths.
std::optional<std::int32_t> readSetting(const StyleDocument& document, const SceneCorrection& scene,
                                        std::string_view path);

// Sets one value from its text. The value must be of the setting's kind: true or false (or 1
// or 0) for a flag, a whole number for a whole-number setting, [r, g, b] for a colour; text
// settings cannot be set. The style is then written out and read back, so the reader's usual
// clamping applies and its warnings are appended. Returns the error text (naming the path
// and what it takes) on failure, in which case nothing was changed.
std::optional<std::string> applyOverride(StyleDocument& document, SceneCorrection& scene,
                                         std::string_view path, std::string_view valueText,
                                         std::vector<std::string>& warnings);

}  // namespace plab::style
