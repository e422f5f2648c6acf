#pragma once
// A YUV4MPEG2 stream read as a camera. It never drops a frame: nextFrame reads the next
// frame only when it is called, and the engine calls it only after taking the last one, so
// a fast source simply waits in its pipe (back-pressure) and every frame that comes in is
// delivered once, in order.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/cameras/stream/stream_report.h"
#include "app/cameras/stream/y4m_stream_parser.h"
#include "app/capture/video_device.h"

namespace lumetra {

struct StreamOptions {
    // Deliver frame n no earlier than start() + n / frame rate, as a camera would; off, frames
    // come as fast as the loop takes them. A stream of unknown rate is never paced.
    bool paced = false;
    // A regular file starts again at its first frame when it ends cleanly, as a looping media
    // source does; a pipe, or a file that ends inside a frame, ends as usual.
    bool loop = false;
};

class StreamDevice : public VideoDevice {
public:
    // Takes over `fd` (closing it in every case) and reads the stream header from it,
    // waiting as long as that takes. A malformed, empty or cut-off header raises
    // CameraFailure(kInvalidMediaType) whose what() says what is wrong; a read error raises
    // CameraFailure(kEndOfStream). `name` names the source in read errors; `report` (a fresh
    // one when none is given) receives the frame count and the end-of-stream problems.
    StreamDevice(int fd, std::string name, StreamOptions options, std::shared_ptr<StreamReport> report = nullptr);
    ~StreamDevice() override;
    StreamDevice(const StreamDevice&) = delete;
    StreamDevice& operator=(const StreamDevice&) = delete;

    // Exactly one type: the header's layout, size and rate.
    std::vector<NativeType> nativeTypes() override;
    NativeType currentType() override;
    // Accepts the header's type (the same format, size and reduced rate), else raises
    // kInvalidMediaType.
    void setType(const NativeType& type) override;
    void start() override;
    // Returns the next whole frame (its bytes valid until the next call), timeout when it has
    // not fully arrived in time (the part that did is kept), endOfStream at the end. A stream
    // that ends inside a frame or turns out damaged is reported as a problem, then ends. A
    // read error raises CameraFailure(kEndOfStream).
    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override;

    std::uint64_t framesDelivered() const { return delivered_; }
    const StreamReport& report() const { return *report_; }
    const Y4mStreamInfo& info() const { return parser_.info(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class ReadResult : std::uint8_t { progressed, timeout, endOfInput };

    // Feeds buffered bytes to the parser until it has an event other than needMore or the
    // buffer is empty.
    Y4mStreamParser::Event feedBuffered();
    // One poll and read into the empty buffer; no deadline waits as long as it takes.
    ReadResult readMore(const Clock::time_point* deadline);
    // Marks the end of the stream, with the parser's problem if it stopped inside something.
    FrameWait finish(const std::string* problem);
    // Goes back to the first frame of a looping file; false when it cannot.
    bool rewind();
    Clock::time_point dueTime(std::uint64_t frameIndex) const;

    int fd_;
    std::string name_;
    StreamOptions options_;
    std::shared_ptr<StreamReport> report_;
    Y4mStreamParser parser_;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
    bool started_ = false;
    bool frameReady_ = false;  // a whole frame waits for its paced time
    bool ended_ = false;
    Clock::time_point startTime_;
    std::uint64_t delivered_ = 0;
    bool seekable_ = false;         // a regular file
    std::uint64_t readOffset_ = 0;  // bytes read from the source so far
    std::uint64_t framesStart_ = 0;  // where the first frame header starts
    std::uint64_t framesThisPass_ = 0;
};

}  // namespace lumetra
