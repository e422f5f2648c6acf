/*
 * Decodes a FlexBuffer map into numbers and lists of numbers. The format is read from its end:
 * readFlexMap takes the root's width and type from the last two bytes, follows the root offset
 * back to the map, and hands over to Reader::map, which pairs each key with the result of
 * Reader::value. Offsets lead backwards, and the reads are bounded by the FlatBuffers helpers or
 * by an earlier range check. Damaged structure throws ModelError, while value types not handled
 * come back as Kind::other.
 */
#include "components/netrun/flexbuffer.h"

#include <cstring>

#include "components/netrun/flatbuffer.h"

namespace lumetra::netrun {

namespace {

// The FlexBuffer value types these options use.
enum FlexType : int {
    // These numbers are the upper six bits of a packed type byte.
    kNull = 0, kInt = 1, kUint = 2, kFloat = 3, kKey = 4, kString = 5, kIndirectInt = 6, kIndirectUint = 7,
    kIndirectFloat = 8, kMap = 9, kVector = 10, kVectorInt = 11, kVectorUint = 12, kVectorFloat = 13, kBool = 26,
};

// Limits lists as well as maps. With elements of at most 8 bytes, a size computed from an accepted
// count is at most 32768.
constexpr std::size_t kMaxMapSize = 4096;

// Positions are byte indices from the start of the buffer, and widths must be 1, 2, 4 or 8. The
// buffer is borrowed and must outlive the reader.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> buffer) : buffer_(buffer) {}

    std::int64_t signedAt(std::size_t at, int width) const {
        const std::uint64_t raw = readUnsigned(buffer_, at, width);
        // Sign extension from the stored width: the two bytes of 0xFFFE move up by 48 bits and
        // come back as -2.
        const int shift = 64 - 8 * width;
        return static_cast<std::int64_t>(raw << shift) >> shift;
    }
    std::uint64_t unsignedAt(std::size_t at, int width) const { return readUnsigned(buffer_, at, width); }

    double floatAt(std::size_t at, int width) const {
        if (width == 4) {
            const auto bits = static_cast<std::uint32_t>(unsignedAt(at, 4));
            float f = 0;
            // Copies the bit pattern; a cast from the integer would convert its numeric value
            // instead.
            std::memcpy(&f, &bits, 4);
            return f;
        }
        if (width == 8) {
            const std::uint64_t bits = unsignedAt(at, 8);
            double d = 0;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        throw ModelError("a FlexBuffer float of " + std::to_string(width) + " bytes");
    }

    // The position an offset stored at `at` (of `width` bytes) points back to.
    std::size_t target(std::size_t at, int width) const {
        const std::uint64_t back = unsignedAt(at, width);
        // An offset equal to its own position is allowed and leads to byte 0. A larger one would
        // wrap the subtraction.
        if (back > at) throw ModelError("a FlexBuffer offset points before the buffer");
        return at - static_cast<std::size_t>(back);
    }

    std::string key(std::size_t at) const {
        // Needed before the search, because buffer_.size() - at would wrap for a position past the
        // end. The search for the terminating zero then stays within the remaining bytes.
        requireInside(buffer_, at, 1);
        const void* end = std::memchr(buffer_.data() + at, 0, buffer_.size() - at);
        if (end == nullptr) throw ModelError("a FlexBuffer key has no end");
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (buffer_.data() + at));
        return {reinterpret_cast<const char*>(buffer_.data() + at), length};
    }

    // The value stored at `at` with the parent's width and its packed type byte.
    FlexValue value(std::size_t at, int parentWidth, std::uint8_t packed) const {
        // The low two bits hold the width as a power of two. A packed byte of 45 is 11 * 4 + 1, so
        // type 11, kVectorInt, with elements of 2 bytes.
        const int type = packed >> 2;
        const int width = 1 << (packed & 3);
        FlexValue v;
        switch (type) {
            case kInt:
            case kBool:
                // A value stored inline occupies a slot of the parent's width, so the width from
                // its own type byte is not used here.
                return number(static_cast<double>(signedAt(at, parentWidth)));
            case kUint:
                return number(static_cast<double>(unsignedAt(at, parentWidth)));
            case kFloat:
                return number(floatAt(at, parentWidth));
            case kIndirectInt:
                // The slot holds an offset of the parent's width, while the number it leads to has
                // its own width. Mixing the two would read the wrong bytes.
                return number(static_cast<double>(signedAt(target(at, parentWidth), width)));
            case kIndirectUint:
                return number(static_cast<double>(unsignedAt(target(at, parentWidth), width)));
            case kIndirectFloat:
                return number(floatAt(target(at, parentWidth), width));
            case kVectorInt:
            case kVectorUint:
            case kVectorFloat: {
                const std::size_t start = target(at, parentWidth);
                // This call also proves that all elements lie inside the buffer.
                const std::size_t count = size(start, width);
                v.kind = FlexValue::Kind::numbers;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t e = start + i * static_cast<std::size_t>(width);
                    v.numbers.push_back(type == kVectorFloat ? floatAt(e, width)
                                        : type == kVectorInt ? static_cast<double>(signedAt(e, width))
                                                             : static_cast<double>(unsignedAt(e, width)));
                }
                return v;
            }
            default:
                return v;  // strings, keys, nested vectors and maps: not options these networks use
        }
    }

