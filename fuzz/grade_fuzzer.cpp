// Feeds arbitrary bytes to the grade loader as a built-in style would be loaded (no folder,
// so no file look-up). It may only fail with GradeFileError of the style or LUT kind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/files/grade_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const lumetra::LoadedStyle loaded = lumetra::parseGrade(text, {});
        if (loaded.lut && loaded.lut->table.size() != static_cast<std::size_t>(loaded.lut->size) *
                                                         static_cast<std::size_t>(loaded.lut->size) *
                                                         static_cast<std::size_t>(loaded.lut->size)) {
            std::abort();
        }
    } catch (const lumetra::GradeFileError& error) {
        if (error.kind != lumetra::GradeFileError::invalidStyle && error.kind != lumetra::GradeFileError::invalidLut) {
            std::abort();
        }
    }
    return 0;
}
