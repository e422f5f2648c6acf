#pragma once
// A file operation that failed, told as the file's name and the reason ("out.png: Permission
// denied"). The style and photo layers pass the text on inside their own error types.

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "app/files/text_encoding.h"

namespace lumetra {

// The one way a message names the file it is about: "out.png: the file is read-only".
inline std::string inFile(const std::filesystem::path& path, std::string_view reason) {
    return utf8FromPath(path) + ": " + std::string(reason);
}

class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::string_view reason) : std::runtime_error(inFile(path, reason)) {}
};

// The system's reason for the error number, e.g. "No such file or directory".
inline std::string systemReason(int error = errno) { return std::generic_category().message(error); }

}  // namespace lumetra
