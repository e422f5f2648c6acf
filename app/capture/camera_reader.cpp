#include "app/capture/camera_reader.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "app/capture/frame_conversion.h"

namespace lumetra {

namespace {

// How long one wait for a frame may last before the reading thread looks at its stop flag.
constexpr std::chrono::milliseconds kFramePoll{100};

}  // namespace

CameraReader::~CameraReader() { close(); }

void CameraReader::open(CameraBackend& backend, const std::string& deviceId,
                        const std::optional<CameraMode>& requested, const std::shared_ptr<SharedCapture>& shared,
                        std::uint64_t generation) {
    close();
    try {
        device_ = backend.open(deviceId);
        std::vector<NativeType> candidates;
        for (const NativeType& type : device_->nativeTypes()) {
            if (!validFrameSize(type.width, type.height)) continue;
            const CameraMode mode = modeOf(type);
            modes_.push_back(mode);
            if (requested && mode == *requested) candidates.push_back(type);
        }
        sortAndDeduplicate(modes_);
        if (requested) {
            setNativeMode(candidates, *requested);
        } else {
            // Auto: the camera keeps the type it starts with.
            readFormat(device_->currentType());
        }
        device_->start();
        stop_ = false;
        readWanted_ = false;
        thread_ = std::thread(&CameraReader::readLoop, this, std::weak_ptr<SharedCapture>(shared), generation);
    } catch (...) {
        close();
        throw;
    }
}

void CameraReader::readFormat(const NativeType& type) {
    if (!validFrameSize(type.width, type.height)) {
        throw CameraFailure(kInvalidMediaType, "the camera delivers an unusable frame size");
    }
    native_ = modeOf(type);
}

void CameraReader::applyFormat(const NativeType& type) { readFormat(type); }

void CameraReader::setNativeMode(std::vector<NativeType>& candidates, const CameraMode& mode) {
    if (candidates.empty()) throw CameraFailure(kInvalidMediaType, "the camera does not offer the requested mode");
    // Uncompressed types first: they cost no decoding and keep the camera's own pixels.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const NativeType& type) { return !isCompressed(type.format); });
    for (const NativeType& candidate : candidates) {
        try {
            device_->setType(candidate);
        } catch (const CameraFailure&) {
            continue;  // this type cannot be set; the next may
        }
        readFormat(device_->currentType());
        if (native_.width == mode.width && native_.height == mode.height && frameRatesAgree(native_, mode)) return;
    }
    throw CameraFailure(kInvalidMediaType, "the camera could not be switched to the requested mode");
}

void CameraReader::requestRead() {
    {
        std::lock_guard lock(mutex_);
        readWanted_ = true;
    }
    wake_.notify_one();
}

void CameraReader::close() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    device_.reset();
    modes_.clear();
    native_ = CameraMode{};
}

void CameraReader::readLoop(std::weak_ptr<SharedCapture> shared, std::uint64_t generation) {
    std::optional<FrameDecoder> decoder;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || readWanted_; });
            if (stop_) return;
        }

        ReadResult completion;
        bool last = false;  // nothing more will come from this camera
        try {
            if (!decoder) decoder.emplace();
            RawFrame raw;
            switch (device_->nextFrame(kFramePoll, raw)) {
                case FrameWait::timeout:
                    continue;
                case FrameWait::frame: {
                    std::unique_ptr<CameraSample> sample = samples_.acquire();
                    // A frame that cannot be decoded (a broken JPEG) is dropped; the read stays open.
                    if (!decoder->toBgrx(raw, sample->bytes)) continue;
                    sample->width = raw.width;
                    sample->height = raw.height;
                    sample->stride = raw.width * 4;
                    completion.sample = samples_.share(std::move(sample));
                    break;
                }
                case FrameWait::formatChanged:
                    completion.flags = kReadNativeTypeChanged | kReadCurrentTypeChanged;
                    completion.format = device_->currentType();
                    break;
                case FrameWait::endOfStream:
                    completion.flags = kReadEndOfStream;
                    last = true;
                    break;
            }
        } catch (const CameraFailure& failure) {
            completion.status = failure.code();
            last = true;
        } catch (const std::bad_alloc&) {
            completion.status = kOutOfMemory;
            last = true;
        } catch (const std::exception&) {
            completion.status = kUnexpectedFailure;
            last = true;
        }

        {
            std::lock_guard lock(mutex_);
            readWanted_ = false;
            if (stop_) return;
        }
        if (const std::shared_ptr<SharedCapture> record = shared.lock()) {
            record->submit(std::move(completion), generation);
        }
        if (last) {
            // The camera is finished; wait until the frame loop closes the reader.
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_; });
            return;
        }
    }
}

}  // namespace lumetra
