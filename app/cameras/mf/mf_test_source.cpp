#include "app/cameras/mf/mf_test_source.h"

#include <mfapi.h>
#include <mferror.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "app/cameras/demo/demo_scene.h"
#include "app/cameras/mf/mf_runtime.h"
#include "app/cameras/mf/mf_types.h"
#include "app/capture/frame_conversion.h"

namespace lumetra {

namespace {

// Media Foundation counts time in units of 100 ns.
constexpr LONGLONG kUnitsPerSecond = 10'000'000;

ComPtr<IMFMediaType> mediaTypeOf(const NativeType& native) {
    ComPtr<IMFMediaType> type;
    check(MFCreateMediaType(type.put()), "making the test pattern's formats");
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtypeOf(native.format));
    MFSetAttributeSize(type.get(), MF_MT_FRAME_SIZE, static_cast<UINT32>(native.width), static_cast<UINT32>(native.height));
    MFSetAttributeRatio(type.get(), MF_MT_FRAME_RATE, static_cast<UINT32>(native.fpsNumerator),
                        static_cast<UINT32>(native.fpsDenominator));
    MFSetAttributeRatio(type.get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (!isCompressed(native.format)) {
        type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(minimumStride(native.format, native.width)));
        // What the program's encoder writes: BT.601, limited range.
        type->SetUINT32(MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601);
        type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235);
    }
    return type;
}

// The parts both COM objects implement: a reference count and an event queue.
template <typename Interface>
class EventSource : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override { return queue_->GetEvent(flags, event); }
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override {
        return queue_->BeginGetEvent(callback, state);
    }
    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override {
        return queue_->EndGetEvent(result, event);
    }
    STDMETHODIMP QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) override {
        return queue_->QueueEventParamVar(type, extended, status, value);
    }

    HRESULT queueEmpty(MediaEventType type, HRESULT status = S_OK) {
        PROPVARIANT empty;
        PropVariantInit(&empty);
        return queue_->QueueEventParamVar(type, GUID_NULL, status, &empty);
    }
    HRESULT queueObject(MediaEventType type, IUnknown* object) {
        return queue_->QueueEventParamUnk(type, GUID_NULL, S_OK, object);
    }

protected:
    EventSource() { check(MFCreateEventQueue(queue_.put()), "making the test pattern's event queue"); }
    virtual ~EventSource() = default;

    ComPtr<IMFMediaEventQueue> queue_;

private:
    std::atomic<ULONG> references_{1};
};

class TestSource;

