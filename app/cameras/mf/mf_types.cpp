#include "app/cameras/mf/mf_types.h"

#include <mfapi.h>

#include "app/capture_api/camera_types.h"

namespace lumetra {

namespace {

struct SubtypeFormat {
    const GUID* subtype;
    PixelFormat format;
};

const SubtypeFormat kSubtypes[] = {
    {&MFVideoFormat_YUY2, PixelFormat::yuyv}, {&MFVideoFormat_UYVY, PixelFormat::uyvy},
    {&MFVideoFormat_NV12, PixelFormat::nv12}, {&MFVideoFormat_I420, PixelFormat::i420},
    {&MFVideoFormat_IYUV, PixelFormat::i420}, {&MFVideoFormat_MJPG, PixelFormat::mjpg},
    {&MFVideoFormat_RGB32, PixelFormat::bgrx}, {&MFVideoFormat_ARGB32, PixelFormat::bgrx},
    {&MFVideoFormat_RGB24, PixelFormat::bgr24},
};

}  // namespace

std::optional<PixelFormat> pixelFormatOf(const GUID& subtype) {
    for (const SubtypeFormat& s : kSubtypes) {
        if (IsEqualGUID(*s.subtype, subtype)) return s.format;
    }
    return std::nullopt;
}

GUID subtypeOf(PixelFormat format) {
    for (const SubtypeFormat& s : kSubtypes) {
        if (s.format == format) return *s.subtype;
    }
    return GUID_NULL;
}

std::optional<NativeType> nativeTypeOf(IMFMediaType* type) {
    GUID subtype{};
    if (type == nullptr || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return std::nullopt;
    const std::optional<PixelFormat> format = pixelFormatOf(subtype);
    if (!format) return std::nullopt;
    UINT32 width = 0, height = 0;
    if (FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)) ||
        !validFrameSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
        return std::nullopt;
    }
    NativeType native;
    native.format = *format;
    native.width = static_cast<std::int32_t>(width);
    native.height = static_cast<std::int32_t>(height);
    UINT32 numerator = 0, denominator = 0;
    if (SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator)) && numerator != 0 &&
        denominator != 0 && numerator <= 0x7fffffffu && denominator <= 0x7fffffffu) {
        native.fpsNumerator = static_cast<std::int32_t>(numerator);
        native.fpsDenominator = static_cast<std::int32_t>(denominator);
    }
    // Cameras send BT.601 limited range unless the type says otherwise.
    const UINT32 matrix = MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601);
    const UINT32 range = MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235);
    const bool full = range == MFNominalRange_0_255;
    if (matrix == MFVideoTransferMatrix_BT709) {
        native.matrix = full ? YuvMatrix::bt709Full : YuvMatrix::bt709;
    } else {
        native.matrix = full ? YuvMatrix::bt601Full : YuvMatrix::bt601;
    }
    return native;
}

bool sameNativeType(const NativeType& a, const NativeType& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height && a.fpsNumerator == b.fpsNumerator &&
           a.fpsDenominator == b.fpsDenominator;
}

}  // namespace lumetra
