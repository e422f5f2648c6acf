#include "app/tracking/face_detection.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartSpacing = 150ms;
// A face older than this no longer matches the picture well enough for skin sampling.
constexpr auto kFreshness = 450ms;
// A detector that takes this long to load or to answer is stuck.
constexpr auto kGiveUp = 2s;

enum class Progress { running, completed, cancelled, failed };

// The detection worker and everything it shares with the capture thread, behind one mutex.
// Jobs carry an id so an answer to a cancelled job is recognised and dropped.
class DetectionWorker {
public:
    explicit DetectionWorker(FaceDetectorFactory factory)
        : thread_([this, make = std::move(factory)]() mutable { run(std::move(make)); }) {}

    ~DetectionWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    DetectionWorker(const DetectionWorker&) = delete;
    DetectionWorker& operator=(const DetectionWorker&) = delete;

    // Where loading the detector stands; a cancelled load lets the worker end once it returns.
    Progress pollCreation(bool cancel) {
        std::lock_guard lock(mutex_);
        switch (creation_) {
            case Creation::ready: return Progress::completed;
            case Creation::failed: return Progress::failed;
            case Creation::pending: break;
        }
        if (!cancel) return Progress::running;
        stop_ = true;
        changed_.notify_all();
        return Progress::cancelled;
    }

    // Takes the bitmap by swapping: the caller gets back a bitmap of an earlier job to fill
    // next time, so the bitmaps go round without being allocated again.
    void submit(GreyBitmap& bitmap, std::uint64_t id) {
        {
            std::lock_guard lock(mutex_);
            std::swap(job_.bitmap, bitmap);
            job_.id = id;
            jobWaiting_ = true;
        }
        changed_.notify_all();
    }

    // Where job `id` stands; its faces land in `faces` once completed. cancel gives up on a
    // job still waiting or running.
    Progress poll(std::uint64_t id, bool cancel, std::vector<BitmapFace>& faces) {
        std::lock_guard lock(mutex_);
        if (outcome_ && outcome_->id == id) {
            const bool failed = outcome_->failed;
            faces = std::move(outcome_->faces);
            outcome_.reset();
            return failed ? Progress::failed : Progress::completed;
        }
        outcome_.reset();  // an answer to an older, abandoned job
        if (!cancel) return Progress::running;
        if (jobWaiting_ && job_.id == id) jobWaiting_ = false;
        return Progress::cancelled;
    }

    // Forgets the waiting job and any answer; a running job's answer will be dropped.
    void cancel() {
        std::lock_guard lock(mutex_);
        jobWaiting_ = false;
        outcome_.reset();
    }

    bool waitUntilIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            return creation_ == Creation::failed || stop_ || (creation_ == Creation::ready && !jobWaiting_ && !busy_);
        });
    }

private:
    enum class Creation { pending, ready, failed };

    struct Job {
        GreyBitmap bitmap;
        std::uint64_t id = 0;
    };

    struct Outcome {
        std::uint64_t id = 0;
        bool failed = false;
        std::vector<BitmapFace> faces;
    };

    void run(FaceDetectorFactory make) {
        std::unique_ptr<FaceDetectorNetwork> network;
        try {
            network = make();
        } catch (...) {
            network.reset();  // no detector: reported as failed below
        }
        {
            std::lock_guard lock(mutex_);
            creation_ = network ? Creation::ready : Creation::failed;
        }
        changed_.notify_all();
        if (!network) return;

        Job job;  // the bitmap last detected on goes back to the job's place for reuse
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || jobWaiting_; });
                if (stop_) return;
                std::swap(job, job_);
                jobWaiting_ = false;
                busy_ = true;
            }
            Outcome outcome{job.id, false, {}};
            try {
                outcome.faces = network->detect(job.bitmap);
            } catch (...) {
                outcome.failed = true;
            }
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
                outcome_ = std::move(outcome);
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    Creation creation_ = Creation::pending;
    Job job_;  // waiting while jobWaiting_
    bool jobWaiting_ = false;
    bool busy_ = false;
    std::optional<Outcome> outcome_;
    std::thread thread_;  // last: it starts running in the constructor
};

}  // namespace

