#include "app/cameras/mf/mf_device.h"

#include <mfapi.h>
#include <mferror.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "app/cameras/mf/mf_runtime.h"
#include "app/cameras/mf/mf_types.h"
#include "app/capture/frame_conversion.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra {

namespace {

constexpr DWORD kFirstVideoStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD kAllStreams = static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS);
// How long closing waits for the reader to confirm its flush.
constexpr std::chrono::seconds kFlushWait{2};
// How long closing waits for a source that was started to answer for the first time.
constexpr std::chrono::seconds kFirstAnswerWait{1};
// How long the reader is given to take in its source's shutdown before it goes.
constexpr std::chrono::milliseconds kEventsSettle{30};

}  // namespace

// The reader's completions, from Media Foundation's threads to the reading thread. Only the
// newest completion is kept, and a failure is never replaced by a later frame.
class ReaderCallback final : public IMFSourceReaderCallback {
public:
    struct Completion {
        HRESULT status = S_OK;
        DWORD flags = 0;
        ComPtr<IMFSample> sample;
    };

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMFSourceReaderCallback)) {
            *out = static_cast<IMFSourceReaderCallback*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IMFSourceReaderCallback
    STDMETHODIMP OnReadSample(HRESULT status, DWORD, DWORD flags, LONGLONG, IMFSample* sample) override {
        Completion completion;
        completion.status = status;
        completion.flags = flags;
        if (sample != nullptr) {
            sample->AddRef();
            completion.sample = ComPtr<IMFSample>::adopt(sample);
        }
        submit(std::move(completion));
        return S_OK;
    }
    STDMETHODIMP OnFlush(DWORD) override {
        {
            const std::lock_guard lock(mutex_);
            flushed_ = true;
        }
        changed_.notify_all();
        return S_OK;
    }
    STDMETHODIMP OnEvent(DWORD, IMFMediaEvent* event) override {
        MediaEventType type = MEUnknown;
        HRESULT status = S_OK;
        if (event != nullptr && SUCCEEDED(event->GetType(&type)) && type == MEError &&
            SUCCEEDED(event->GetStatus(&status)) && FAILED(status)) {
            Completion failure;
            failure.status = status;
            submit(std::move(failure));
        }
        return S_OK;
    }

    // Waits for the next completion; false when none came in time.
    bool take(Completion& out, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return present_; })) return false;
        out = std::move(pending_);
        pending_ = {};
        present_ = false;
        return true;
    }

    void expectFlush() {
        const std::lock_guard lock(mutex_);
        flushed_ = false;
    }
    bool waitFlushed(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return flushed_; });
    }

private:
    ~ReaderCallback() = default;

    void submit(Completion completion) {
        {
            const std::lock_guard lock(mutex_);
            if (present_ && FAILED(pending_.status)) return;
            pending_ = std::move(completion);
            present_ = true;
        }
        changed_.notify_all();
    }

    std::atomic<ULONG> references_{1};
    std::mutex mutex_;
    std::condition_variable changed_;
    Completion pending_;
    bool present_ = false;
    bool flushed_ = false;
};

MfDevice::MfDevice(ComPtr<IMFMediaSource> source, std::string name, std::shared_ptr<MediaFoundationRuntime> runtime)
    : runtime_(std::move(runtime)), name_(std::move(name)), source_(std::move(source)) {
    useComOnThisThread();
    callback_ = ComPtr<ReaderCallback>::adopt(new ReaderCallback);
    ComPtr<IMFAttributes> attributes;
    check(MFCreateAttributes(attributes.put(), 3), "preparing the reader of " + name_);
    check(attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, static_cast<IMFSourceReaderCallback*>(callback_.get())),
          "preparing the reader of " + name_);
    // The program converts every format itself; the reader only hands frames over.
    check(attributes->SetUINT32(MF_SOURCE_READER_DISCONNECT_MEDIASOURCE_ON_SHUTDOWN, TRUE),
          "preparing the reader of " + name_);
    check(attributes->SetUINT32(MF_LOW_LATENCY, TRUE), "preparing the reader of " + name_);
    const HRESULT made = MFCreateSourceReaderFromMediaSource(source_.get(), attributes.get(), reader_.put());
    runtime_->noteReaderMade();
    if (FAILED(made)) {
        source_->Shutdown();
        check(made, "opening a reader for " + name_);
    }
    check(reader_->SetStreamSelection(kAllStreams, FALSE), "choosing the video stream of " + name_);
    check(reader_->SetStreamSelection(kFirstVideoStream, TRUE), "choosing the video stream of " + name_);
    current_ = readCurrentType();
}

