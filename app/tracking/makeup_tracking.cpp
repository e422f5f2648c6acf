#include "app/tracking/makeup_tracking.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/face/face_mesh.h"

namespace lumetra {

namespace {

using namespace std::chrono_literals;
using Nanoseconds = std::int64_t;

// At most 12.5 analyses a second: enough for smooth makeup, and most of a core stays free.
constexpr Nanoseconds kSubmissionSpacing = std::chrono::nanoseconds(80ms).count();
// A result about a frame older than this no longer says where the face is.
constexpr Nanoseconds kFreshness = std::chrono::nanoseconds(350ms).count();

Nanoseconds nanoseconds(MakeupTracking::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

double seconds(Nanoseconds t) { return static_cast<double>(t) * 1e-9; }

}  // namespace

struct MakeupTracking::Impl {
    struct Result {
        std::optional<plab::face::Landmarks> landmarks;  // empty: no usable face
        Nanoseconds time = 0;                             // when its frame was handed over
    };

    explicit Impl(LandmarkerFactory factory)
        : worker([this, make = std::move(factory)]() mutable { run(std::move(make)); }) {}

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        worker.join();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void run(LandmarkerFactory make) {
        std::unique_ptr<LandmarkerRuntime> runtime;
        try {
            runtime = make();
        } catch (...) {
            runtime.reset();  // reported as failed below
        }
        if (!runtime) {
            {
                std::lock_guard lock(mutex);
                failed = true;
                jobPending = false;
            }
            changed.notify_all();
            return;
        }

        std::vector<std::uint8_t> pixels;
        for (;;) {
            std::int32_t frameWidth = 0;
            std::int32_t frameHeight = 0;
            Result answer;
            std::uint64_t jobOfGeneration = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || jobPending; });
                if (stop) break;
                // Swapped, not copied: the capture thread refills the buffer it gets back.
                std::swap(pixels, jobPixels);
                frameWidth = jobWidth;
                frameHeight = jobHeight;
                answer.time = jobTime;
                jobOfGeneration = jobGeneration;
                jobPending = false;
                busy = true;
            }
            try {
                const std::optional<NormalisedFaces> faces = runtime->detect(pixels.data(), frameWidth, frameHeight);
                if (faces) {
                    const std::optional<std::vector<plsh::float2>> mesh = plausibleMesh(*faces, frameWidth, frameHeight);
                    if (mesh) answer.landmarks = plab::face::meshLandmarks(*mesh);
                }
            } catch (...) {
                answer.landmarks.reset();  // a failed analysis is a frame without a face
            }
            {
                std::lock_guard lock(mutex);
                busy = false;
                // A result from before a reset or a size change belongs to another face.
                if (jobOfGeneration == generation) result = std::move(answer);
            }
            changed.notify_all();
        }
        runtime.reset();  // closes the landmarker and unloads the library on this thread
    }

    // Guarded by mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool jobPending = false;
    bool busy = false;
    bool failed = false;
    std::int32_t jobWidth = 0;
    std::int32_t jobHeight = 0;
    std::vector<std::uint8_t> jobPixels;
    Nanoseconds jobTime = 0;
    std::uint64_t jobGeneration = 0;
    std::uint64_t generation = 0;
    std::optional<Result> result;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t status = kMakeupNoFace;
    Nanoseconds nextSubmission = 0;
    Nanoseconds lastFed = 0;
    // Touched only by the capture thread (replaced by reset under the lock).
    plab::face::FaceTracker tracker;

    std::thread worker;  // last: it starts running in the constructor
};

MakeupTracking::MakeupTracking(LandmarkerFactory factory) : factory_(std::move(factory)) {}

MakeupTracking::~MakeupTracking() = default;

std::optional<plab::face::FaceTracker::Frame> MakeupTracking::update(const plab::pipeline::Image8& frame,
                                                                     Clock::time_point now) {
    if (!impl_) impl_ = std::make_unique<Impl>(factory_);
    Impl& d = *impl_;
    bool resized = false;
    {
        std::lock_guard lock(d.mutex);
        resized = frame.width() != d.width || frame.height() != d.height;
    }
    if (resized) {
        reset();  // takes the lock itself
        std::lock_guard lock(d.mutex);
        d.width = frame.width();
        d.height = frame.height();
    }

    const Nanoseconds t = nanoseconds(now);
    std::optional<Impl::Result> taken;
    bool submitted = false;
    {
        std::lock_guard lock(d.mutex);
        if (d.failed) {
            d.status = kMakeupFailed;
            return std::nullopt;
        }
        taken = std::exchange(d.result, std::nullopt);
        if (!d.busy && !d.jobPending && t >= d.nextSubmission && !frame.empty()) {
            d.jobPixels.assign(frame.pixels().begin(), frame.pixels().end());
            d.jobWidth = frame.width();
            d.jobHeight = frame.height();
            d.jobTime = t;
            d.jobGeneration = d.generation;
            d.jobPending = true;
            d.nextSubmission = t + kSubmissionSpacing;
            submitted = true;
        }
    }
    if (submitted) d.changed.notify_all();

    if (taken && t - taken->time <= kFreshness) {
        d.tracker.update(taken->landmarks, seconds(taken->time));
        d.lastFed = taken->time;
    }
    // Detections have stopped arriving: start afresh rather than hold a stale face.
    if (t - d.lastFed > kFreshness) d.tracker = plab::face::FaceTracker{};

    std::optional<plab::face::FaceTracker::Frame> face = d.tracker.at(seconds(t));
    std::lock_guard lock(d.mutex);
    d.status = face ? kMakeupFaceFound : kMakeupNoFace;
    return face;
}

void MakeupTracking::reset() {
    if (!impl_) return;
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    if (d.width == 0 && d.height == 0) return;
    ++d.generation;
    d.jobPending = false;
    d.result.reset();
    d.width = 0;
    d.height = 0;
    d.status = kMakeupNoFace;
    d.nextSubmission = 0;
    d.lastFed = 0;
    d.tracker = plab::face::FaceTracker{};
}

std::int32_t MakeupTracking::status() const {
    if (!impl_) return kMakeupNoFace;
    std::lock_guard lock(impl_->mutex);
    return impl_->status;
}

bool MakeupTracking::waitUntilIdle(std::chrono::milliseconds limit) {
    if (!impl_) return true;
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit,
                                   [&] { return impl_->failed || impl_->stop || (!impl_->jobPending && !impl_->busy); });
}

}  // namespace lumetra
