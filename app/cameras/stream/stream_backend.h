#pragma once
// The stream camera as a camera back-end: one YUV4MPEG2 source, a file or standard input,
// listed as the only camera. `lumetra-cli live --input` and the desktop program's stream
// option both go through it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cameras/stream/stream_device.h"
#include "app/cameras/stream/stream_report.h"
#include "app/capture/video_device.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra {

// The id of standard input as a source.
inline constexpr const char* kStandardInputId = "-";

class StreamBackend : public CameraBackend {
public:
    // `source` is a file's path or "-" for standard input. Nothing is opened yet.
    explicit StreamBackend(std::string source, StreamOptions options = {});

    // One camera: id = the source as given, name = the file's name or "standard input".
    std::vector<CameraDevice> enumerate() override;
    // Opens the source and reads its stream header before returning. A file that cannot be
    // opened raises the code of its errno; a malformed header raises kInvalidMediaType with
    // the parser's message; an unknown id raises kEndOfStream.
    //
    // A stream is read once. Whoever pipes video in expects each frame to come out once, in
    // order; a second open could only start in the middle of a pipe, and for a file it
    // would repeat frames that already went out. So once the source has been opened, every
    // later open raises kEndOfStream with a message saying so, for a file as for a pipe.
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

    // Opens the source and reads its header now, so that a program can refuse a source that
    // is not a YUV4MPEG2 stream, or a mode the stream does not have, before it starts; returns
    // the stream's one type. The first open() then hands this device out, or raises again
    // what this raised, so that whoever opens the camera gives the real reason rather than
    // "already opened". Raises what open() raises.
    NativeType openNow();

    // Frames delivered so far, and what went wrong at the end of the stream (a cut-off last
    // frame, a damaged frame header), for the command line to print after its last frame.
    // Safe to call from any thread.
    std::uint64_t framesDelivered() const { return report_->framesDelivered(); }
    std::vector<std::string> problems() const { return report_->problems(); }

private:
    std::string displayName() const;

    std::string source_;
    StreamOptions options_;
    std::shared_ptr<StreamReport> report_ = std::make_shared<StreamReport>();
    bool opened_ = false;
    std::unique_ptr<VideoDevice> openedEarly_;
    std::optional<CameraFailure> earlyFailure_;  // what openNow() raised, for the next open()
};

}  // namespace lumetra