MfDevice::~MfDevice() {
    useComOnThisThread();
    unlockBuffer();
    if (reader_ && started_) {
        if (!everDelivered_) {
            // A source still starting has the reader busy on its work queue: the first
            // answer is awaited (a moment; a source that never answers, a second).
            ReaderCallback::Completion first;
            callback_->take(first, kFirstAnswerWait);
        }
        // Requests still in flight complete into the flush.
        callback_->expectFlush();
        if (SUCCEEDED(reader_->Flush(kAllStreams))) callback_->waitFlushed(kFlushWait);
    }
    // The source goes first, while this reference keeps the reader: the reader's waits on the
    // source's events then end on its own work queue, and this thread destroys it after
    // them. The other way round, Wine's reader is destroyed on its own queue's thread, shuts
    // that queue down from within and never returns, holding a lock every later reader needs.
    if (source_) source_->Shutdown();
    if (reader_) {
        std::this_thread::sleep_for(kEventsSettle);
        reader_.reset();
    }
}

std::vector<NativeType> MfDevice::nativeTypes() {
    useComOnThisThread();
    std::vector<NativeType> types;
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(reader_->GetNativeMediaType(kFirstVideoStream, index, type.put()))) break;
        if (const std::optional<NativeType> native = nativeTypeOf(type.get())) types.push_back(*native);
    }
    return types;
}

NativeType MfDevice::readCurrentType() {
    ComPtr<IMFMediaType> type;
    check(reader_->GetCurrentMediaType(kFirstVideoStream, type.put()), "reading the format of " + name_);
    const std::optional<NativeType> native = nativeTypeOf(type.get());
    if (!native) throw CameraFailure(kInvalidMediaType, name_ + " delivers a format the program cannot read");
    // The row step of a contiguous buffer: the type's own, else the bitmap rule (which makes
    // RGB bottom-up), else tightly packed rows.
    stride_ = minimumStride(native->format, native->width);
    UINT32 stride = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) {
        stride_ = static_cast<std::int32_t>(stride);
    } else if (native->format == PixelFormat::bgrx || native->format == PixelFormat::bgr24) {
        GUID subtype{};
        LONG bitmapStride = 0;
        if (SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
            SUCCEEDED(MFGetStrideForBitmapInfoHeader(subtype.Data1, static_cast<DWORD>(native->width), &bitmapStride))) {
            stride_ = bitmapStride;
        }
    }
    return *native;
}

NativeType MfDevice::currentType() {
    useComOnThisThread();
    current_ = readCurrentType();
    return current_;
}

void MfDevice::setType(const NativeType& wanted) {
    useComOnThisThread();
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(reader_->GetNativeMediaType(kFirstVideoStream, index, type.put()))) break;
        const std::optional<NativeType> native = nativeTypeOf(type.get());
        if (!native || !sameNativeType(*native, wanted)) continue;
        // The native type as the output too: the reader converts nothing.
        if (FAILED(reader_->SetCurrentMediaType(kFirstVideoStream, nullptr, type.get()))) continue;
        current_ = readCurrentType();
        return;
    }
    throw CameraFailure(kInvalidMediaType, name_ + " does not take the format " + std::string(pixelFormatName(wanted.format)) +
                                               " " + std::to_string(wanted.width) + "x" + std::to_string(wanted.height));
}

void MfDevice::start() {
    useComOnThisThread();
    started_ = true;
    requestSample();
}

void MfDevice::requestSample() {
    check(reader_->ReadSample(kFirstVideoStream, 0, nullptr, nullptr, nullptr, nullptr), "reading from " + name_);
}

bool MfDevice::sourceChangedType(IMFMediaBuffer* buffer) {
    // Only a frame of another length than the type's tells of a change (a JPEG's length
    // varies anyway, so those are always checked).
    if (current_.format != PixelFormat::mjpg) {
        DWORD length = 0;
        buffer->GetCurrentLength(&length);
        // A little padding after the last row is a camera's own business.
        const std::optional<std::size_t> needed =
            frameBytesNeeded(current_.format, current_.width, current_.height, std::abs(stride_));
        if (needed && length >= *needed && length <= *needed + *needed / 4) return false;
    }
    // The type the source itself delivers now, which not every source reader reports with a
    // flag when the source changes it mid-stream.
    ComPtr<IMFMediaType> native;
    if (FAILED(reader_->GetNativeMediaType(kFirstVideoStream, static_cast<DWORD>(MF_SOURCE_READER_CURRENT_TYPE_INDEX),
                                           native.put()))) {
        return false;
    }
    const std::optional<NativeType> now = nativeTypeOf(native.get());
    if (!now || sameNativeType(*now, current_)) return false;
    check(reader_->SetCurrentMediaType(kFirstVideoStream, nullptr, native.get()), "following the new format of " + name_);
    current_ = readCurrentType();
    return true;
}

