#pragma once
// File dialog filters are stored as one string of NUL-separated pairs, ended by an empty entry:
// "description\0patterns\0description\0patterns\0\0" (patterns like "*.jpg;*.jpeg"). Anything
// that stops at the first NUL would see only the first description, so every reader of a filter
// goes through fileFilters().

#include <string_view>
#include <vector>

namespace lumetra {

struct FileFilter {
    std::string_view description;
    std::string_view patterns;  // semicolon-separated, e.g. "*.png;*.jpg;*.jpeg"
};

// The pairs of a filter string, in order. A description without patterns (a malformed list)
// gets empty patterns rather than reading past the end.
inline std::vector<FileFilter> fileFilters(const char* list) {
    std::vector<FileFilter> filters;
    if (list == nullptr) return filters;
    const char* cursor = list;
    while (*cursor != '\0') {
        FileFilter filter;
        filter.description = cursor;
        cursor += filter.description.size() + 1;
        if (*cursor != '\0') {
            filter.patterns = cursor;
            cursor += filter.patterns.size() + 1;
        }
        filters.push_back(filter);
    }
    return filters;
}

}  // namespace lumetra
