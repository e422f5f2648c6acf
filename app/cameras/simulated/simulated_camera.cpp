#include "app/cameras/simulated/simulated_camera.h"

#include <algorithm>
#include <thread>
#include <tuple>
#include <utility>

#include "app/capture/frame_conversion.h"

namespace lumetra {

void simulatedPicture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& bgrx) {
    bgrx.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* p = bgrx.data();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            *p++ = static_cast<std::uint8_t>(width > 1 ? 255 * x / (width - 1) : 0);
            *p++ = static_cast<std::uint8_t>(height > 1 ? 255 * y / (height - 1) : 0);
            *p++ = static_cast<std::uint8_t>((x + y) & 0xFF);
            *p++ = 0;
        }
    }
}

struct SimulatedBackend::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<SimulatedCamera> cameras;
    CaptureCode enumerationError = kCaptureOk;
    std::map<std::string, bool> stalled;
    std::map<std::string, std::uint64_t> sizeChanges;  // raised by every changeSize
    std::map<std::string, std::uint64_t> unplugs;      // raised by every unplug
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> changedSize;
    std::map<std::string, int> corrupt;
    std::chrono::microseconds interval{0};
    bool enumerationHeld = false;
    bool openHeld = false;
    int heldCallsEntered = 0;
    std::map<std::string, NativeType> typeInUse;
    int devicesOpen = 0;
    int opens = 0;
    std::uint64_t framesSent = 0;

    const SimulatedCamera* find(const std::string& id) const {
        for (const SimulatedCamera& camera : cameras) {
            if (camera.device.id == id) return &camera;
        }
        return nullptr;
    }
};

namespace {

using Key = std::tuple<PixelFormat, std::int32_t, std::int32_t>;

class SimulatedDevice : public VideoDevice {
public:
    SimulatedDevice(std::shared_ptr<SimulatedBackend::State> state, SimulatedCamera camera)
        : state_(std::move(state)), camera_(std::move(camera)) {
        current_ = camera_.types.at(std::min(camera_.defaultType, camera_.types.size() - 1));
        seenSizeChanges_ = state_->sizeChanges[camera_.device.id];
        seenUnplugs_ = state_->unplugs[camera_.device.id];
    }

    ~SimulatedDevice() override {
        std::lock_guard lock(state_->mutex);
        --state_->devicesOpen;
    }

    std::vector<NativeType> nativeTypes() override { return camera_.types; }

    NativeType currentType() override { return current_; }

    void setType(const NativeType& type) override {
        const auto at = std::find(camera_.types.begin(), camera_.types.end(), type);
        if (at == camera_.types.end()) throw CameraFailure(kInvalidMediaType, "not a type of this camera");
        const auto index = static_cast<std::size_t>(at - camera_.types.begin());
        if (std::find(camera_.refusedTypes.begin(), camera_.refusedTypes.end(), index) != camera_.refusedTypes.end()) {
            throw CameraFailure(kInvalidMediaType, "the camera refuses this type");
        }
        current_ = type;
        if (camera_.adjustedSize) {
            current_.width = camera_.adjustedSize->first;
            current_.height = camera_.adjustedSize->second;
        }
        std::lock_guard lock(state_->mutex);
        state_->typeInUse[camera_.device.id] = current_;
    }

    void start() override { nextDue_ = std::chrono::steady_clock::now(); }

    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + timeout;
        std::unique_lock lock(state_->mutex);
        const std::string& id = camera_.device.id;
        for (;;) {
            if (state_->find(id) == nullptr || state_->unplugs[id] != seenUnplugs_) {
                throw CameraFailure(kEndOfStream, "the camera was unplugged");
            }
            if (state_->sizeChanges[id] != seenSizeChanges_) {
                seenSizeChanges_ = state_->sizeChanges[id];
                current_.width = state_->changedSize[id].first;
                current_.height = state_->changedSize[id].second;
                return FrameWait::formatChanged;
            }
            const auto now = Clock::now();
            const bool stalled = state_->stalled[id];
            const bool paced = state_->interval.count() > 0;
            if (!stalled && (!paced || nextDue_ <= now)) break;
            if (now >= until) return FrameWait::timeout;
            state_->changed.wait_until(lock, stalled || !paced ? until : std::min(until, nextDue_));
        }
        // A camera runs on its own clock: frames nobody asked for in time are gone.
        if (state_->interval.count() > 0) {
            const auto now = Clock::now();
            while (nextDue_ <= now) nextDue_ += state_->interval;
        }
        ++state_->framesSent;
        bool corrupt = false;
        if (current_.format == PixelFormat::mjpg && state_->corrupt[id] > 0) {
            --state_->corrupt[id];
            corrupt = true;
        }
        lock.unlock();

        const std::vector<std::uint8_t>& bytes = encoded(current_);
        frame.format = current_.format;
        frame.width = current_.width;
        frame.height = current_.height;
        frame.stride = stride_;
        frame.matrix = current_.matrix;
        frame.bytes = std::span<const std::uint8_t>(bytes.data(), corrupt ? bytes.size() / 2 : bytes.size());
        return FrameWait::frame;
    }

private:
    // Frames of one type are encoded once: the picture never changes, and encoding a JPEG
    // per frame would make the camera slower than what it feeds.
    const std::vector<std::uint8_t>& encoded(const NativeType& type) {
        const Key key{type.format, type.width, type.height};
        auto found = cache_.find(key);
        if (found == cache_.end()) {
            std::vector<std::uint8_t> bgrx;
            simulatedPicture(type.width, type.height, bgrx);
            std::vector<std::uint8_t> bytes;
            const std::int32_t stride = encoder_.encode(bgrx.data(), type.width, type.height, type.format, bytes);
            found = cache_.emplace(key, Encoded{std::move(bytes), stride}).first;
        }
        stride_ = found->second.stride;
        return found->second.bytes;
    }