// The one video stream: frames are made on a thread of its own, one per request, no sooner
// than the type's rate allows, as a camera delivers them.
class TestStream final : public EventSource<IMFMediaStream> {
public:
    TestStream(TestSource* source, ComPtr<IMFStreamDescriptor> descriptor, TestPatternOptions options)
        : source_(source), descriptor_(std::move(descriptor)), options_(std::move(options)) {
        check(descriptor_->GetMediaTypeHandler(handler_.put()), "making the test pattern");
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMFMediaEventGenerator) ||
            IsEqualIID(iid, IID_IMFMediaStream)) {
            *out = static_cast<IMFMediaStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetMediaSource(IMFMediaSource** out) override;
    STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** out) override {
        if (out == nullptr) return E_POINTER;
        *out = descriptor_.get();
        (*out)->AddRef();
        return S_OK;
    }
    STDMETHODIMP RequestSample(IUnknown* token) override {
        {
            const std::lock_guard lock(mutex_);
            if (shutDown_) return MF_E_SHUTDOWN;
            if (!running_) return MF_E_MEDIA_SOURCE_WRONGSTATE;
            if (token != nullptr) token->AddRef();
            requests_.push_back(ComPtr<IUnknown>::adopt(token));
        }
        wake_.notify_all();
        return S_OK;
    }

    void start() {
        {
            const std::lock_guard lock(mutex_);
            running_ = true;
            if (!worker_.joinable()) worker_ = std::thread([this] { deliverFrames(); });
        }
        queueEmpty(MEStreamStarted);
    }
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            running_ = false;
            requests_.clear();
        }
        queueEmpty(MEStreamStopped);
    }
    void shutdown() {
        {
            const std::lock_guard lock(mutex_);
            shutDown_ = true;
            requests_.clear();
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
        queue_->Shutdown();
    }

private:
    ~TestStream() override = default;

    void deliverFrames() {
        useComOnThisThread();
        std::optional<DemoScene> scene;
        FrameEncoder encoder;
        std::vector<std::uint8_t> bgrx;
        std::vector<std::uint8_t> encoded;
        std::int64_t frames = 0;
        auto due = std::chrono::steady_clock::now();
        for (;;) {
            ComPtr<IUnknown> token;
            {
                std::unique_lock lock(mutex_);
                // A stalled camera takes requests and never answers them.
                wake_.wait(lock, [&] { return shutDown_ || (running_ && !requests_.empty() && !stalled(frames)); });
                if (shutDown_) return;
                // No sooner than the rate allows.
                if (wake_.wait_until(lock, due, [&] { return shutDown_; })) return;
                if (!running_ || requests_.empty()) continue;
                token = std::move(requests_.front());
                requests_.pop_front();
            }
            try {
                if (frames == options_.changeTypeAfterFrames && options_.types.size() > 1) changeType();
                ComPtr<IMFMediaType> current;
                check(handler_->GetCurrentMediaType(current.put()), "reading the test pattern's format");
                const std::optional<NativeType> type = nativeTypeOf(current.get());
                if (!type) check(MF_E_INVALIDMEDIATYPE, "reading the test pattern's format");
                if (!scene) scene.emplace();
                scene->draw(static_cast<std::uint64_t>(frames), type->width, type->height, bgrx);
                encoder.encode(bgrx.data(), type->width, type->height, type->format, encoded);
                const LONGLONG duration = kUnitsPerSecond * std::max(type->fpsDenominator, 1) / std::max(type->fpsNumerator, 1);
                check(queueSample(encoded, token.get(), frames * duration, duration), "delivering a test frame");
                due = std::max(due + std::chrono::microseconds(duration / 10), std::chrono::steady_clock::now());
            } catch (const std::exception&) {
                queueEmpty(MEError, E_FAIL);
                return;
            }
            ++frames;
        }
    }

    bool stalled(std::int64_t frames) const {
        return options_.stallAfterFrames >= 0 && frames >= options_.stallAfterFrames;
    }

    void changeType() {
        ComPtr<IMFMediaType> next;
        check(handler_->GetMediaTypeByIndex(1, next.put()), "changing the test pattern's format");
        check(handler_->SetCurrentMediaType(next.get()), "changing the test pattern's format");
        check(queueObject(MEStreamFormatChanged, next.get()), "changing the test pattern's format");
    }

    HRESULT queueSample(const std::vector<std::uint8_t>& bytes, IUnknown* token, LONGLONG time, LONGLONG duration) {
        ComPtr<IMFMediaBuffer> buffer;
        HRESULT hr = MFCreateMemoryBuffer(static_cast<DWORD>(bytes.size()), buffer.put());
        if (FAILED(hr)) return hr;
        BYTE* data = nullptr;
        if (FAILED(hr = buffer->Lock(&data, nullptr, nullptr))) return hr;
        std::copy(bytes.begin(), bytes.end(), data);
        buffer->Unlock();
        buffer->SetCurrentLength(static_cast<DWORD>(bytes.size()));
        ComPtr<IMFSample> sample;
        if (FAILED(hr = MFCreateSample(sample.put()))) return hr;
        sample->AddBuffer(buffer.get());
        sample->SetSampleTime(time);
        sample->SetSampleDuration(duration);
        if (token != nullptr) sample->SetUnknown(MFSampleExtension_Token, token);
        return queueObject(MEMediaSample, sample.get());
    }

    TestSource* source_;  // owns this stream
    ComPtr<IMFStreamDescriptor> descriptor_;
    ComPtr<IMFMediaTypeHandler> handler_;
    const TestPatternOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ComPtr<IUnknown>> requests_;
    bool running_ = false;
    bool shutDown_ = false;
    std::thread worker_;
};

