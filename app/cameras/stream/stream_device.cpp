#include "app/cameras/stream/stream_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "app/cameras/stream/descriptor_io.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra {

namespace {

// Reads of this size keep the system calls few for big frames while a pipe (64 KiB) still
// hands over whatever it holds in one read.
constexpr std::size_t kReadChunk = std::size_t{256} << 10;

// How long opening waits for the stream header. The capture thread opens the stream and
// cannot be stopped while it waits, so the wait is bounded like a camera's first frame.
constexpr std::chrono::seconds kHeaderWait{8};

std::string typeText(const NativeType& type) {
    std::string text =
        std::to_string(type.width) + "x" + std::to_string(type.height) + " " + pixelFormatName(type.format);
    if (type.fpsDenominator > 0) {
        text += " at " + std::to_string(type.fpsNumerator) + "/" + std::to_string(type.fpsDenominator) + " fps";
    }
    return text;
}

}  // namespace

StreamDevice::StreamDevice(int fd, std::string name, StreamOptions options, std::shared_ptr<StreamReport> report)
    : fd_(fd),
      name_(std::move(name)),
      options_(options),
      report_(report ? std::move(report) : std::make_shared<StreamReport>()),
      buffer_(kReadChunk) {
    seekable_ = isRegularFile(fd_);
    try {
        const Clock::time_point headerDeadline = Clock::now() + kHeaderWait;
        for (;;) {
            const Y4mStreamParser::Event event = feedBuffered();
            if (event == Y4mStreamParser::Event::header) {
                framesStart_ = readOffset_ - (bufferEnd_ - bufferStart_);
                break;
            }
            if (event == Y4mStreamParser::Event::invalid) throw CameraFailure(kInvalidMediaType, parser_.error());
            const ReadResult read = readMore(&headerDeadline);
            if (read == ReadResult::endOfInput) {
                throw CameraFailure(kInvalidMediaType, parser_.unfinished().value_or("the stream ended"));
            }
            if (read == ReadResult::timeout) {
                throw CameraFailure(kCameraTimeout, name_ + " sent no stream header within 8 seconds");
            }
        }
    } catch (...) {
        closeDescriptor(fd_);
        throw;
    }
}

StreamDevice::~StreamDevice() { closeDescriptor(fd_); }

std::vector<NativeType> StreamDevice::nativeTypes() { return {parser_.info().nativeType()}; }

NativeType StreamDevice::currentType() { return parser_.info().nativeType(); }

void StreamDevice::setType(const NativeType& type) {
    const NativeType own = parser_.info().nativeType();
    if (type.format != own.format || modeOf(type) != modeOf(own)) {
        throw CameraFailure(kInvalidMediaType, "the stream delivers only " + typeText(own) + ", not " + typeText(type));
    }
}

void StreamDevice::start() {
    started_ = true;
    startTime_ = Clock::now();
}

FrameWait StreamDevice::nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) {
    const Clock::time_point deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    if (!started_) throw CameraFailure(kUnexpectedFailure, "the stream camera was asked for a frame before it started");
    if (ended_) return FrameWait::endOfStream;

    while (!frameReady_) {
        const Y4mStreamParser::Event event = feedBuffered();
        if (event == Y4mStreamParser::Event::frame) {
            frameReady_ = true;
        } else if (event == Y4mStreamParser::Event::invalid) {
            return finish(&parser_.error());
        } else {
            const ReadResult read = readMore(&deadline);
            if (read == ReadResult::timeout) return FrameWait::timeout;
            if (read == ReadResult::endOfInput) {
                const std::optional<std::string> problem = parser_.unfinished();
                if (!problem && options_.loop && rewind()) continue;
                return finish(problem ? &*problem : nullptr);
            }
        }
    }

    if (options_.paced && parser_.info().fpsNumerator > 0) {
        const Clock::time_point due = dueTime(delivered_);
        if (Clock::now() < due) {
            std::this_thread::sleep_until(std::min(due, deadline));
            if (Clock::now() < due) return FrameWait::timeout;
        }
    }

    frameReady_ = false;
    ++delivered_;
    ++framesThisPass_;
    report_->frameDelivered();
    const Y4mStreamInfo& info = parser_.info();
    frame.format = info.pixelFormat();
    frame.width = info.width;
    frame.height = info.height;
    frame.stride = info.width;
    frame.matrix = info.matrix();
    frame.bytes = parser_.frame();
    return FrameWait::frame;
}

Y4mStreamParser::Event StreamDevice::feedBuffered() {
    if (bufferStart_ == bufferEnd_) return Y4mStreamParser::Event::needMore;
    std::size_t used = 0;
    const Y4mStreamParser::Event event =
        parser_.consume(std::span(buffer_).subspan(bufferStart_, bufferEnd_ - bufferStart_), used);
    bufferStart_ += used;
    return event;
}

StreamDevice::ReadResult StreamDevice::readMore(const Clock::time_point* deadline) {
    bufferStart_ = bufferEnd_ = 0;
    for (;;) {
        int waitMs = -1;
        if (deadline != nullptr) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            waitMs = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT32_MAX));
        }
        std::size_t got = 0;
        int error = 0;
        const ReadOutcome outcome = readWithin(fd_, buffer_, waitMs, got, error);
        if (outcome == ReadOutcome::data) {
            bufferEnd_ = got;
            readOffset_ += got;
            return ReadResult::progressed;
        }
        if (outcome == ReadOutcome::end) return ReadResult::endOfInput;
        if (outcome == ReadOutcome::failed) {
            throw CameraFailure(kEndOfStream, "reading " + name_ + " failed: " + std::strerror(error));
        }
        if (deadline != nullptr && Clock::now() >= *deadline) return ReadResult::timeout;
    }
}

FrameWait StreamDevice::finish(const std::string* problem) {
    ended_ = true;
    if (problem != nullptr) report_->addProblem(*problem);
    return FrameWait::endOfStream;
}

bool StreamDevice::rewind() {
    // A file without a whole frame would only spin.
    if (!seekable_ || framesThisPass_ == 0) return false;
    if (!seekTo(fd_, framesStart_)) return false;
    readOffset_ = framesStart_;
    bufferStart_ = bufferEnd_ = 0;
    framesThisPass_ = 0;
    parser_.restartFrames();
    return true;
}

StreamDevice::Clock::time_point StreamDevice::dueTime(std::uint64_t frameIndex) const {
    const Y4mStreamInfo& info = parser_.info();
    const double seconds = static_cast<double>(frameIndex) * info.fpsDenominator / info.fpsNumerator;
    return startTime_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace lumetra
