/*
 * Turns the source options of a command line into a camera backend and keeps the text of the
 * failures that pass through it. takeCameraSource strips its options from the arguments, picks the
 * demo, stream or platform backend and wraps it in a LoggedBackend. Devices opened through that
 * wrapper are wrapped too and share its FailureLog. A CameraFailure crossing either wrapper is
 * recorded and thrown on unchanged, so a caller that later sees only a code can ask the log for
 * the words.
 */
#include "cli/camera_source.h"

#include <algorithm>

#include "app/cameras/demo/demo_camera.h"
#include "app/cameras/stream/stream_backend.h"
#include "app/capture_api/capture_codes.h"
#include "app/launch/camera_choice.h"
#include "cli/cli_support.h"

namespace lumetra::cli {

void FailureLog::record(const std::string& reason) {
    std::lock_guard lock(mutex_);
    last_ = reason;
}

std::string FailureLog::last() const {
    // The copy is made under the lock, because a camera call on another thread may be replacing
    // the text. It is empty until a failure has been recorded.
    std::lock_guard lock(mutex_);
    return last_;
}

namespace {

// Runs a camera call and logs the reason of a failure on its way up.
template <class Call>
auto logged(FailureLog& log, Call&& call) -> decltype(call()) {
    try {
        // Returning the call directly also works when it returns void, as setType and start do.
        // Exceptions other than CameraFailure go past unrecorded.
        return call();
    } catch (const CameraFailure& failure) {
        log.record(failure.what());
        throw;
    }
}

class LoggedDevice : public VideoDevice {
public:
    LoggedDevice(std::unique_ptr<VideoDevice> device, std::shared_ptr<FailureLog> log)
        : device_(std::move(device)), log_(std::move(log)) {}

    std::vector<NativeType> nativeTypes() override { return logged(*log_, [&] { return device_->nativeTypes(); }); }
    NativeType currentType() override { return logged(*log_, [&] { return device_->currentType(); }); }
    void setType(const NativeType& type) override { logged(*log_, [&] { device_->setType(type); }); }
    void start() override { logged(*log_, [&] { device_->start(); }); }
    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override {
        return logged(*log_, [&] { return device_->nextFrame(timeout, frame); });
    }

private:
    // Shared ownership of the log lets a device go on recording even after the CameraSource that
    // created it is gone.
    std::unique_ptr<VideoDevice> device_;
    std::shared_ptr<FailureLog> log_;
};

class LoggedBackend : public CameraBackend {
public:
    LoggedBackend(std::shared_ptr<CameraBackend> backend, std::shared_ptr<FailureLog> log)
        : backend_(std::move(backend)), log_(std::move(log)) {}

    std::vector<CameraDevice> enumerate() override { return logged(*log_, [&] { return backend_->enumerate(); }); }
    std::unique_ptr<VideoDevice> open(const std::string& id) override {
        // The log is passed on to the device, so a failure while reading frames replaces an
        // earlier failure to open: last() gives the newest reason.
        return std::make_unique<LoggedDevice>(logged(*log_, [&] { return backend_->open(id); }), log_);
    }

private:
    std::shared_ptr<CameraBackend> backend_;
    std::shared_ptr<FailureLog> log_;
};

}  // namespace

bool takeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end()) return false;
    arguments.erase(found);
    // The first occurrence is already gone, so any match left is a repeat: "--loop --loop" is a
    // usage error.
    if (std::find(arguments.begin(), arguments.end(), flag) != arguments.end()) throw UsageError("give " + flag + " once");
    return true;
}

CameraSource takeCameraSource(std::vector<std::string>& arguments) {
    const bool demo = takeFlag(arguments, "--demo");
    // The order of these calls decides how odd input is read. "--input --loop" takes "--loop" as
    // the input's name, since values are taken before that flag, while "--input --demo" loses
    // "--demo" first and then fails for want of a value.
    const std::vector<std::string> inputs = takeOptionValues(arguments, "--input");
    const bool realtime = takeFlag(arguments, "--realtime");
    const bool everyFrame = takeFlag(arguments, "--every-frame");
    const bool loop = takeFlag(arguments, "--loop");
    if (inputs.size() > 1) throw UsageError("give --input once");
    if (demo && !inputs.empty()) throw UsageError("--demo and --input cannot be combined");
    if (realtime && inputs.empty()) throw UsageError("--realtime goes with --input");
    if (everyFrame && !demo) throw UsageError("--every-frame goes with --demo");
    if (loop && inputs.empty()) throw UsageError("--loop goes with --input");

    CameraSource source;
    std::shared_ptr<CameraBackend> chosen;
    if (demo) {
        // Unpaced, the demo's frames come in order and none is passed over.
        chosen = std::make_shared<DemoBackend>(!everyFrame);
    } else if (!inputs.empty()) {
        StreamOptions options;
        options.paced = realtime;
        options.loop = loop;
        // The stream is kept under its own type as well, for callers that need more than the
        // CameraBackend interface. Calls made through this pointer bypass the wrapper and are not
        // logged.
        source.stream = std::make_shared<StreamBackend>(inputs.front(), options);
        chosen = source.stream;
    } else {
        // The platform's test camera is there only for those who name it.
        const auto camera = std::find(arguments.begin(), arguments.end(), "--camera");
        // The --camera option is only looked at here and stays in the arguments for the command to
        // take or reject. The check against the end comes first because "--camera" may be the last
        // argument.
        const bool testPattern = camera != arguments.end() && std::next(camera) != arguments.end() &&
                                 *std::next(camera) == "test-pattern";
        chosen = launch::platformCameras(testPattern);
        source.machineCameras = true;
    }
    source.failures = std::make_shared<FailureLog>();
    source.backend = std::make_shared<LoggedBackend>(std::move(chosen), source.failures);
    return source;
}

}  // namespace lumetra::cli
