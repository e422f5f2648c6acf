#pragma once
// Where lumetra-cli's live pictures come from: the machine's cameras, the demo camera, or a
// YUV4MPEG2 stream, all behind the capture engine's camera seam.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/capture/video_device.h"

namespace lumetra {
class StreamBackend;
}

namespace lumetra::cli {

// Remembers why the camera last failed. The capture engine publishes only a failure's code,
// which is what the window needs; a command line can also say what went wrong.
class FailureLog {
public:
    void record(const std::string& reason);
    std::string last() const;

private:
    mutable std::mutex mutex_;
    std::string last_;
};

struct CameraSource {
    std::shared_ptr<CameraBackend> backend;  // the chosen cameras, with failures logged
    // Set for a stream, whose end is a normal end and whose problems are reported after it.
    std::shared_ptr<StreamBackend> stream;
    // The machine's cameras with the demo camera listed after them (neither --demo nor
    // --input): the demo camera is used only when asked for by its id.
    bool machineCameras = false;
    std::shared_ptr<FailureLog> failures;
};

// Takes --demo, --input FILE|- (and --realtime and --loop with it) out of the arguments and returns
// the source they name; the machine's cameras when neither is given.
CameraSource takeCameraSource(std::vector<std::string>& arguments);

// Removes a flag without a value; true when it was there.
bool takeFlag(std::vector<std::string>& arguments, const std::string& flag);

}  // namespace lumetra::cli
