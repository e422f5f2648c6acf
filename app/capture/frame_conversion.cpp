#include "app/capture/frame_conversion.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "libyuv/convert_argb.h"
#include "libyuv/convert_from_argb.h"
#include "libyuv/planar_functions.h"

namespace lumetra {

namespace {

std::int32_t half(std::int32_t v) { return (v + 1) / 2; }

struct PlaneLayout {
    std::size_t lumaBytes = 0;
    std::int32_t chromaStride = 0;
    std::int32_t chromaRows = 0;
    std::size_t chromaBytes = 0;  // one chroma plane (both for nv12)
};

PlaneLayout planesOf(PixelFormat format, std::int32_t height, std::int32_t stride) {
    PlaneLayout p;
    p.lumaBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    switch (format) {
        case PixelFormat::nv12:
            p.chromaStride = stride;
            p.chromaRows = half(height);
            break;
        case PixelFormat::i420:
            p.chromaStride = half(stride);
            p.chromaRows = half(height);
            break;
        case PixelFormat::i422:
            p.chromaStride = half(stride);
            p.chromaRows = height;
            break;
        case PixelFormat::i444:
            p.chromaStride = stride;
            p.chromaRows = height;
            break;
        default:
            break;
    }
    p.chromaBytes = static_cast<std::size_t>(p.chromaStride) * static_cast<std::size_t>(p.chromaRows);
    return p;
}

const libyuv::YuvConstants* constantsOf(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::bt709:
            return &libyuv::kYuvH709Constants;
        case YuvMatrix::bt601Full:
            return &libyuv::kYuvJPEGConstants;
        case YuvMatrix::bt709Full:
            return &libyuv::kYuvF709Constants;
        case YuvMatrix::bt601:
            break;
    }
    return &libyuv::kYuvI601Constants;
}

// A JPEG that stopped early lacks its end-of-image marker; cameras may pad after it.
bool endsWithEndOfImage(std::span<const std::uint8_t> bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == 0x00 || bytes[end - 1] == 0xFF)) --end;
    // The marker is FF D9: after the padding is skipped, D9 must be last with FF before it.
    return end >= 2 && bytes[end - 1] == 0xD9 && bytes[end - 2] == 0xFF;
}

}  // namespace

std::int32_t minimumStride(PixelFormat format, std::int32_t width) {
    switch (format) {
        case PixelFormat::yuyv:
        case PixelFormat::uyvy:
            return 2 * (width + (width & 1));
        case PixelFormat::bgrx:
            return 4 * width;
        case PixelFormat::rgb24:
        case PixelFormat::bgr24:
            return 3 * width;
        case PixelFormat::nv12:
            return width + (width & 1);
        case PixelFormat::i420:
        case PixelFormat::i422:
        case PixelFormat::i444:
            return width;
        case PixelFormat::mjpg:
            return 0;
    }
    return 0;
}

std::optional<std::size_t> frameBytesNeeded(PixelFormat format, std::int32_t width, std::int32_t height,
                                            std::int32_t stride) {
    if (format == PixelFormat::mjpg || !validFrameSize(width, height) || stride < minimumStride(format, width)) {
        return std::nullopt;
    }
    const PlaneLayout p = planesOf(format, height, stride);
    const std::size_t chromaPlanes = format == PixelFormat::nv12 ? 1 : 2;
    switch (format) {
        case PixelFormat::nv12:
        case PixelFormat::i420:
        case PixelFormat::i422:
        case PixelFormat::i444:
            return p.lumaBytes + chromaPlanes * p.chromaBytes;
        default:
            return p.lumaBytes;
    }
}

// ---- decoding ------------------------------------------------------------------------------

FrameDecoder::FrameDecoder() : jpeg_(tjInitDecompress()) {
    if (jpeg_ == nullptr) throw std::runtime_error("the JPEG decoder could not start");
}

FrameDecoder::~FrameDecoder() { tjDestroy(jpeg_); }

