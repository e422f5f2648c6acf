/*
 * Encodes a graded photo as PNG or JPEG with WIC and writes the result to an open descriptor. The
 * encoder works into a memory stream row by row, and the descriptor is touched only after both
 * commits succeed, so a failed encode writes nothing to it. Checked carries the destination path
 * to each step and turns a failed result into a PhotoError naming that file.
 */
#include "app/photo/photo_encode.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "app/files/file_error.h"
#include "app/photo/blend_over.h"
#include "app/photo/photo_error.h"
#include "app/photo/photo_export.h"
#include "app/photo/windows/wic.h"

namespace lumetra {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void saveFailed(const fs::path& destination, const std::string& reason) {
    throw PhotoError(PhotoError::saveFailed, inFile(destination, reason));
}

// Each WIC call's result, checked against the file being saved.
class Checked {
public:
    explicit Checked(const fs::path& destination) : destination_(destination) {}
    void operator()(HRESULT result) const {
        if (FAILED(result)) saveFailed(destination_, wicFailure(result));
    }
    [[noreturn]] void fail(const std::string& reason) const { saveFailed(destination_, reason); }

private:
    const fs::path& destination_;
};

// One row in the encoder's byte order: B, G, R, and the straight alpha byte when kept; a
// JPEG of a transparent photo gets its pixels over white.
void fillRow(const std::uint8_t* rgb, const std::uint8_t* alpha, std::size_t width, bool jpeg, BYTE* out) {
    for (std::size_t x = 0; x < width; ++x, rgb += 3) {
        if (!alpha) {
            *out++ = rgb[2];
            *out++ = rgb[1];
            *out++ = rgb[0];
        } else if (jpeg) {
            *out++ = blendOver(rgb[2], alpha[x], 255);
            *out++ = blendOver(rgb[1], alpha[x], 255);
            *out++ = blendOver(rgb[0], alpha[x], 255);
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
void writeStreamTo(IStream& stream, int fd, const Checked& check) {
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    check(GetHGlobalFromStream(&stream, &memory));
    // The stream's own size is used, since the memory block behind it can be larger than what was
    // written.
    check(stream.Stat(&stat, STATFLAG_NONAME));
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes) check.fail("not enough memory for the encoded picture");
    std::uint64_t left = stat.cbSize.QuadPart;
    bool written = true;
    while (left > 0 && written) {
        // _write returns an int, so a count is kept to 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5
        // when each call writes its whole chunk.
        const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(left, 1u << 30));
        const int got = _write(fd, bytes, chunk);
        written = got > 0;
        bytes += got > 0 ? got : 0;
        left -= got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    // Saved first so that no later call can replace it; the memory is then unlocked before the
    // throw.
    const int writeError = errno;
    GlobalUnlock(memory);
    if (!written) check.fail(systemReason(writeError));
}

}  // namespace

void encodePhoto(int fd, const plab::pipeline::Image8& graded, const std::vector<std::uint8_t>& alpha, bool jpeg,
                 const fs::path& destination) {
    const Checked check(destination);
    // Declared before the COM references, so it is destroyed after them: their releases need COM
    // still running on this thread.
    const ComApartment com;
    if (!com.ready()) check.fail("COM is not available on this thread");
    const ComRef<IWICImagingFactory> factory = createWicFactory();
    if (!factory) check.fail("the Windows Imaging Component is not installed");

    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    // TRUE ties the memory to the stream: the last release frees it, so writeStreamTo must not.
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
    check(factory->CreateEncoder(jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr, encoder.put()));
    check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    check(encoder->CreateNewFrame(frame.put(), options.put()));
    if (jpeg) {
        PROPBAG2 quality{};
        quality.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value{};
        value.vt = VT_R4;
        // WIC takes the quality as a fraction from 0 to 1, so 90 out of 100 would be 0.9.
        value.fltVal = static_cast<float>(kPhotoJpegQuality) / 100.0f;
        check(options->Write(1, &quality, &value));
    }
    check(frame->Initialize(options.get()));

    const auto width = static_cast<UINT>(graded.width());
    const auto height = static_cast<UINT>(graded.height());
    check(frame->SetSize(width, height));
    const bool withAlpha = !jpeg && !alpha.empty();
    const WICPixelFormatGUID wanted = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat overwrites its argument with the format the encoder chose, so wanted keeps
    // the request for the comparison.
    WICPixelFormatGUID format = wanted;
    check(frame->SetPixelFormat(&format));
    // The encoder would convert behind our back.
    if (!IsEqualGUID(format, wanted)) check.fail("the encoder does not take this pixel format");

    // Must match what fillRow writes, without padding: 1000 pixels take 3000 bytes, or 4000 with
    // alpha.
    const UINT stride = width * (withAlpha ? 4 : 3);
    std::vector<BYTE> row(stride);
    for (UINT y = 0; y < height; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * width;
        // Alpha must be empty or hold one byte per pixel, since it is indexed like the image.
        fillRow(graded.at(0, static_cast<int>(y)), alpha.empty() ? nullptr : alpha.data() + first, width, jpeg,
                row.data());
        check(frame->WritePixels(1, stride, stride, row.data()));
    }
    // The frame has to be committed before the encoder, and the stream holds the complete picture
    // only after both.
    check(frame->Commit());
    check(encoder->Commit());
    writeStreamTo(*stream.get(), fd, check);
}

}  // namespace lumetra