    struct Encoded {
        std::vector<std::uint8_t> bytes;
        std::int32_t stride = 0;
    };

    std::shared_ptr<SimulatedBackend::State> state_;
    SimulatedCamera camera_;
    NativeType current_;
    std::uint64_t seenSizeChanges_ = 0;
    std::uint64_t seenUnplugs_ = 0;
    std::chrono::steady_clock::time_point nextDue_{};
    FrameEncoder encoder_;
    std::map<Key, Encoded> cache_;
    std::int32_t stride_ = 0;
};

}  // namespace

SimulatedBackend::SimulatedBackend(std::vector<SimulatedCamera> cameras) : state_(std::make_shared<State>()) {
    state_->cameras = std::move(cameras);
}

SimulatedBackend::~SimulatedBackend() = default;

std::vector<CameraDevice> SimulatedBackend::enumerate() {
    std::unique_lock lock(state_->mutex);
    if (state_->enumerationHeld) {
        ++state_->heldCallsEntered;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return !state_->enumerationHeld; });
    }
    if (state_->enumerationError != kCaptureOk) {
        throw CameraFailure(state_->enumerationError, "listing the cameras failed");
    }
    std::vector<CameraDevice> devices;
    for (const SimulatedCamera& camera : state_->cameras) {
        // A camera without a usable identifier or name cannot be offered.
        if (!camera.device.id.empty() && !camera.device.name.empty()) devices.push_back(camera.device);
    }
    return devices;
}

std::unique_ptr<VideoDevice> SimulatedBackend::open(const std::string& id) {
    std::unique_lock lock(state_->mutex);
    if (state_->openHeld) {
        ++state_->heldCallsEntered;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return !state_->openHeld; });
    }
    const SimulatedCamera* camera = state_->find(id);
    if (camera == nullptr) throw CameraFailure(kEndOfStream, "no such camera");
    if (camera->openError != kCaptureOk) throw CameraFailure(camera->openError, "the camera refused to open");
    if (camera->types.empty()) throw CameraFailure(kInvalidMediaType, "the camera offers no type");
    state_->typeInUse[id] = camera->types.at(std::min(camera->defaultType, camera->types.size() - 1));
    auto device = std::make_unique<SimulatedDevice>(state_, *camera);
    ++state_->devicesOpen;
    ++state_->opens;
    return device;
}

void SimulatedBackend::setCameras(std::vector<SimulatedCamera> cameras) {
    std::lock_guard lock(state_->mutex);
    state_->cameras = std::move(cameras);
    state_->changed.notify_all();
}

void SimulatedBackend::setEnumerationError(CaptureCode code) {
    std::lock_guard lock(state_->mutex);
    state_->enumerationError = code;
}

void SimulatedBackend::setOpenError(const std::string& id, CaptureCode code) {
    std::lock_guard lock(state_->mutex);
    for (SimulatedCamera& camera : state_->cameras) {
        if (camera.device.id == id) camera.openError = code;
    }
}

void SimulatedBackend::unplug(const std::string& id) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->cameras, [&](const SimulatedCamera& camera) { return camera.device.id == id; });
    ++state_->unplugs[id];
    state_->changed.notify_all();
}

void SimulatedBackend::plug(SimulatedCamera camera) {
    std::lock_guard lock(state_->mutex);
    state_->cameras.push_back(std::move(camera));
    state_->changed.notify_all();
}

void SimulatedBackend::setStalled(const std::string& id, bool stalled) {
    std::lock_guard lock(state_->mutex);
    state_->stalled[id] = stalled;
    state_->changed.notify_all();
}

void SimulatedBackend::changeSize(const std::string& id, std::int32_t width, std::int32_t height) {
    std::lock_guard lock(state_->mutex);
    state_->changedSize[id] = {width, height};
    ++state_->sizeChanges[id];
    state_->changed.notify_all();
}

void SimulatedBackend::corruptNextFrames(const std::string& id, int count) {
    std::lock_guard lock(state_->mutex);
    state_->corrupt[id] = count;
}

void SimulatedBackend::setFrameInterval(std::chrono::microseconds interval) {
    std::lock_guard lock(state_->mutex);
    state_->interval = interval;
    state_->changed.notify_all();
}

void SimulatedBackend::holdEnumeration(bool held) {
    std::lock_guard lock(state_->mutex);
    state_->enumerationHeld = held;
    state_->changed.notify_all();
}

void SimulatedBackend::holdOpen(bool held) {
    std::lock_guard lock(state_->mutex);
    state_->openHeld = held;
    state_->changed.notify_all();
}

void SimulatedBackend::waitUntilHeldCallEntered() const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->heldCallsEntered > 0; });
    --state_->heldCallsEntered;
}

std::optional<NativeType> SimulatedBackend::typeInUse(const std::string& id) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->typeInUse.find(id);
    if (found == state_->typeInUse.end()) return std::nullopt;
    return found->second;
}

int SimulatedBackend::devicesOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->devicesOpen;
}

int SimulatedBackend::opens() const {
    std::lock_guard lock(state_->mutex);
    return state_->opens;
}

std::uint64_t SimulatedBackend::framesSent() const {
    std::lock_guard lock(state_->mutex);
    return state_->framesSent;
}

}  // namespace lumetra
