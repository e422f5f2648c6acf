/*
 * Resolves numbered fields of a FlatBuffers table by following the format's offsets through a
 * borrowed byte buffer. The constructor locates the vtable, fieldPosition looks a field up in it,
 * indirect follows the offset stored there, and vector adds the element count; the public getters
 * build on these steps. Reads go through readUnsigned, which has requireInside check the range
 * first. Tables and byte spans only refer to the buffer, so it must outlive them.
 */
#include "components/netrun/flatbuffer.h"

#include <limits>

namespace lumetra::netrun {

namespace {

// No table or vector of a model this runtime reads comes near this many elements; a count
// beyond it is damage, and refusing it early keeps every size computation small.
constexpr std::size_t kMaxElements = std::size_t{1} << 28;

}  // namespace

void requireInside(std::span<const std::uint8_t> buffer, std::size_t position, std::size_t size) {
    // Subtracting after the first test avoids position + size, which could wrap. For 10 bytes,
    // position 8 with size 3 fails because 3 > 2, while size 0 at position 10 passes.
    if (position > buffer.size() || size > buffer.size() - position) {
        throw ModelError("the flatbuffer points outside itself (byte " + std::to_string(position) + ", " +
                         std::to_string(size) + " bytes, of " + std::to_string(buffer.size()) + ")");
    }
}

std::uint64_t readUnsigned(std::span<const std::uint8_t> buffer, std::size_t position, int bytes) {
    requireInside(buffer, position, static_cast<std::size_t>(bytes));
    std::uint64_t value = 0;
    // Going from the last byte to the first gives the same result on any host byte order: bytes 34
    // 12 (hex) build 0x12, then 0x1234. The width must not exceed 8.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | buffer[position + static_cast<std::size_t>(i)];
    return value;
}

FlatTable::FlatTable(std::span<const std::uint8_t> buffer, std::size_t position) : buffer_(buffer), position_(position) {
    // The table starts with a signed offset back to its vtable.
    const auto back = static_cast<std::int32_t>(readUnsigned(buffer_, position_, 4));
    // The offset is subtracted and may be negative: from position 100, 20 leads to 80 and -20 to
    // 120. Signed 64-bit arithmetic lets a result before the buffer show up as negative.
    const std::int64_t vtable = static_cast<std::int64_t>(position_) - back;
    if (vtable < 0) throw ModelError("a flatbuffer table's vtable lies before the buffer");
    vtable_ = static_cast<std::size_t>(vtable);
    vtableSize_ = static_cast<std::size_t>(readUnsigned(buffer_, vtable_, 2));
    // The first four bytes hold the vtable's own size and the table's size; two-byte field slots
    // follow, hence the minimum and the even size.
    if (vtableSize_ < 4 || vtableSize_ % 2 != 0) throw ModelError("a flatbuffer vtable is malformed");
    requireInside(buffer_, vtable_, vtableSize_);
}

FlatTable FlatTable::root(std::span<const std::uint8_t> buffer) {
    return FlatTable(buffer, static_cast<std::size_t>(readUnsigned(buffer, 0, 4)));
}

std::optional<std::size_t> FlatTable::fieldPosition(int field) const {
    // Field 3 has its slot at 4 + 2 * 3 = 10, so the vtable needs at least 12 bytes to contain it.
    // A shorter vtable means the field is absent, just as a stored 0 does.
    const std::size_t slot = 4 + 2 * static_cast<std::size_t>(field);
    if (slot + 2 > vtableSize_) return std::nullopt;
    const auto offset = static_cast<std::size_t>(readUnsigned(buffer_, vtable_ + slot, 2));
    if (offset == 0) return std::nullopt;
    // This position is not yet checked against the buffer; the read that uses it does that.
    return position_ + offset;
}

std::int64_t FlatTable::integer(int field, int bytes, bool isSigned, std::int64_t fallback) const {
    const std::optional<std::size_t> at = fieldPosition(field);
    if (!at) return fallback;
    const std::uint64_t raw = readUnsigned(buffer_, *at, bytes);
    if (!isSigned) return static_cast<std::int64_t>(raw);
    // Moves the value's sign bit to the top and shifts back arithmetically: the byte 0xFF goes up
    // by 56 bits and returns as -1.
    const int shift = 64 - 8 * bytes;
    return static_cast<std::int64_t>(raw << shift) >> shift;
}

std::optional<std::size_t> FlatTable::indirect(int field) const {
    const std::optional<std::size_t> at = fieldPosition(field);
    if (!at) return std::nullopt;
    const auto offset = static_cast<std::size_t>(readUnsigned(buffer_, *at, 4));
    // The offset counts from the field's own position. It is checked before the addition, so the
    // sum stays within the buffer.
    requireInside(buffer_, *at, offset);
    return *at + offset;
}

std::optional<FlatTable> FlatTable::table(int field) const {
    const std::optional<std::size_t> at = indirect(field);
    if (!at) return std::nullopt;
    return FlatTable(buffer_, *at);
}

std::optional<std::pair<std::size_t, std::size_t>> FlatTable::vector(int field, std::size_t size) const {
    const std::optional<std::size_t> at = indirect(field);
    if (!at) return std::nullopt;
    const auto count = static_cast<std::size_t>(readUnsigned(buffer_, *at, 4));
    // The limit comes before the multiplication below, so count * size stays small for the element
    // sizes used here.
    if (count > kMaxElements) throw ModelError("a flatbuffer vector claims " + std::to_string(count) + " elements");
    requireInside(buffer_, *at + 4, count * size);
    return std::pair{count, *at + 4};
}

std::vector<FlatTable> FlatTable::tables(int field) const {
    std::vector<FlatTable> out;
    const auto v = vector(field, 4);
    if (!v) return out;
    out.reserve(v->first);
    for (std::size_t i = 0; i < v->first; ++i) {
        // Each element is an offset relative to its own slot, not to the start of the vector.
        const std::size_t slot = v->second + 4 * i;
        const auto offset = static_cast<std::size_t>(readUnsigned(buffer_, slot, 4));
        requireInside(buffer_, slot, offset);
        out.emplace_back(buffer_, slot + offset);
    }
    return out;
}

std::vector<std::int32_t> FlatTable::int32s(int field) const {
    std::vector<std::int32_t> out;
    const auto v = vector(field, 4);
    if (!v) return out;
    out.reserve(v->first);
    for (std::size_t i = 0; i < v->first; ++i) {
        out.push_back(static_cast<std::int32_t>(readUnsigned(buffer_, v->second + 4 * i, 4)));
    }
    return out;
}

std::span<const std::uint8_t> FlatTable::bytes(int field) const {
    const auto v = vector(field, 1);
    if (!v) return {};
    // The range was checked in vector, so the view can be cut without another test.
    return buffer_.subspan(v->second, v->first);
}

std::string FlatTable::string(int field) const {
    const std::span<const std::uint8_t> b = bytes(field);
    // Copies the bytes, so the result does not depend on the buffer's lifetime. An absent field
    // and an empty string look alike.
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace lumetra::netrun
