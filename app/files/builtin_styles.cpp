#include "app/files/builtin_styles.h"

namespace lumetra {

LoadedStyle loadBuiltinStyle(int resource) {
    for (const BuiltinStyleResource& r : builtinStyleResources()) {
        if (r.number == resource) return parseGrade(r.text, {});
    }
    throw GradeFileError(GradeFileError::readFailed, "no built-in style " + std::to_string(resource));
}

}  // namespace lumetra
