#include "app/cameras/mf/mf_backend.h"

#include <mfapi.h>
#include <mfidl.h>

#include <optional>

#include "app/cameras/mf/com_ptr.h"
#include "app/cameras/mf/mf_device.h"
#include "app/cameras/mf/mf_runtime.h"
#include "app/cameras/mf/mf_test_source.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra {

namespace {

// A string attribute of an activation object; nothing when it cannot be read.
std::optional<std::string> stringAttribute(IMFActivate* device, const GUID& key) {
    WCHAR* text = nullptr;
    UINT32 length = 0;
    if (FAILED(device->GetAllocatedString(key, &text, &length))) return std::nullopt;
    std::string out = utf8(text);
    CoTaskMemFree(text);
    return out;
}

// The video capture devices present now, as activation objects; each gives its source.
std::vector<ComPtr<IMFActivate>> captureDevices() {
    ComPtr<IMFAttributes> attributes;
    check(MFCreateAttributes(attributes.put(), 1), "listing the cameras");
    check(attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID),
          "listing the cameras");
    IMFActivate** devices = nullptr;
    UINT32 count = 0;
    check(MFEnumDeviceSources(attributes.get(), &devices, &count), "listing the cameras");
    std::vector<ComPtr<IMFActivate>> out;
    out.reserve(count);
    for (UINT32 i = 0; i < count; ++i) out.push_back(ComPtr<IMFActivate>::adopt(devices[i]));
    CoTaskMemFree(devices);
    return out;
}

std::optional<std::string> symbolicLink(IMFActivate* device) {
    return stringAttribute(device, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK);
}

}  // namespace

MfBackend::MfBackend(bool listTestPattern)
    : runtime_(std::make_shared<MediaFoundationRuntime>()), listTestPattern_(listTestPattern) {}

MfBackend::~MfBackend() = default;

std::vector<CameraDevice> MfBackend::enumerate() {
    useComOnThisThread();
    std::vector<CameraDevice> cameras;
    for (const ComPtr<IMFActivate>& device : captureDevices()) {
        const std::optional<std::string> link = symbolicLink(device.get());
        const std::optional<std::string> name = stringAttribute(device.get(), MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME);
        if (!link || !name || link->empty()) continue;
        cameras.push_back(CameraDevice{*link, *name});
    }
    if (listTestPattern_) cameras.push_back(CameraDevice{kTestPatternCameraId, kTestPatternCameraName, true});
    return cameras;
}

std::unique_ptr<VideoDevice> MfBackend::open(const std::string& id) {
    useComOnThisThread();
    if (listTestPattern_ && id == kTestPatternCameraId) {
        return std::make_unique<MfDevice>(createTestPatternSource({}), "the test pattern", runtime_);
    }
    // The camera is opened through its own entry in the list, so a camera that has gone is
    // told apart from one that refuses to open.
    for (const ComPtr<IMFActivate>& device : captureDevices()) {
        if (symbolicLink(device.get()) != id) continue;
        ComPtr<IMFMediaSource> source;
        // Access refused by the privacy settings arrives here as E_ACCESSDENIED.
        check(device->ActivateObject(IID_IMFMediaSource, reinterpret_cast<void**>(source.put())), "opening the camera");
        return std::make_unique<MfDevice>(std::move(source), "the camera", runtime_);
    }
    throw CameraFailure(kEndOfStream, "camera " + id + " is not there");
}

}  // namespace lumetra
