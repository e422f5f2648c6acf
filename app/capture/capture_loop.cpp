#include "app/capture/capture_loop.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/camera_reader.h"
#include "app/capture_api/capture_codes.h"
#include "app/capture/frame_work.h"
#include "app/capture/preview_frames.h"
#include "app/capture/working_image.h"
#include "engine/render/renderer.h"
#include "engine/render/worker_pool.h"

namespace lumetra {

namespace {

bool isStandIn(const std::vector<CameraDevice>& devices, const std::string& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const CameraDevice& d) { return d.id == id && d.standIn; });
}

// Frames published per second, measured over windows of at least one second.
class FrameRateWindow {
public:
    void reset() { *this = FrameRateWindow{}; }

    // Counts one published frame and returns the rate to show.
    std::int32_t count(CaptureClock::time_point now) {
        if (started_) {
            ++frames_;
            const std::chrono::duration<double> elapsed = now - start_;
            if (elapsed >= std::chrono::seconds(1)) {
                rate_ = static_cast<std::int32_t>(std::lround(frames_ / elapsed.count()));
                frames_ = 0;
                start_ = now;
            }
        } else {
            start_ = now;
        }
        started_ = true;
        return rate_;
    }

private:
    CaptureClock::time_point start_{};
    std::uint32_t frames_ = 0;
    std::int32_t rate_ = 0;
    bool started_ = false;
};

// What one iteration took from the shared record.
struct Iteration {
    std::optional<CaptureRequest> request;
    std::optional<ReadResult> result;
    PreviewGrade grade;
    SkinPreview skinPreview = SkinPreview::none;
    std::uint64_t autoSerial = 0;
};

class Loop {
public:
    Loop(const std::shared_ptr<SharedCapture>& shared, CameraBackend& backend, const CaptureOptions& options)
        : shared_(shared), backend_(backend), options_(options), work_(options.faceDetector, options.landmarker) {}

    void run() {
        for (;;) {
            Iteration step;
            if (!take(step)) return;
            try {
                if (step.request) {
                    serve(*step.request);
                } else if (!step.result) {
                    throw CameraFailure(kCameraTimeout, "the camera has stopped sending frames");
                } else {
                    handle(step);
                }
            } catch (const CameraFailure& failure) {
                fail(failure.code(), step);
            }
        }
    }

private:
    // Waits for work and takes it under the lock; false when the engine stops.
    bool take(Iteration& step) {
        std::unique_lock lock(shared_->mutex);
        SharedCapture& s = *shared_;
        if (reader_.isOpen()) {
            s.wake.wait_until(lock, deadline_, [&] { return s.stopping || s.pending || s.result; });
        } else {
            s.wake.wait(lock, [&] { return s.stopping || s.pending; });
        }
        if (s.stopping) {
            s.result.reset();
            return false;
        }
        step.request = std::exchange(s.pending, std::nullopt);
        step.result = std::exchange(s.result, std::nullopt);
        if (step.request) served_ = s.generation;
        // A mode chosen while the camera already delivered it is held to from here on.
        if (!step.request && current()) modeWanted_ = s.state.requestedMode;
        step.grade = s.grade;
        step.skinPreview = s.skinPreview;
        step.autoSerial = s.state.autoRunning ? s.autoSerial : 0;
        return true;
    }

    bool current() const { return !shared_->stopping && shared_->generation == served_; }

    void closeCamera() {
        reader_.close();
        work_.reset();
    }

    void serve(const CaptureRequest& request) {
        closeCamera();
        fps_.reset();
        modeWanted_ = request.mode;
        std::string deviceId = request.deviceId;
        if (request.rescan) {
            std::vector<CameraDevice> devices = backend_.enumerate();
            std::string chosen = rescanChoice(devices, request.deviceId, standInByDefault_);
            // A stand-in (the demo camera) opened for want of a real camera gives way to one.
            standInByDefault_ = isStandIn(devices, chosen) && (chosen != request.deviceId || standInByDefault_);
            std::lock_guard lock(shared_->mutex);
            if (!current()) return;
            CameraState& state = shared_->state;
            if (chosen != state.deviceId) {
                state.requestedMode.reset();
                state.modes.clear();
                modeWanted_.reset();
            }
            state.devices = std::move(devices);
            state.deviceId = chosen;
            state.status = chosen.empty() ? CaptureStatus::noCameras : CaptureStatus::opening;
            shared_->notifyWindow();
            if (chosen.empty()) return;
            deviceId = chosen;
        }
        if (deviceId.empty()) return;
        if (!request.rescan) standInByDefault_ = false;  // a camera chosen by name stays

        reader_.open(backend_, deviceId, modeWanted_, shared_, served_);
        bool published = false;
        {
            std::lock_guard lock(shared_->mutex);
            if (current()) {
                shared_->state.modes = reader_.modes();
                shared_->state.activeMode = reader_.native();
                shared_->notifyWindow();
                published = true;
            }
        }
        // A stale open stays idle until the next request closes it.
        if (published) {
            deadline_ = CaptureClock::now() + options_.stallTimeout;
            reader_.requestRead();
        }
    }

