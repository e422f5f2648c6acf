#pragma once
// UTF-8, the text of the whole program, to and from UTF-16, the text of Windows' wide
// calls. A broken sequence becomes U+FFFD instead of failing: a file name or a message is
// still shown, with a replacement mark where it could not be read.

#include <string>
#include <string_view>

namespace lumetra::win32shell {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace lumetra::win32shell
