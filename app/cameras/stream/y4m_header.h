#pragma once
// The YUV4MPEG2 stream header: the first line of a stream, "YUV4MPEG2" and space-separated
// parameters that describe every frame after it, and the "FRAME" line before each frame.
// Pure text work, no I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/capture/video_device.h"

namespace lumetra {

// A header line longer than this (its newline included) is not a YUV4MPEG2 header; real
// ones are well under 100 bytes. The same bound holds for frame header lines.
inline constexpr std::size_t kY4mMaxLine = 1024;
// The largest frame a stream may declare: more than twice an 8K (7680x4320) 4:4:4 frame, far
// above any camera. A header that declares more is taken for a damaged one.
inline constexpr std::size_t kY4mMaxFrameBytes = std::size_t{256} << 20;

// How the stream samples chroma. The three 4:2:0 variants differ only in where chroma sits
// between the luma samples, which the conversion does not model, so they read alike.
enum class Y4mChroma : std::uint8_t { c420, c422, c444, mono };

// What a stream header says.
struct Y4mStreamInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fpsNumerator = 0;  // 0/0 when the header gives no usable rate
    std::int32_t fpsDenominator = 0;
    Y4mChroma chroma = Y4mChroma::c420;
    bool fullRange = false;  // XCOLORRANGE=FULL

    // The layout frames are delivered in: mono is delivered as 4:2:0 with neutral chroma.
    PixelFormat pixelFormat() const;
    // BT.709 from 720 lines up and BT.601 below, the convention when a stream does not say;
    // the full-range variant when the stream says it is full range.
    YuvMatrix matrix() const;
    // Bytes of one frame as the stream carries it (luma only for mono).
    std::size_t streamFrameBytes() const;
    // Bytes of one delivered frame: the planar layout of pixelFormat() with stride = width.
    std::size_t deliveredFrameBytes() const;
    NativeType nativeType() const;

    bool operator==(const Y4mStreamInfo&) const = default;
};

// The stream's description, or a message that says what is wrong with its header.
struct Y4mHeaderResult {
    std::optional<Y4mStreamInfo> info;
    std::string error;
};

// Parses a stream header line without its newline. Parameters come in any order; unknown
// ones and unknown X parameters are ignored, a later one overrides an earlier one. A
// missing C means 4:2:0. Interlaced and mixed streams (It, Ib, Im) are read as progressive
// frames: the two fields of a frame stay interleaved as the stream stores them.
Y4mHeaderResult parseY4mHeader(std::string_view line);

// Whether a frame header line (without its newline) is "FRAME" or "FRAME" followed by a
// space and parameters. The parameters only matter for mixed interlacing and are ignored.
bool isY4mFrameHeader(std::string_view line);

// Whether `start` can still become the start of a stream header / frame header once more
// bytes arrive: lets a reader reject a wrong stream at its first bytes.
bool couldStartY4mHeader(std::string_view start);
bool couldStartY4mFrameHeader(std::string_view start);

// Text for messages: printable ASCII as is, other bytes as \xNN, cut after `limit` bytes.
std::string printableExcerpt(std::string_view bytes, std::size_t limit = 24);

}  // namespace lumetra
