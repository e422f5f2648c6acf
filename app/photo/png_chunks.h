#pragma once
// A look at a PNG's chunk list before a decoder reads it. A decoder allocates an ancillary
// chunk (text, colour profile, metadata) whole, at the length its header claims, before it
// finds out that the file holds far less: 51 bytes claiming 2 GB cost 2 GB. Critical chunks
// are left to the decoder, which streams the pixel data and reports a file cut short itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumetra {

// All ancillary chunks of one photo together may hold at most this many bytes: libpng's own
// default limit for a chunk it keeps in memory, which Qt's reader lifts. Real photos carry a
// few hundred kilobytes at most (an ICC profile, EXIF, XMP).
inline constexpr std::uint64_t kMaxPngSideData = 8'000'000;

// Reads count bytes at offset into out; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, unsigned char* out, std::size_t count)>;

// Whether bytes are the eight of the PNG signature (at least eight must be given).
bool isPngSignature(const unsigned char* bytes);

// Why a PNG of fileSize bytes should not reach the decoder, such as "the tEXt chunk claims
// 2147483632 bytes, more than the file holds", or nothing. The walk ends at IEND, at a chunk
// that is cut short or has no valid type, and at the end of the file.
std::optional<std::string> pngChunkProblem(std::uint64_t fileSize, const ReadAt& readAt);

}  // namespace lumetra
