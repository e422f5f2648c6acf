// Feeds arbitrary bytes to the face-landmarker bundle parser. Besides crashes and undefined
// behaviour it checks the parser's promises: a failure always has a message; a success has
// 1 to 16 uniquely and validly named entries that lie inside the input, and writing them out
// again in the same layout gives back the input byte for byte. A random input almost never has
// the right checksum, so each input is also tried with its last 8 bytes set to its checksum,
// which lets the fuzzer reach the header and entry checks behind it.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "components/facemesh/bundle.h"

namespace {

namespace fm = lumetra::facemesh;

void require(bool condition) {
    if (!condition) std::abort();
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> write(const fm::Bundle& bundle) {
    std::vector<std::uint8_t> out = {'L', 'U', 'M', 'F', 'M', 'E', 'S', 'H'};
    putU32(out, fm::kBundleVersion);
    putU32(out, static_cast<std::uint32_t>(bundle.entries.size()));
    for (const fm::BundleEntry& e : bundle.entries) {
        out.push_back(static_cast<std::uint8_t>(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        putU32(out, static_cast<std::uint32_t>(e.bytes.size()));
    }
    for (const fm::BundleEntry& e : bundle.entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    const std::uint64_t checksum = fm::fnv1a64(out);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
    return out;
}

void check(const std::uint8_t* data, std::size_t size) {
    const fm::BundleParse parsed = fm::parseBundle({data, size});
    if (!parsed.bundle) {
        require(!parsed.error.empty());
        return;
    }
    require(parsed.error.empty());
    const fm::Bundle& bundle = *parsed.bundle;
    require(!bundle.entries.empty() && bundle.entries.size() <= fm::kMaxBundleEntries);
    std::set<std::string> names;
    for (const fm::BundleEntry& e : bundle.entries) {
        require(!e.name.empty() && e.name.size() <= 64);
        require(names.insert(e.name).second);
        require(bundle.find(e.name) == &e);
        require(e.bytes.empty() || (e.bytes.data() >= data && e.bytes.data() + e.bytes.size() <= data + size));
    }
    const std::vector<std::uint8_t> again = write(bundle);
    require(again.size() == size && std::equal(again.begin(), again.end(), data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(data, size);
    if (size >= 8) {
        std::vector<std::uint8_t> sealed(data, data + size);
        const std::uint64_t checksum = fm::fnv1a64(std::span(sealed).first(size - 8));
        for (int i = 0; i < 8; ++i) sealed[size - 8 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
        check(sealed.data(), sealed.size());
    }
    return 0;
}
