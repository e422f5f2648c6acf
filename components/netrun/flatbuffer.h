#pragma once
// A bounds-checked reader of FlatBuffers tables, enough to read a TFLite model without
// generated code. Every offset is checked against the buffer, so a damaged or hostile file
// ends in a ModelError naming what was out of place, never in a read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/netrun/model_error.h"

namespace lumetra::netrun {

class FlatTable {
public:
    // The table whose position is `position` in `buffer`.
    FlatTable(std::span<const std::uint8_t> buffer, std::size_t position);
    // The root table of a buffer: its first four bytes hold the root's offset.
    static FlatTable root(std::span<const std::uint8_t> buffer);

    // Field n of the table, or the default when absent.
    std::int64_t integer(int field, int bytes, bool isSigned, std::int64_t fallback = 0) const;
    std::int32_t int32(int field, std::int32_t fallback = 0) const {
        return static_cast<std::int32_t>(integer(field, 4, true, fallback));
    }
    std::uint32_t uint32(int field, std::uint32_t fallback = 0) const {
        return static_cast<std::uint32_t>(integer(field, 4, false, fallback));
    }
    std::int8_t int8(int field, std::int8_t fallback = 0) const {
        return static_cast<std::int8_t>(integer(field, 1, true, fallback));
    }
    std::uint8_t uint8(int field, std::uint8_t fallback = 0) const {
        return static_cast<std::uint8_t>(integer(field, 1, false, fallback));
    }

    std::optional<FlatTable> table(int field) const;
    std::vector<FlatTable> tables(int field) const;
    std::vector<std::int32_t> int32s(int field) const;
    // A vector of bytes (a string's bytes, a buffer's data); empty when absent.
    std::span<const std::uint8_t> bytes(int field) const;
    std::string string(int field) const;

private:
    // The position of field n's value, or nothing when the table does not have it.
    std::optional<std::size_t> fieldPosition(int field) const;
    // The position a field's offset points to (tables, vectors, strings).
    std::optional<std::size_t> indirect(int field) const;
    // The element count and first element of the vector a field points to, elements of `size`.
    std::optional<std::pair<std::size_t, std::size_t>> vector(int field, std::size_t size) const;

    std::span<const std::uint8_t> buffer_;
    std::size_t position_;
    std::size_t vtable_;
    std::size_t vtableSize_;
};

// Little-endian reads at a checked position of the buffer.
std::uint64_t readUnsigned(std::span<const std::uint8_t> buffer, std::size_t position, int bytes);
void requireInside(std::span<const std::uint8_t> buffer, std::size_t position, std::size_t size);

}  // namespace lumetra::netrun
