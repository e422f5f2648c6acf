#pragma once
// Scripted stand-ins for the face networks: they answer what a test queues, can be held
// (loading or answering) until the test lets them go, and record what they were shown.
// The trackers' own logic runs unchanged around them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/tracking/face_detector_network.h"
#include "app/tracking/landmarker_runtime.h"
#include "engine/face/face_mesh.h"

namespace lumetra::testing {

// What both stand-ins share: holds on starting and answering, and a log of calls.
class Script {
public:
    void holdStart() { set(startHeld_, true); }
    void releaseStart() { set(startHeld_, false); }
    void holdAnswers() { set(answersHeld_, true); }
    void releaseAnswers() { set(answersHeld_, false); }
    void failStart() { set(startFails_, true); }

    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Waits until `count` calls have begun (a held call has begun but not returned).
    void waitForCalls(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return begun_ >= count; });
    }

protected:
    // Blocks while starting is held; false when the start is to fail.
    bool start() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !startHeld_; });
        return !startFails_;
    }

    // Counts a call and blocks while answers are held.
    void beginCall() {
        std::unique_lock lock(mutex_);
        ++begun_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !answersHeld_; });
        ++calls_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;

private:
    void set(bool& flag, bool value) {
        {
            std::lock_guard lock(mutex_);
            flag = value;
        }
        changed_.notify_all();
    }

    bool startHeld_ = false;
    bool answersHeld_ = false;
    bool startFails_ = false;
    int begun_ = 0;
    int calls_ = 0;
};

// The face detector: answers are face lists, or a failure (nullopt); once the queue is
// empty it answers with the last list it was given (none at first).
class DetectorScript : public Script, public std::enable_shared_from_this<DetectorScript> {
public:
    void answer(std::optional<std::vector<BitmapFace>> faces) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(faces));
    }

    std::vector<GreyBitmap> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    FaceDetectorFactory factory() {
        return [script = shared_from_this()]() -> std::unique_ptr<FaceDetectorNetwork> {
            if (!script->start()) throw std::runtime_error("scripted: no detector");
            return std::make_unique<Network>(script);
        };
    }

private:
    struct Network : FaceDetectorNetwork {
        explicit Network(std::shared_ptr<DetectorScript> s) : script(std::move(s)) {}
        std::vector<BitmapFace> detect(const GreyBitmap& bitmap) override { return script->detect(bitmap); }
        std::shared_ptr<DetectorScript> script;
    };

    std::vector<BitmapFace> detect(const GreyBitmap& bitmap) {
        beginCall();
        std::lock_guard lock(mutex_);
        seen_.push_back(bitmap);
        if (!answers_.empty()) {
            last_ = std::move(answers_.front());
            answers_.pop_front();
        }
        if (!last_) throw std::runtime_error("scripted: detection failed");
        return *last_;
    }

    std::deque<std::optional<std::vector<BitmapFace>>> answers_;
    std::optional<std::vector<BitmapFace>> last_ = std::vector<BitmapFace>{};
    std::vector<GreyBitmap> seen_;
};

// The face landmarker: answers are normalised faces, or a failure (nullopt); once the
// queue is empty it repeats the last answer (no face at first).
class LandmarkerScript : public Script, public std::enable_shared_from_this<LandmarkerScript> {
public:
    void answer(std::optional<NormalisedFaces> faces) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(faces));
    }

    struct Seen {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t firstByte = 0;
    };

    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    LandmarkerFactory factory() {
        return [script = shared_from_this()]() -> std::unique_ptr<LandmarkerRuntime> {
            if (!script->start()) throw std::runtime_error("scripted: no landmarker");
            return std::make_unique<Runtime>(script);
        };
    }

private:
    struct Runtime : LandmarkerRuntime {
        explicit Runtime(std::shared_ptr<LandmarkerScript> s) : script(std::move(s)) {}
        std::optional<NormalisedFaces> detect(const std::uint8_t* rgb, std::int32_t width,
                                              std::int32_t height) override {
            return script->detect(rgb, width, height);
        }
        std::shared_ptr<LandmarkerScript> script;
    };

    std::optional<NormalisedFaces> detect(const std::uint8_t* rgb, std::int32_t width, std::int32_t height) {
        beginCall();
        std::lock_guard lock(mutex_);
        seen_.push_back({width, height, rgb[0]});
        if (!answers_.empty()) {
            last_ = std::move(answers_.front());
            answers_.pop_front();
        }
        return last_;
    }

    std::deque<std::optional<NormalisedFaces>> answers_;
    std::optional<NormalisedFaces> last_ = NormalisedFaces{};
    std::vector<Seen> seen_;
};

// A face mesh of 478 distinct points inside the middle of the picture, normalised, moved
// by (dx, dy): enough for meshLandmarks to see a face of positive size.
inline std::vector<plsh::float2> syntheticMesh(float dx = 0.0f, float dy = 0.0f) {
    std::vector<plsh::float2> mesh;
    for (std::size_t i = 0; i < plab::face::kMeshPointCount; ++i) {
        const float u = static_cast<float>((i * 37) % 101) / 100.0f;
        const float v = static_cast<float>((i * 53) % 97) / 96.0f;
        mesh.push_back({0.3f + 0.4f * u + dx, 0.3f + 0.4f * v + dy});
    }
    return mesh;
}

}  // namespace lumetra::testing