    // A new format (announced, or seen on a frame of another size) must still match the
    // requested mode; a changed format restarts the rate measurement.
    void takeFormat(const NativeType& type) {
        const CameraMode before = reader_.native();
        reader_.applyFormat(type);
        const CameraMode& now = reader_.native();
        if (modeWanted_ && (now.width != modeWanted_->width || now.height != modeWanted_->height ||
                            !frameRatesAgree(now, *modeWanted_))) {
            throw CameraFailure(kInvalidMediaType, "the camera no longer delivers the requested mode");
        }
        if (now != before) fps_.reset();
    }

    void handle(Iteration& step) {
        ReadResult& result = *step.result;
        if (result.status < 0) throw CameraFailure(result.status, "reading from the camera failed");
        if ((result.flags & kReadError) != 0) throw CameraFailure(kEndOfStream, "the camera stream broke");
        if ((result.flags & kReadEndOfStream) != 0) throw CameraFailure(kStreamEnded, "the video stream ended");
        if ((result.flags & (kReadNativeTypeChanged | kReadCurrentTypeChanged)) != 0 && result.format) {
            takeFormat(*result.format);
        }
        const CaptureClock::time_point now = CaptureClock::now();
        if (!result.sample && now >= deadline_) throw CameraFailure(kCameraTimeout, "the camera has stopped sending frames");
        // The camera delivers the next frame while this one is processed.
        reader_.requestRead();
        if (!result.sample) return;
        deadline_ = now + options_.stallTimeout;

        const CameraSample& sample = *result.sample;
        if (sample.width != reader_.width() || sample.height != reader_.height()) {
            NativeType seen;
            seen.width = sample.width;
            seen.height = sample.height;
            seen.fpsNumerator = reader_.native().fpsNumerator;
            seen.fpsDenominator = reader_.native().fpsDenominator;
            takeFormat(seen);
        }
        const plab::pipeline::ImageSize size = workingSize(sample.width, sample.height);
        fitSample(sample, size.width, size.height, working_);
        result.sample.reset();  // the reader may reuse its buffer now

        work_.prepare(working_, step.grade, step.skinPreview, step.autoSerial, now, workResult_);
        const plab::pipeline::Image8* output = &working_;
        if (step.grade.uniforms.identity == 0 || workResult_.makeupShape) {
            // Into the picture and the scratch of the frame before: same size, so
            // nothing is allocated.
            plab::pipeline::renderSrgbImageInto(working_, workResult_.renderUniforms, frameCounter_,
                                                step.grade.lut.get(), workResult_.faceMask,
                                                workResult_.makeupShape ? &*workResult_.makeupShape : nullptr,
                                                plab::pipeline::WorkerPool::shared(),
                                                plab::pipeline::RenderPath::automatic, rendered_, scratch_);
            output = &rendered_;
        }
        SkinDiagnostics diagnostics = work_.diagnostics(*output);
        const SharedFrame frame = frames_.pack(*output);
        publish(step, frame, std::move(diagnostics));
        ++frameCounter_;
    }

    void publish(Iteration& step, const SharedFrame& frame, SkinDiagnostics diagnostics) {
        bool published = false;
        {
            std::lock_guard lock(shared_->mutex);
            if (current()) {
                SharedCapture& s = *shared_;
                CameraState& state = s.state;
                if (workResult_.autoResult && state.autoRunning && s.autoSerial == step.autoSerial) {
                    state.autoRunning = false;
                    state.autoResult = std::move(workResult_.autoResult);
                }
                state.status = CaptureStatus::live;
                state.activeMode = reader_.native();
                state.fps = fps_.count(CaptureClock::now());
                state.faceStatus = workResult_.faceStatus;
                state.makeupStatus = work_.makeupStatus();
                state.frame = frame;
                if (step.skinPreview == s.skinPreview) state.skin = std::move(diagnostics);
                s.notifyWindow();
                published = true;
            }
        }
        if (published && options_.onFramePublished) options_.onFramePublished(*frame, reader_.native());
    }

    void fail(CaptureCode code, Iteration& step) {
        step.result.reset();
        closeCamera();
        fps_.reset();
        std::lock_guard lock(shared_->mutex);
        if (!current()) return;
        SharedCapture& s = *shared_;
        if (modeWanted_ && !s.state.deviceId.empty()) {
            s.queue(CaptureRequest{false, s.state.deviceId, std::nullopt}, true);
        } else {
            s.result.reset();
            s.publishFailure(code);
        }
    }

    const std::shared_ptr<SharedCapture>& shared_;
    CameraBackend& backend_;
    const CaptureOptions& options_;

    // Declared before the per-frame work so that, at the end, the face work goes first and
    // the camera closes last.
    CameraReader reader_;
    FrameWork work_;
    std::uint64_t served_ = 0;
    bool standInByDefault_ = false;
    std::optional<CameraMode> modeWanted_;
    CaptureClock::time_point deadline_{};
    std::uint32_t frameCounter_ = 0;
    FrameRateWindow fps_;
    plab::pipeline::Image8 working_;
    plab::pipeline::Image8 rendered_;
    plab::pipeline::RenderScratch scratch_;
    FrameWorkResult workResult_;
    PreviewFramePool frames_;
};

}  // namespace

void captureLoop(const std::shared_ptr<SharedCapture>& shared, CameraBackend& backend, const CaptureOptions& options) {
    Loop(shared, backend, options).run();
}

}  // namespace lumetra