// The capture thread's side: only it reads and writes these members.
struct FaceDetection::Impl {
    Impl(FaceDetectorFactory factory, Clock::time_point now) : worker(std::move(factory)), startedAt(now) {}

    void dropDetection() {
        if (inFlight) worker.cancel();
        inFlight.reset();
    }

    void forget() {
        dropDetection();
        face.reset();
        nextAt = {};
        detectFailed = false;
    }

    DetectionWorker worker;
    bool creating = true;
    bool unsupported = false;
    bool detectFailed = false;
    std::optional<FaceBox> face;
    Clock::time_point startedAt;  // the detector's creation, then the latest detection's start
    Clock::time_point nextAt{};   // the epoch: at once
    Clock::time_point foundAt{};
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    BitmapSize bitmapSize;
    std::optional<std::uint64_t> inFlight;
    std::uint64_t lastId = 0;
    std::vector<BitmapFace> faces;
    GreyBitmap bitmap;  // filled for the next detection; swapped with the worker's
};

FaceDetection::FaceDetection(FaceDetectorFactory factory) : factory_(std::move(factory)) {}

FaceDetection::~FaceDetection() = default;

std::optional<FaceBox> FaceDetection::update(const plab::pipeline::Image8& image, Clock::time_point now) {
    if (!impl_) impl_ = std::make_unique<Impl>(factory_, now);
    Impl& d = *impl_;
    if (d.unsupported) return std::nullopt;

    if (d.creating) {
        switch (d.worker.pollCreation(now - d.startedAt >= kGiveUp)) {
            case Progress::running: return std::nullopt;
            case Progress::completed: d.creating = false; break;
            case Progress::cancelled:
            case Progress::failed:
                d.creating = false;
                d.unsupported = true;
                return std::nullopt;
        }
    }

    if (image.width() != d.imageWidth || image.height() != d.imageHeight) {
        d.forget();
        d.imageWidth = image.width();
        d.imageHeight = image.height();
    } else if (d.face && now - d.foundAt >= kFreshness) {
        d.face.reset();
    }

    if (d.inFlight) {
        switch (d.worker.poll(*d.inFlight, now - d.startedAt >= kGiveUp, d.faces)) {
            case Progress::running: return d.face;
            case Progress::completed:
                d.detectFailed = false;
                // A late answer describes a picture that has moved on.
                if (now - d.startedAt < kFreshness) {
                    const std::optional<ChosenFace> chosen = largestFace(
                        d.faces, d.imageWidth, d.imageHeight, d.bitmapSize.width, d.bitmapSize.height);
                    // Finding nothing keeps the previous face until it expires.
                    if (chosen) {
                        d.face = chosen->box;
                        d.foundAt = d.startedAt;
                    }
                }
                break;
            case Progress::cancelled:
            case Progress::failed: d.detectFailed = true; break;
        }
        d.inFlight.reset();
    }

    if (now >= d.nextAt) {
        d.startedAt = now;
        d.nextAt = now + kStartSpacing;
        if (detectionBitmap(image, d.bitmap)) {
            d.bitmapSize = {d.bitmap.width, d.bitmap.height};
            d.inFlight = ++d.lastId;
            d.worker.submit(d.bitmap, *d.inFlight);
        } else {
            d.detectFailed = true;  // too small to hold a face the detector could find
        }
    }
    return d.face;
}

bool FaceDetection::unavailable() const { return impl_ && (impl_->unsupported || impl_->detectFailed); }

void FaceDetection::reset() {
    if (impl_) impl_->forget();
}

bool FaceDetection::waitUntilIdle(std::chrono::milliseconds limit) {
    return !impl_ || impl_->worker.waitUntilIdle(limit);
}

}  // namespace lumetra
