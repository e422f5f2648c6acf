#pragma once
// Interface texts are UTF-8, the encoding that Qt (QString::fromUtf8) and the terminal take.
// A table is a fixed array of pointers to string literals: static data, nothing to load or free,
// and the same slot numbering in every language.

#include <array>
#include <cstddef>
#include <tuple>

namespace lumetra {

template <std::size_t N>
using TextTable = std::array<const char*, N>;

// One text of a table by its name in the table's enumeration (MainText, GradeText, ...).
template <class Id, std::size_t N>
constexpr const char* text(const TextTable<N>& table, Id id) {
    static_assert(static_cast<std::size_t>(Id::count) == N, "the enumeration belongs to another table");
    return table[static_cast<std::size_t>(id)];
}

// Narrow literals are UTF-8 only when the compiler's execution character set is UTF-8 (the g++
// default; MSVC needs /utf-8). Stop the build rather than show mangled Russian text.
static_assert(sizeof("ё") == 3 && static_cast<unsigned char>("ё"[0]) == 0xD1 &&
                  static_cast<unsigned char>("ё"[1]) == 0x91,
              "interface texts need a UTF-8 execution character set");

}  // namespace lumetra
