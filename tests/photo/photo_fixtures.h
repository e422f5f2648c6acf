#pragma once
// Photo files made on the fly: PNG headers and EXIF segments assembled byte by byte where a
// test needs exactly those bytes, and small pictures. Pictures encoded with Qt are in
// qt_fixtures.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/photo/photo_decode.h"
#include "app/photo/photo_error.h"
#include "engine/image/image8.h"

namespace lumetra::testing {

using Rgb = std::array<std::uint8_t, 3>;

// What decoding a file ends in: the PhotoError kind, or kDecoded.
inline constexpr std::int32_t kDecoded = -1;

inline std::int32_t kindOfDecoding(const std::filesystem::path& path) {
    try {
        decodePhoto(path);
    } catch (const PhotoError& e) {
        return e.kind;
    }
    return kDecoded;
}

inline void appendBytes(std::string& out, std::initializer_list<unsigned> bytes) {
    for (unsigned byte : bytes) out.push_back(static_cast<char>(byte));
}

inline void appendBigEndian16(std::string& out, std::uint32_t value) {
    appendBytes(out, {value >> 8 & 0xFF, value & 0xFF});
}

inline void appendBigEndian32(std::string& out, std::uint32_t value) {
    appendBigEndian16(out, value >> 16);
    appendBigEndian16(out, value & 0xFFFF);
}

// The CRC-32 that PNG chunks carry (reflected polynomial 0xEDB88320).
inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk;
    appendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type) + std::string(data);
    chunk += body;
    appendBigEndian32(chunk, crc32(body));
    return chunk;
}

// A valid PNG signature and IHDR (8-bit RGB) announcing width x height, then an IDAT chunk
// holding an empty zlib stream: the header can be read, the pixels cannot.
inline std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    appendBytes(header, {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, adaptive filter, no interlace
    const std::string emptyZlibStream("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", emptyZlibStream) +
           pngChunk("IEND", "");
}

// The smallest GIF: one white pixel. Qt reads GIF but cannot write it.
inline std::string tinyGif() {
    std::string gif = "GIF89a";
    appendBytes(gif, {0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,  // screen, palette
                      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,                    // image
                      0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});                                          // pixels, end
    return gif;
}

// IHDR fields of a PNG file's bytes.
inline int pngBitDepth(const std::string& png) { return static_cast<std::uint8_t>(png.at(24)); }
inline int pngColourType(const std::string& png) { return static_cast<std::uint8_t>(png.at(25)); }

// The JPEG with an APP1 Exif segment right after its start marker, holding one IFD entry:
// the orientation tag 274 as an unsigned short.
inline std::string withExifOrientation(std::string jpeg, std::uint32_t orientation) {
    std::string payload = std::string("Exif\0\0", 6);
    appendBytes(payload, {'M', 'M', 0x00, 0x2A, 0, 0, 0, 8});  // big-endian TIFF header, IFD at 8
    appendBigEndian16(payload, 1);                              // one entry
    appendBytes(payload, {0x01, 0x12, 0x00, 0x03});             // tag 274, type SHORT
    appendBigEndian32(payload, 1);                              // one value
    appendBigEndian16(payload, orientation);
    appendBigEndian16(payload, 0);                              // value field padding
    appendBigEndian32(payload, 0);                              // no next IFD
    std::string segment;
    appendBytes(segment, {0xFF, 0xE1});
    appendBigEndian16(segment, static_cast<std::uint32_t>(payload.size() + 2));
    jpeg.insert(2, segment + payload);
    return jpeg;
}

inline plab::pipeline::Image8 makeImage8(int width, int height, const std::function<Rgb(int x, int y)>& colour) {
    plab::pipeline::Image8 image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb rgb = colour(x, y);
            std::copy(rgb.begin(), rgb.end(), image.at(x, y));
        }
    }
    return image;
}

inline Rgb rgbAt(const plab::pipeline::Image8& image, int x, int y) {
    const std::size_t offset = static_cast<std::size_t>(y * image.width() + x) * 3;
    return {image.pixels().at(offset), image.pixels().at(offset + 1), image.pixels().at(offset + 2)};
}

inline std::string describe(const Rgb& rgb) {
    return "(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

// True when every channel is within tolerance (for lossy JPEG round trips).
inline bool near(const Rgb& actual, const Rgb& expected, int tolerance) {
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(int{actual[c]} - int{expected[c]}) > tolerance) return false;
    }
    return true;
}

}  // namespace lumetra::testing
