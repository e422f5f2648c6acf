// Feeds arbitrary bytes to the style reader. A failure must say why; a success must write
// a file that reads back without error, and writing that again must give the same text
// (the writer keeps what it read, so a second save changes nothing). Where the JSON library
// also takes the text, the reader's document must be the library's: the reader decodes long
// strings and long numbers itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/style/json.h"
#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<plab::style::Json> ours = plab::style::parseJson(text)) {
        if (plab::style::Json::accept(text)) require(*ours == plab::style::Json::parse(text));
    }
    const plab::style::StyleLoadResult result = plab::style::parseStyle(text);
    if (!result.document) {
        require(!result.error.empty());
        return 0;
    }
    const std::string once = plab::style::serializeStyle(*result.document);
    const plab::style::StyleLoadResult again = plab::style::parseStyle(once);
    require(again.document.has_value());
    require(plab::style::serializeStyle(*again.document) == once);

    // Overriding a value never breaks the document either.
    plab::style::StyleDocument document = *again.document;
    plab::style::SceneCorrection scene;
    std::vector<std::string> warnings;
    if (!plab::style::applyOverride(document, scene, "contrast", "150", warnings)) {
        require(plab::style::readSetting(document, scene, "contrast") == 100);
    }
    return 0;
}
