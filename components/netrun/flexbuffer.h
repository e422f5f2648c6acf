#pragma once
// Custom operators keep their options as a FlexBuffer map ("output_width": 16,
// "subset_idxs": [61, 146, ...]). This reads such a map into plain values, checking every
// offset like the FlatBuffers reader does.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace lumetra::netrun {

// A map's value: a number, or a list of numbers (nested maps and strings are not kept).
struct FlexValue {
    enum class Kind { number, numbers, other };
    Kind kind = Kind::other;
    double number = 0;
    std::vector<double> numbers;
};

using FlexMap = std::map<std::string, FlexValue>;

// The map a FlexBuffer holds at its root; an empty buffer is an empty map. Throws ModelError.
FlexMap readFlexMap(std::span<const std::uint8_t> bytes);

}  // namespace lumetra::netrun
