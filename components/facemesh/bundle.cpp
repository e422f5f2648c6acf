#include "components/facemesh/bundle.h"

#include <algorithm>
#include <cstring>

#include "components/facemesh/geometry.h"

namespace lumetra::facemesh {

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'F', 'M', 'E', 'S', 'H'};
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kChecksumBytes = 8;

// Reads little-endian numbers and stops for good at the first read past the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool take(std::size_t count, std::span<const std::uint8_t>& out) {
        if (count > bytes_.size() - pos_) return false;
        out = bytes_.subspan(pos_, count);
        pos_ += count;
        return true;
    }

    template <typename T>
    bool number(T& out) {
        std::span<const std::uint8_t> raw;
        if (!take(sizeof(T), raw)) return false;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{raw[i]} << (8 * i);
        out = static_cast<T>(value);
        return true;
    }

    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

bool validNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

BundleParse failure(std::string why) { return {std::nullopt, "face landmarker bundle: " + std::move(why)}; }

}  // namespace

const BundleEntry* Bundle::find(std::string_view name) const {
    for (const BundleEntry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::span<const std::uint8_t> Bundle::bytesOf(std::string_view name) const {
    const BundleEntry* entry = find(name);
    if (entry == nullptr) throw FaceMeshError("the bundle has no '" + std::string(name) + "'");
    return entry->bytes;
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

BundleParse parseBundle(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return failure("the file is empty");
    if (bytes.size() > kMaxBundleBytes) return failure("the file is larger than 32 MiB");
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return failure("not a face landmarker bundle (wrong magic)");
    }
    if (bytes.size() < sizeof kMagic + kChecksumBytes) return failure("the file is cut short");

    // The checksum comes first: a damaged file gets one clear message instead of whatever its
    // damaged header happens to say.
    const auto body = bytes.first(bytes.size() - kChecksumBytes);
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < kChecksumBytes; ++i) stored |= std::uint64_t{bytes[body.size() + i]} << (8 * i);
    if (fnv1a64(body) != stored) return failure("checksum mismatch (the file is damaged)");

    Reader reader(body);
    std::span<const std::uint8_t> magic;
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    reader.take(sizeof kMagic, magic);
    if (!reader.number(version) || !reader.number(count)) return failure("the header is cut short");
    if (version != kBundleVersion) return failure("format version " + std::to_string(version) + " is not supported");
    if (count == 0 || count > kMaxBundleEntries) return failure("bad number of entries: " + std::to_string(count));

    Bundle bundle;
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t length = 0;
        std::span<const std::uint8_t> name;
        std::uint32_t size = 0;
        if (!reader.number(length) || !reader.take(length, name) || !reader.number(size)) {
            return failure("the entry table is cut short");
        }
        if (length == 0 || length > kMaxNameLength) return failure("an entry name is empty or too long");
        std::string text(name.begin(), name.end());
        if (!std::all_of(text.begin(), text.end(), validNameCharacter)) return failure("an entry name has bad characters");
        if (bundle.find(text) != nullptr) return failure("entry '" + text + "' appears twice");
        bundle.entries.push_back({std::move(text), {}});
        sizes.push_back(size);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!reader.take(sizes[i], bundle.entries[i].bytes)) {
            return failure("entry '" + bundle.entries[i].name + "' runs past the end of the file");
        }
    }
    if (reader.position() != body.size()) return failure("unexpected bytes after the last entry");
    return {std::move(bundle), {}};
}

}  // namespace lumetra::facemesh
