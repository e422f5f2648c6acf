#pragma once
// Writing a whole buffer to a descriptor, however many calls it takes.

#include <string_view>

namespace lumetra {

// Writes every byte of bytes to fd, going on after interrupted calls; false on the first
// failing call, with errno saying why (a full disk: ENOSPC).
bool writeAll(int fd, std::string_view bytes);

}  // namespace lumetra
