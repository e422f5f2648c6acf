#pragma once
// A Media Foundation media source read as a camera: an asynchronous source reader whose
// callback keeps only the newest completion (and a failure over any frame after it), frames
// taken in the source's native format and converted by the program, and a clean stop (flush,
// wait for it, release the reader, shut the source down).

#include <mfidl.h>
#include <mfreadwrite.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cameras/mf/com_ptr.h"
#include "app/capture/video_device.h"

namespace lumetra {

class MediaFoundationRuntime;
class ReaderCallback;

class MfDevice : public VideoDevice {
public:
    // Takes over the source. `runtime` keeps Media Foundation started while the device lives.
    // Raises CameraFailure when the reader cannot be made.
    MfDevice(ComPtr<IMFMediaSource> source, std::string name, std::shared_ptr<MediaFoundationRuntime> runtime);
    ~MfDevice() override;
    MfDevice(const MfDevice&) = delete;
    MfDevice& operator=(const MfDevice&) = delete;

    std::vector<NativeType> nativeTypes() override;
    NativeType currentType() override;
    void setType(const NativeType& type) override;
    void start() override;
    FrameWait nextFrame(std::chrono::milliseconds timeout, RawFrame& frame) override;

private:
    void requestSample();
    void unlockBuffer();
    // True when the source delivers another type than the reader says it does; the device
    // then follows it.
    bool sourceChangedType(IMFMediaBuffer* buffer);
    NativeType readCurrentType();

    std::shared_ptr<MediaFoundationRuntime> runtime_;
    std::string name_;
    ComPtr<IMFMediaSource> source_;
    ComPtr<ReaderCallback> callback_;
    ComPtr<IMFSourceReader> reader_;
    NativeType current_;
    std::int32_t stride_ = 0;  // row step of the current type in a contiguous buffer
    bool started_ = false;
    bool ended_ = false;
    bool everDelivered_ = false;  // the reader has completed a request
    // The buffer of the frame handed out last, locked until the next call.
    ComPtr<IMFMediaBuffer> locked_;
    ComPtr<IMF2DBuffer> locked2d_;
    std::vector<std::uint8_t> flipped_;  // a bottom-up frame turned upright
};

}  // namespace lumetra
