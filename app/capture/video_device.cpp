/*
 * Turns a device's pixel format into its listing name and its native type into a mode with a
 * reduced rate.
 */
#include "app/capture/video_device.h"

namespace lumetra {

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
        case PixelFormat::yuyv:
            return "YUYV";
        case PixelFormat::uyvy:
            return "UYVY";
        case PixelFormat::nv12:
            return "NV12";
        case PixelFormat::i420:
            return "I420";
        case PixelFormat::i422:
            return "I422";
        case PixelFormat::i444:
            return "I444";
        case PixelFormat::bgrx:
            return "BGRX";
        case PixelFormat::rgb24:
            return "RGB3";
        case PixelFormat::bgr24:
            return "BGR3";
        case PixelFormat::mjpg:
            return "MJPG";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new format lacks a case.
    return "?";
}

CameraMode modeOf(const NativeType& type) {
    return makeCameraMode(type.width, type.height, type.fpsNumerator, type.fpsDenominator);
}

}  // namespace lumetra
