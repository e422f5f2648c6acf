#pragma once
// The detail of a failed file operation: what was tried, on which path, and the system's
// reason ("cannot open /x/a.json: Permission denied"). Every platform layer leaves its
// reason in errno, so the texts read the same on every system.

#include <filesystem>
#include <string>

namespace lumetra {

std::string systemError(const std::string& what, const std::filesystem::path& path);

}  // namespace lumetra
