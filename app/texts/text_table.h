#pragma once
// Interface texts are UTF-8, the encoding that Qt (QString::fromUtf8) and the terminal take.
// A table is a fixed array of pointers to string literals: static data, nothing to load or free,
// and the same slot numbering in every language.

#include <array>
#include <cstddef>

namespace lumetra {

template <std::size_t N>
using TextTable = std::array<const char*, N>;

// Narrow literals are UTF-8 only when the compiler's execution character set is UTF-8 (the g++
// default; MSVC needs /utf-8). Stop the build rather than show mangled Russian text.
static_assert(sizeof("ё") == 3 && static_cast<unsigned char>("ё"[0]) == 0xD1 &&
                  static_cast<unsigned char>("ё"[1]) == 0x91,
              "interface texts need a UTF-8 execution character set");

}  // namespace lumetra
