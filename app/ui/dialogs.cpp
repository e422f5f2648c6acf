#include "app/ui/dialogs.h"

#include <string_view>
#include <vector>

#include "app/texts/file_filter.h"

namespace lumetra::ui {

std::filesystem::path savedPath(const Dialogs::SaveChoice& choice, const char* filters) {
    std::filesystem::path path = choice.path;
    const std::vector<FileFilter> list = fileFilters(filters);
    if (path.has_extension() || list.empty()) return path;
    // A filter the list does not have counts as its first one.
    const bool known = choice.filter >= 1 && static_cast<std::size_t>(choice.filter) <= list.size();
    std::string_view pattern = list[known ? static_cast<std::size_t>(choice.filter - 1) : 0].patterns;
    pattern = pattern.substr(0, pattern.find(';'));
    if (pattern.starts_with("*.")) path += std::string(pattern.substr(1));
    return path;
}

}  // namespace lumetra::ui
