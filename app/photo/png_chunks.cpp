/*
 * Steps from chunk header to chunk header by the stated lengths, through a callback, so chunk
 * contents are not loaded. Ancillary chunks are tested against the file's end and a running total;
 * critical ones are just stepped over. An empty result means only that neither test failed before
 * the walk stopped.
 */
#include "app/photo/png_chunks.h"

#include <array>
#include <cstring>

namespace lumetra {

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint64_t kChunkHeader = 8;   // length, type
constexpr std::uint64_t kChunkTrailer = 4;  // CRC

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A lower-case first letter marks a chunk a decoder may skip; upper case, one it needs.
bool isAncillary(const unsigned char* type) { return (type[0] & 0x20) != 0; }

}  // namespace

bool isPngSignature(const unsigned char* bytes) {
    return std::memcmp(bytes, kSignature.data(), kSignature.size()) == 0;
}

std::optional<std::string> pngChunkProblem(std::uint64_t fileSize, const ReadAt& readAt) {
    std::uint64_t sideData = 0;
    std::array<unsigned char, kChunkHeader> header{};
    for (std::uint64_t offset = kSignature.size(); offset + kChunkHeader <= fileSize;) {
        // A failed read is not reported here: the result is the same as for a list without a
        // problem.
        if (!readAt(offset, header.data(), header.size())) return std::nullopt;
        const unsigned char* type = header.data() + 4;
        if (!(isLetter(type[0]) && isLetter(type[1]) && isLetter(type[2]) && isLetter(type[3]))) return std::nullopt;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const std::uint64_t length = bigEndian32(header.data());
        // The sum is 64-bit, so a 32-bit length cannot wrap it. A chunk at offset 33 claiming
        // 2147483632 bytes ends at 2147483677.
        const std::uint64_t end = offset + kChunkHeader + length + kChunkTrailer;
        if (isAncillary(type)) {
            if (end > fileSize) {
                return "the " + name + " chunk claims " + std::to_string(length) + " bytes, more than the file holds";
            }
            sideData += length;
            if (sideData > kMaxPngSideData) {
                return "its text, profile and metadata chunks hold more than " + std::to_string(kMaxPngSideData) +
                       " bytes";
            }
        }
        if (name == "IEND") return std::nullopt;
        // For a critical chunk, end may lie past the file; the loop condition then ends the walk.
        offset = end;
    }
    return std::nullopt;
}

}  // namespace lumetra