void MfDevice::unlockBuffer() {
    if (locked2d_) {
        locked2d_->Unlock2D();
        locked2d_.reset();
    } else if (locked_) {
        locked_->Unlock();
    }
    locked_.reset();
}

FrameWait MfDevice::nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) {
    useComOnThisThread();
    if (!started_) throw CameraFailure(kUnexpectedFailure, name_ + " was asked for a frame before it started");
    unlockBuffer();
    if (ended_) return FrameWait::endOfStream;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ReaderCallback::Completion completion;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!callback_->take(completion, std::max(left, std::chrono::milliseconds(0)))) return FrameWait::timeout;
        everDelivered_ = true;
        check(completion.status, "reading from " + name_);
        if ((completion.flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
            ended_ = true;
            return FrameWait::endOfStream;
        }
        if ((completion.flags & MF_SOURCE_READERF_ERROR) != 0) {
            throw CameraFailure(kEndOfStream, name_ + " stopped with an error");
        }
        // The next frame is asked for at once, so the camera works while this one converts.
        requestSample();
        if ((completion.flags & (MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED | MF_SOURCE_READERF_NATIVEMEDIATYPECHANGED)) != 0) {
            current_ = readCurrentType();
            return FrameWait::formatChanged;
        }
        if (completion.sample) break;
        // A gap in the stream (a tick without a sample): wait on for a frame.
    }

    ComPtr<IMFMediaBuffer> buffer;
    check(completion.sample->ConvertToContiguousBuffer(buffer.put()), "taking a frame from " + name_);
    if (sourceChangedType(buffer.get())) return FrameWait::formatChanged;
    frame.format = current_.format;
    frame.width = current_.width;
    frame.height = current_.height;
    frame.matrix = current_.matrix;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (current_.format == PixelFormat::mjpg) {
        check(buffer->Lock(&data, nullptr, &length), "taking a frame from " + name_);
        locked_ = buffer;
        frame.stride = 0;
        frame.bytes = std::span<const std::uint8_t>(data, length);
        return FrameWait::frame;
    }

    // The top row and the step from one row to the next (negative: bottom-up).
    const std::int32_t rowBytes = minimumStride(current_.format, current_.width);
    BYTE* top = nullptr;
    LONG pitch = 0;
    std::size_t available = 0;  // bytes from the top row on, in memory order
    ComPtr<IMF2DBuffer> buffer2d = buffer.as<IMF2DBuffer>();
    if (buffer2d && SUCCEEDED(buffer2d->Lock2D(&top, &pitch))) {
        locked2d_ = buffer2d;
        locked_ = buffer;
        DWORD contiguous = 0;
        buffer2d->GetContiguousLength(&contiguous);
        available = contiguous;
    } else {
        check(buffer->Lock(&data, nullptr, &length), "taking a frame from " + name_);
        locked_ = buffer;
        pitch = stride_;
        const std::size_t span = static_cast<std::size_t>(std::abs(pitch)) * static_cast<std::size_t>(current_.height - 1) +
                                 static_cast<std::size_t>(rowBytes);
        if (std::abs(pitch) < rowBytes || length < span) {
            throw CameraFailure(kBufferTooSmall, name_ + " delivered a frame smaller than its format");
        }
        top = pitch < 0 ? data + static_cast<std::size_t>(-pitch) * static_cast<std::size_t>(current_.height - 1) : data;
        available = length - static_cast<std::size_t>(top - data);
    }
    if (top == nullptr || std::abs(pitch) < rowBytes) {
        throw CameraFailure(kInvalidMediaType, name_ + " delivered a frame without rows of pixels");
    }
    if (pitch < 0) {
        // A bottom-up picture (RGB from some cameras), turned upright into a buffer of our own.
        const std::size_t row = static_cast<std::size_t>(rowBytes);
        flipped_.resize(row * static_cast<std::size_t>(current_.height));
        for (std::int32_t y = 0; y < current_.height; ++y) {
            std::memcpy(flipped_.data() + row * static_cast<std::size_t>(y), top + static_cast<std::ptrdiff_t>(y) * pitch, row);
        }
        frame.stride = rowBytes;
        frame.bytes = flipped_;
        return FrameWait::frame;
    }
    frame.stride = pitch;
    frame.bytes = std::span<const std::uint8_t>(top, available);
    return FrameWait::frame;
}

}  // namespace lumetra
