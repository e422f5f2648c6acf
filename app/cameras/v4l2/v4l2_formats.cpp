#include "app/cameras/v4l2/v4l2_formats.h"

namespace lumetra {

std::optional<PixelFormat> pixelFormatOfFourcc(std::uint32_t fourcc) {
    switch (fourcc) {
        case V4L2_PIX_FMT_YUYV:
            return PixelFormat::yuyv;
        case V4L2_PIX_FMT_UYVY:
            return PixelFormat::uyvy;
        case V4L2_PIX_FMT_NV12:
            return PixelFormat::nv12;
        case V4L2_PIX_FMT_YUV420:
            return PixelFormat::i420;
        case V4L2_PIX_FMT_YUV422P:
            return PixelFormat::i422;
        // Both keep the bytes B, G, R and one unused byte in memory.
        case V4L2_PIX_FMT_BGR32:
        case V4L2_PIX_FMT_XBGR32:
            return PixelFormat::bgrx;
        case V4L2_PIX_FMT_RGB24:
            return PixelFormat::rgb24;
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:
            return PixelFormat::mjpg;
        default:
            return std::nullopt;
    }
}

std::string fourccText(std::uint32_t fourcc) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = static_cast<char>((fourcc >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

YuvMatrix yuvMatrixOf(const v4l2_pix_format& format) {
    // The encoding and range fields hold anything unless the driver marks them as filled in.
    const bool extended = format.priv == V4L2_PIX_FMT_PRIV_MAGIC;
    const auto colorspace = static_cast<v4l2_colorspace>(format.colorspace);
    std::uint32_t encoding = extended ? format.ycbcr_enc : std::uint32_t{V4L2_YCBCR_ENC_DEFAULT};
    if (encoding == V4L2_YCBCR_ENC_DEFAULT) encoding = V4L2_MAP_YCBCR_ENC_DEFAULT(colorspace);
    std::uint32_t range = extended ? format.quantization : std::uint32_t{V4L2_QUANTIZATION_DEFAULT};
    if (range == V4L2_QUANTIZATION_DEFAULT) range = V4L2_MAP_QUANTIZATION_DEFAULT(false, colorspace, encoding);

    switch (encoding) {
        case V4L2_YCBCR_ENC_709:
        case V4L2_YCBCR_ENC_XV709:
        case V4L2_YCBCR_ENC_SMPTE240M:  // the 1990s HD matrix, within a hair of BT.709
            return YuvMatrix::bt709;
        default:
            return range == V4L2_QUANTIZATION_FULL_RANGE ? YuvMatrix::bt601Full : YuvMatrix::bt601;
    }
}

}  // namespace lumetra