class TestSource final : public EventSource<IMFMediaSource> {
public:
    explicit TestSource(TestPatternOptions options) : startFailure_(options.startFailure) {
        if (options.types.empty()) options.types = testPatternTypes();
        std::vector<ComPtr<IMFMediaType>> types;
        std::vector<IMFMediaType*> raw;
        for (const NativeType& native : options.types) {
            types.push_back(mediaTypeOf(native));
            raw.push_back(types.back().get());
        }
        ComPtr<IMFStreamDescriptor> descriptor;
        check(MFCreateStreamDescriptor(0, static_cast<DWORD>(raw.size()), raw.data(), descriptor.put()),
              "making the test pattern");
        ComPtr<IMFMediaTypeHandler> handler;
        check(descriptor->GetMediaTypeHandler(handler.put()), "making the test pattern");
        check(handler->SetCurrentMediaType(raw.front()), "making the test pattern");
        IMFStreamDescriptor* descriptors[] = {descriptor.get()};
        check(MFCreatePresentationDescriptor(1, descriptors, presentation_.put()), "making the test pattern");
        presentation_->SelectStream(0);
        stream_ = ComPtr<TestStream>::adopt(new TestStream(this, descriptor, std::move(options)));
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMFMediaEventGenerator) ||
            IsEqualIID(iid, IID_IMFMediaSource)) {
            *out = static_cast<IMFMediaSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetCharacteristics(DWORD* characteristics) override {
        if (characteristics == nullptr) return E_POINTER;
        if (shutDown_) return MF_E_SHUTDOWN;
        *characteristics = MFMEDIASOURCE_IS_LIVE;
        return S_OK;
    }
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** out) override {
        if (out == nullptr) return E_POINTER;
        if (shutDown_) return MF_E_SHUTDOWN;
        return presentation_->Clone(out);
    }
    STDMETHODIMP Start(IMFPresentationDescriptor*, const GUID* format, const PROPVARIANT*) override {
        if (shutDown_) return MF_E_SHUTDOWN;
        if (format != nullptr && !IsEqualGUID(*format, GUID_NULL)) return MF_E_UNSUPPORTED_TIME_FORMAT;
        // Refused at once: Wine's reader is left waiting for ever by a started event that
        // carries the failure, and holds up every later reader of the process with it.
        if (FAILED(startFailure_)) return startFailure_;
        queueObject(announced_ ? MEUpdatedStream : MENewStream, static_cast<IMFMediaStream*>(stream_.get()));
        announced_ = true;
        stream_->start();
        return queueEmpty(MESourceStarted);
    }
    STDMETHODIMP Stop() override {
        if (shutDown_) return MF_E_SHUTDOWN;
        stream_->stop();
        return queueEmpty(MESourceStopped);
    }
    STDMETHODIMP Pause() override { return MF_E_INVALID_STATE_TRANSITION; }
    STDMETHODIMP Shutdown() override {
        if (shutDown_.exchange(true)) return MF_E_SHUTDOWN;
        stream_->shutdown();
        queue_->Shutdown();
        // The stream points back at its source: the cycle ends here.
        stream_.reset();
        return S_OK;
    }

private:
    ~TestSource() override {
        if (!shutDown_) Shutdown();
    }

    const HRESULT startFailure_;
    ComPtr<IMFPresentationDescriptor> presentation_;
    ComPtr<TestStream> stream_;
    bool announced_ = false;
    std::atomic<bool> shutDown_{false};
};

STDMETHODIMP TestStream::GetMediaSource(IMFMediaSource** out) {
    if (out == nullptr) return E_POINTER;
    *out = source_;
    (*out)->AddRef();
    return S_OK;
}

}  // namespace

std::vector<NativeType> testPatternTypes() {
    const auto type = [](PixelFormat format, std::int32_t width, std::int32_t height) {
        return NativeType{format, width, height, 30, 1, YuvMatrix::bt601};
    };
    return {type(PixelFormat::yuyv, 640, 480), type(PixelFormat::nv12, 640, 480), type(PixelFormat::mjpg, 640, 480),
            type(PixelFormat::yuyv, 1280, 720), type(PixelFormat::mjpg, 1280, 720)};
}

ComPtr<IMFMediaSource> createTestPatternSource(TestPatternOptions options) {
    return ComPtr<IMFMediaSource>::adopt(new TestSource(std::move(options)));
}

}  // namespace lumetra