bool FrameDecoder::toBgrx(const RawFrame& frame, std::vector<std::uint8_t>& bgrx) {
    const std::int32_t w = frame.width;
    const std::int32_t h = frame.height;
    if (!validFrameSize(w, h)) return false;
    const std::size_t outBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const std::int32_t outStride = w * 4;

    if (frame.format == PixelFormat::mjpg) {
        if (frame.bytes.size() > std::numeric_limits<unsigned long>::max() || frame.bytes.empty()) return false;
        int jw = 0, jh = 0, subsampling = 0, colorspace = 0;
        auto* data = const_cast<unsigned char*>(frame.bytes.data());  // the API is not const-correct
        const auto size = static_cast<unsigned long>(frame.bytes.size());
        if (tjDecompressHeader3(jpeg_, data, size, &jw, &jh, &subsampling, &colorspace) != 0) return false;
        if (jw != w || jh != h) return false;
        bgrx.resize(outBytes);
        if (tjDecompress2(jpeg_, data, size, bgrx.data(), w, outStride, h, TJPF_BGRX, TJFLAG_FASTDCT) != 0) {
            // Warnings still give a picture; an early end leaves its bottom grey, which is not
            // worth showing. Everything else is fatal.
            if (tjGetErrorCode(jpeg_) != TJERR_WARNING || !endsWithEndOfImage(frame.bytes)) return false;
        }
        return true;
    }

    const std::optional<std::size_t> needed = frameBytesNeeded(frame.format, w, h, frame.stride);
    if (!needed || frame.bytes.size() < *needed) return false;
    bgrx.resize(outBytes);
    std::uint8_t* out = bgrx.data();
    const std::uint8_t* src = frame.bytes.data();
    const std::int32_t stride = frame.stride;
    const PlaneLayout p = planesOf(frame.format, h, stride);
    const std::uint8_t* u = src + p.lumaBytes;
    const std::uint8_t* v = u + p.chromaBytes;
    const libyuv::YuvConstants* matrix = constantsOf(frame.matrix);
    int failed = 0;
    switch (frame.format) {
        case PixelFormat::yuyv:
            failed = libyuv::YUY2ToARGB(src, stride, out, outStride, w, h);
            break;
        case PixelFormat::uyvy:
            failed = libyuv::UYVYToARGB(src, stride, out, outStride, w, h);
            break;
        case PixelFormat::nv12:
            failed = libyuv::NV12ToARGBMatrix(src, stride, u, stride, out, outStride, matrix, w, h);
            break;
        case PixelFormat::i420:
            failed = libyuv::I420ToARGBMatrix(src, stride, u, p.chromaStride, v, p.chromaStride, out, outStride,
                                              matrix, w, h);
            break;
        case PixelFormat::i422:
            failed = libyuv::I422ToARGBMatrix(src, stride, u, p.chromaStride, v, p.chromaStride, out, outStride,
                                              matrix, w, h);
            break;
        case PixelFormat::i444:
            failed = libyuv::I444ToARGBMatrix(src, stride, u, p.chromaStride, v, p.chromaStride, out, outStride,
                                              matrix, w, h);
            break;
        case PixelFormat::bgrx:
            libyuv::CopyPlane(src, stride, out, outStride, outStride, h);
            break;
        case PixelFormat::rgb24:
            // V4L2's RGB24 is R, G, B in memory, which libyuv calls RAW.
            failed = libyuv::RAWToARGB(src, stride, out, outStride, w, h);
            break;
        case PixelFormat::bgr24:
            // Media Foundation's RGB24 is B, G, R in memory, which libyuv calls RGB24.
            failed = libyuv::RGB24ToARGB(src, stride, out, outStride, w, h);
            break;
        case PixelFormat::mjpg:
            break;
    }
    return failed == 0;
}

// ---- encoding ------------------------------------------------------------------------------

FrameEncoder::FrameEncoder(int jpegQuality) : jpeg_(tjInitCompress()), quality_(jpegQuality) {
    if (jpeg_ == nullptr) throw std::runtime_error("the JPEG encoder could not start");
}

FrameEncoder::~FrameEncoder() { tjDestroy(jpeg_); }

std::int32_t FrameEncoder::encode(const std::uint8_t* bgrx, std::int32_t width, std::int32_t height,
                                  PixelFormat format, std::vector<std::uint8_t>& out) {
    const std::int32_t inStride = width * 4;
    if (format == PixelFormat::mjpg) {
        out.resize(tjBufSize(width, height, TJSAMP_422));
        unsigned char* data = out.data();
        unsigned long size = static_cast<unsigned long>(out.size());
        if (tjCompress2(jpeg_, bgrx, width, inStride, height, TJPF_BGRX, &data, &size, TJSAMP_422, quality_,
                        TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0) {
            throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(jpeg_));
        }
        out.resize(size);
        return 0;
    }
    const std::int32_t stride = minimumStride(format, width);
    out.resize(*frameBytesNeeded(format, width, height, stride));
    std::uint8_t* dst = out.data();
    const PlaneLayout p = planesOf(format, height, stride);
    std::uint8_t* u = dst + p.lumaBytes;
    std::uint8_t* v = u + p.chromaBytes;
    switch (format) {
        case PixelFormat::yuyv:
            libyuv::ARGBToYUY2(bgrx, inStride, dst, stride, width, height);
            break;
        case PixelFormat::uyvy:
            libyuv::ARGBToUYVY(bgrx, inStride, dst, stride, width, height);
            break;
        case PixelFormat::nv12:
            libyuv::ARGBToNV12(bgrx, inStride, dst, stride, u, stride, width, height);
            break;
        case PixelFormat::i420:
            libyuv::ARGBToI420(bgrx, inStride, dst, stride, u, p.chromaStride, v, p.chromaStride, width, height);
            break;
        case PixelFormat::i422:
            libyuv::ARGBToI422(bgrx, inStride, dst, stride, u, p.chromaStride, v, p.chromaStride, width, height);
            break;
        case PixelFormat::i444:
            libyuv::ARGBToI444(bgrx, inStride, dst, stride, u, p.chromaStride, v, p.chromaStride, width, height);
            break;
        case PixelFormat::bgrx:
            std::memcpy(dst, bgrx, out.size());
            break;
        case PixelFormat::rgb24:
            libyuv::ARGBToRAW(bgrx, inStride, dst, stride, width, height);
            break;
        case PixelFormat::bgr24:
            libyuv::ARGBToRGB24(bgrx, inStride, dst, stride, width, height);
            break;
        case PixelFormat::mjpg:
            break;
    }
    return stride;
}

}  // namespace lumetra