    std::size_t size(std::size_t start, int width) const {
        // The count sits one element width before the first element, so a start closer to the
        // beginning has no room for it and would wrap the subtraction.
        if (start < static_cast<std::size_t>(width)) throw ModelError("a FlexBuffer vector has no size");
        const std::uint64_t count = unsignedAt(start - static_cast<std::size_t>(width), width);
        if (count > kMaxMapSize) throw ModelError("a FlexBuffer vector claims " + std::to_string(count) + " elements");
        requireInside(buffer_, start, static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
        return static_cast<std::size_t>(count);
    }

    // Around start lie, in units of width, the keys offset at -3, the key width at -2 and the
    // count at -1; the values follow, then one type byte per value. With width 1, start 20 and 3
    // entries, these are bytes 17, 18 and 19, values 20 to 22 and types 23 to 25.
    FlexMap map(std::size_t start, int width) const {
        const std::size_t count = size(start, width);
        const std::size_t types = start + count * static_cast<std::size_t>(width);
        // The type bytes are indexed directly in the loop, so their range must be checked here.
        requireInside(buffer_, types, count);
        // Before the values: the keys vector's offset and its element width.
        if (start < 3 * static_cast<std::size_t>(width)) throw ModelError("a FlexBuffer map has no keys");
        const std::size_t keysAt = start - 3 * static_cast<std::size_t>(width);
        const std::size_t keys = target(keysAt, width);
        const auto keyWidth = static_cast<int>(unsignedAt(start - 2 * static_cast<std::size_t>(width), width));
        // The width comes from the data and sets how many bytes each key slot is read with; more
        // than 8 would not fit the 64-bit result.
        if (keyWidth != 1 && keyWidth != 2 && keyWidth != 4 && keyWidth != 8) throw ModelError("a FlexBuffer key width");
        FlexMap out;
        for (std::size_t i = 0; i < count; ++i) {
            // The keys vector's own count is not consulted: entry i of the keys belongs to value
            // i. Each slot holds an offset counted back from that slot.
            const std::size_t slot = keys + i * static_cast<std::size_t>(keyWidth);
            const std::string name = key(target(slot, keyWidth));
            // If a name occurs twice, the later value replaces the earlier one.
            out[name] = value(start + i * static_cast<std::size_t>(width), width, buffer_[types + i]);
        }
        return out;
    }

private:
    static FlexValue number(double n) {
        FlexValue v;
        v.kind = FlexValue::Kind::number;
        v.number = n;
        return v;
    }

    std::span<const std::uint8_t> buffer_;
};

}  // namespace

FlexMap readFlexMap(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    // The smallest root is one value byte, its type byte and the width byte.
    if (bytes.size() < 3) throw ModelError("custom options of " + std::to_string(bytes.size()) + " bytes");
    const Reader reader(bytes);
    const int rootWidth = bytes.back();
    if (rootWidth != 1 && rootWidth != 2 && rootWidth != 4 && rootWidth != 8) throw ModelError("a FlexBuffer root width");
    const std::uint8_t packed = bytes[bytes.size() - 2];
    if ((packed >> 2) != kMap) throw ModelError("custom options that are not a FlexBuffer map");
    // In 100 bytes with root width 1, the root value is at 97, its type at 98 and the width at 99.
    // If the buffer is too short for the width, the subtraction wraps to a huge position, which
    // the checked read in target refuses.
    const std::size_t rootAt = bytes.size() - 2 - static_cast<std::size_t>(rootWidth);
    // rootWidth is only the size of the root's offset; the width of the map's slots comes from the
    // low bits of the type byte and may differ.
    return reader.map(reader.target(rootAt, rootWidth), 1 << (packed & 3));
}

}  // namespace lumetra::netrun
