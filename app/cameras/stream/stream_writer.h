#pragma once
// The output of `lumetra-cli live`: every published frame, in order, as a YUV4MPEG2 stream
// (4:2:0, BT.709 limited range) or as raw rgb24, to a file or a pipe.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra {

enum class OutputFormat : std::uint8_t {
    y4m,    // "YUV4MPEG2 ..." header, then "FRAME\n" and I420 planes per picture
    rgb24,  // R, G, B bytes per pixel, rows top to bottom, no header
};

// A write that failed. errorNumber() is the errno: EPIPE when the program reading a pipe
// has gone (with SIGPIPE ignored), ENOSPC for a full disk, ...
class StreamWriteError : public std::runtime_error {
public:
    StreamWriteError(int errorNumber, const std::string& what) : std::runtime_error(what), errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// The stream header the writer puts first: rate 0:0 says the rate is unknown.
std::string y4mOutputHeader(std::int32_t width, std::int32_t height, std::int32_t fpsNumerator,
                            std::int32_t fpsDenominator);

class StreamWriter {
public:
    // Writes to `fd`, which stays the caller's to close. Nothing is written yet. A size
    // outside 1..16384 raises std::invalid_argument.
    StreamWriter(int fd, OutputFormat format, std::int32_t width, std::int32_t height, std::int32_t fpsNumerator,
                 std::int32_t fpsDenominator);

    // Writes one picture of width*height words 0x00RRGGBB, rows top to bottom (in memory
    // B, G, R, 0: the graded preview frame). The stream header goes out with the first.
    // Raises StreamWriteError when writing fails and std::invalid_argument for a picture
    // of another size.
    void write(std::span<const std::uint32_t> picture);
    // Called after the last picture: a YUV4MPEG2 stream without any frame still gets its
    // header, so that the reader sees a valid empty stream.
    void finish();

    std::uint64_t framesWritten() const { return frames_; }

private:
    void writeAll(std::span<const std::uint8_t> bytes);

    int fd_;
    OutputFormat format_;
    std::int32_t width_;
    std::int32_t height_;
    std::string header_;
    bool headerWritten_ = false;
    std::uint64_t frames_ = 0;
    std::vector<std::uint8_t> out_;  // kept between frames: one allocation for the whole run
};

}  // namespace lumetra
