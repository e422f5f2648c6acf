#pragma once
// Splits a YUV4MPEG2 byte stream into its header and its frames, whatever pieces the bytes
// arrive in: a pipe may hand over half a header line or a third of a frame at a time. No
// I/O: the caller reads and hands the bytes in, so the whole parser can be fuzzed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cameras/stream/y4m_header.h"

namespace lumetra {

class Y4mStreamParser {
public:
    enum class Event : std::uint8_t {
        needMore,  // every byte was taken; nothing is complete yet
        header,    // the stream header is complete: info() is valid
        frame,     // a frame is complete: frame() holds it
        invalid,   // the stream is malformed: error() says how; nothing more is taken
    };

    // Takes bytes from the front of `input` and sets `used` to how many. Stops right after
    // the stream header and after each frame, so that the caller can use a frame before the
    // next one overwrites it: call again with the rest of the input.
    Event consume(std::span<const std::uint8_t> input, std::size_t& used);

    bool hasHeader() const { return info_.width > 0; }
    const Y4mStreamInfo& info() const { return info_; }
    // The frame completed last, info().deliveredFrameBytes() bytes in the planar layout of
    // info().pixelFormat() with stride = width. Valid until the next consume().
    std::span<const std::uint8_t> frame() const { return frame_; }
    // Whole frames so far.
    std::uint64_t frames() const { return frames_; }
    const std::string& error() const { return error_; }

    // Called at the end of the input: nothing when the stream ended cleanly between two
    // frames, otherwise what was cut off ("the stream ended inside frame 92 ...").
    std::optional<std::string> unfinished() const;

    // The input starts again at the first frame (a file played in a loop): the header stays,
    // the next bytes are a frame header. Only after the stream header.
    void restartFrames();

private:
    enum class State : std::uint8_t { streamHeader, frameHeader, frameData, failed };

    // Collects one header line; true once its newline has arrived (the line lacks it).
    bool collectLine(std::span<const std::uint8_t> input, std::size_t& used);
    Event fail(std::string message);
    std::string frameName() const;

    State state_ = State::streamHeader;
    Y4mStreamInfo info_;
    std::string line_;
    std::vector<std::uint8_t> frame_;
    std::uint64_t frames_ = 0;
    std::string error_;
};

}  // namespace lumetra
