#pragma once
// Media Foundation's video media types as the capture seam describes them: the subtypes the
// program converts itself (Wine's source reader converts none, and a webcam's odd format is
// then handled the same way everywhere), sizes, rates and the YUV matrix.

#include <mfobjects.h>

#include <optional>

#include "app/capture/video_device.h"

namespace lumetra {

// The pixel format of a subtype; nothing for one the program does not convert.
std::optional<PixelFormat> pixelFormatOf(const GUID& subtype);
// The subtype of a pixel format.
GUID subtypeOf(PixelFormat format);

// A media type as a native type: nothing when its subtype is not one of ours or its size is
// missing or outside 1..16384. A missing or zero rate reads as 0/0.
std::optional<NativeType> nativeTypeOf(IMFMediaType* type);

// Whether a media type is the native type (format, size and rate as reported).
bool sameNativeType(const NativeType& a, const NativeType& b);

}  // namespace lumetra
