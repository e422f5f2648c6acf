#include "app/cameras/stream/y4m_stream_parser.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// Mono frames are delivered as 4:2:0 with both chroma planes at this value: no colour.
constexpr std::uint8_t kNeutralChroma = 128;

}  // namespace

Y4mStreamParser::Event Y4mStreamParser::consume(std::span<const std::uint8_t> input, std::size_t& used) {
    used = 0;
    while (used < input.size()) {
        switch (state_) {
            case State::streamHeader:
                if (!collectLine(input, used)) {
                    // Say no at the first wrong byte instead of waiting for a line that a
                    // stream of something else may never end.
                    if (!couldStartY4mHeader(line_)) return fail(parseY4mHeader(line_).error);
                    if (line_.size() >= kY4mMaxLine) {
                        return fail("the stream header has no end of line within its first " +
                                    std::to_string(kY4mMaxLine) + " bytes");
                    }
                    break;
                }
                if (Y4mHeaderResult header = parseY4mHeader(line_); header.info) {
                    info_ = *header.info;
                } else {
                    return fail(header.error);
                }
                line_.clear();
                state_ = State::frameHeader;
                return Event::header;
            case State::frameHeader:
                if (!collectLine(input, used)) {
                    if (!couldStartY4mFrameHeader(line_) || line_.size() >= kY4mMaxLine) {
                        return fail("the header of " + frameName() + " is '" + printableExcerpt(line_) +
                                    "', not a FRAME line");
                    }
                    break;
                }
                if (!isY4mFrameHeader(line_)) {
                    return fail("the header of " + frameName() + " is '" + printableExcerpt(line_) +
                                "', not a FRAME line");
                }
                line_.clear();
                frame_.clear();  // keeps its capacity: frames after the first allocate nothing
                state_ = State::frameData;
                break;
            case State::frameData: {
                // The frame grows with the bytes that arrive: a header that declares a huge
                // frame costs no memory until the frame really comes.
                const std::size_t wanted = info_.streamFrameBytes() - frame_.size();
                const std::size_t taken = std::min(wanted, input.size() - used);
                frame_.insert(frame_.end(), input.begin() + static_cast<std::ptrdiff_t>(used),
                              input.begin() + static_cast<std::ptrdiff_t>(used + taken));
                used += taken;
                if (taken < wanted) break;
                frame_.resize(info_.deliveredFrameBytes(), kNeutralChroma);  // adds chroma to mono only
                ++frames_;
                state_ = State::frameHeader;
                return Event::frame;
            }
            case State::failed:
                return Event::invalid;
        }
    }
    return state_ == State::failed ? Event::invalid : Event::needMore;
}

bool Y4mStreamParser::collectLine(std::span<const std::uint8_t> input, std::size_t& used) {
    const std::span<const std::uint8_t> rest = input.subspan(used);
    const std::size_t scanned = std::min(rest.size(), kY4mMaxLine - line_.size());
    const void* newline = std::memchr(rest.data(), '\n', scanned);
    const std::size_t length = newline != nullptr
                                   ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(newline) - rest.data())
                                   : scanned;
    line_.append(reinterpret_cast<const char*>(rest.data()), length);
    used += newline != nullptr ? length + 1 : length;
    return newline != nullptr;
}

Y4mStreamParser::Event Y4mStreamParser::fail(std::string message) {
    state_ = State::failed;
    error_ = std::move(message);
    return Event::invalid;
}

void Y4mStreamParser::restartFrames() {
    if (!hasHeader() || state_ == State::failed) return;
    state_ = State::frameHeader;
    line_.clear();
    frame_.clear();
}

std::string Y4mStreamParser::frameName() const { return "frame " + std::to_string(frames_ + 1); }

std::optional<std::string> Y4mStreamParser::unfinished() const {
    const std::string after = " (after " + std::to_string(frames_) + " whole frames)";
    switch (state_) {
        case State::streamHeader:
            if (line_.empty()) return "the stream is empty: it has no YUV4MPEG2 header";
            return "the stream ended inside its header";
        case State::frameHeader:
            if (line_.empty()) return std::nullopt;
            return "the stream ended inside the header of " + frameName() + after;
        case State::frameData:
            return "the stream ended inside " + frameName() + after + ": " + std::to_string(frame_.size()) + " of " +
                   std::to_string(info_.streamFrameBytes()) + " bytes";
        case State::failed:
            break;
    }
    return std::nullopt;
}

}  // namespace lumetra
