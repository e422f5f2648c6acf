#include "app/photo/photo_encode.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/windows/wic.h"

namespace lumetra {

namespace {

[[noreturn]] void saveFailed() { throw PhotoError(PhotoError::saveFailed); }

void check(HRESULT result) {
    if (FAILED(result)) saveFailed();
}

// One row in the encoder's byte order: B, G, R, and the straight alpha byte when kept; a
// JPEG of a transparent photo gets its pixels over white.
void fillRow(const std::uint8_t* rgb, const std::uint8_t* alpha, std::size_t width, bool jpeg, BYTE* out) {
    for (std::size_t x = 0; x < width; ++x, rgb += 3) {
        if (!alpha) {
            *out++ = rgb[2];
            *out++ = rgb[1];
            *out++ = rgb[0];
        } else if (jpeg) {
            *out++ = overWhite(rgb[2], alpha[x]);
            *out++ = overWhite(rgb[1], alpha[x]);
            *out++ = overWhite(rgb[0], alpha[x]);
        } else {
            *out++ = rgb[2];
            *out++ = rgb[1];
            *out++ = rgb[0];
            *out++ = alpha[x];
        }
    }
}

// The encoded bytes go to the file through the same descriptor as on Linux, so the
// temporary file's flush and move stay the file layer's alone.
void writeStreamTo(IStream& stream, int fd) {
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    check(GetHGlobalFromStream(&stream, &memory));
    check(stream.Stat(&stat, STATFLAG_NONAME));
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes) saveFailed();
    std::uint64_t left = stat.cbSize.QuadPart;
    bool written = true;
    while (left > 0 && written) {
        const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(left, 1u << 30));
        const int got = _write(fd, bytes, chunk);
        written = got > 0;
        bytes += got > 0 ? got : 0;
        left -= got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    GlobalUnlock(memory);
    if (!written) saveFailed();
}

}  // namespace

void encodePhoto(int fd, const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg) {
    const ComApartment com;
    if (!com.ready()) saveFailed();
    const ComRef<IWICImagingFactory> factory = createWicFactory();
    if (!factory) saveFailed();

    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
    check(factory->CreateEncoder(jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr, encoder.put()));
    check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    check(encoder->CreateNewFrame(frame.put(), options.put()));
    if (jpeg) {
        PROPBAG2 quality{};
        quality.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value{};
        value.vt = VT_R4;
        value.fltVal = static_cast<float>(kPhotoJpegQuality) / 100.0f;
        check(options->Write(1, &quality, &value));
    }
    check(frame->Initialize(options.get()));

    const auto width = static_cast<UINT>(graded.width);
    const auto height = static_cast<UINT>(graded.height);
    check(frame->SetSize(width, height));
    const bool withAlpha = !jpeg && !alpha.empty();
    const WICPixelFormatGUID wanted = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    WICPixelFormatGUID format = wanted;
    check(frame->SetPixelFormat(&format));
    if (!IsEqualGUID(format, wanted)) saveFailed();  // the encoder would convert behind our back

    const UINT stride = width * (withAlpha ? 4 : 3);
    std::vector<BYTE> row(stride);
    for (UINT y = 0; y < height; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * width;
        fillRow(graded.pixels.data() + first * 3, alpha.empty() ? nullptr : alpha.data() + first, width, jpeg,
                row.data());
        check(frame->WritePixels(1, stride, stride, row.data()));
    }
    check(frame->Commit());
    check(encoder->Commit());
    writeStreamTo(*stream.get(), fd);
}

}  // namespace lumetra
