#include "app/photo/photo_decode.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "app/files/file_error.h"
#include "app/files/regular_file.h"
#include "app/photo/photo_error.h"
#include "app/photo/png_chunks.h"
#include "app/photo/windows/wic.h"

namespace lumetra {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void openFailed(const fs::path& path, const std::string& reason) {
    throw PhotoError(PhotoError::openFailed, inFile(path, reason));
}

void checkPixelCount(std::uint32_t width, std::uint32_t height, const fs::path& path) {
    const auto pixels = std::int64_t{width} * std::int64_t{height};
    if (pixels == 0 || pixels > kMaxPhotoPixels) {
        throw PhotoError(PhotoError::tooLarge,
                         inFile(path, std::to_string(width) + " × " + std::to_string(height) + " pixels"));
    }
}

// The name of a picture format that is not PNG or JPEG, for the message that refuses it.
std::string formatName(const GUID& container) {
    static const std::pair<GUID, const char*> kKnown[] = {
        {GUID_ContainerFormatGif, "GIF"},  {GUID_ContainerFormatBmp, "BMP"}, {GUID_ContainerFormatTiff, "TIFF"},
        {GUID_ContainerFormatIco, "ICO"},  {GUID_ContainerFormatWmp, "JPEG XR"}, {GUID_ContainerFormatDds, "DDS"},
    };
    for (const auto& [guid, name] : kKnown) {
        if (IsEqualGUID(container, guid)) return std::string("a ") + name + " picture";
    }
    return "not a PNG or JPEG picture";
}

// A PNG's size straight from its header (IHDR comes first, at a fixed place). Some imaging
// components decode every pixel of a PNG when the decoder is made, before its frame size
// can be asked (Wine's does), which for a huge picture would mean gigabytes first and the
// size check after; so the header is checked before WIC sees the file, and so is the chunk
// list: a side chunk claiming gigabytes the file does not hold is refused before a decoder
// allocates them. The file is read from its start again afterwards.
void checkPngHeader(HANDLE file, std::uint64_t size, const fs::path& path) {
    unsigned char header[24] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, header, sizeof(header), &got, nullptr) && got == sizeof(header);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || !std::equal(std::begin(kSignature), std::end(kSignature), header)) return;
    const auto bigEndian = [&](int at) {
        return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
               std::uint32_t{header[at + 2]} << 8 | header[at + 3];
    };
    checkPixelCount(bigEndian(16), bigEndian(20), path);

    const auto readAt = [file](std::uint64_t offset, unsigned char* out, std::size_t count) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return count <= MAXDWORD && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
               ReadFile(file, out, static_cast<DWORD>(count), &got, nullptr) && got == count;
    };
    const std::optional<std::string> problem = pngChunkProblem(size, readAt);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (problem) openFailed(path, *problem);
}

// The frame seen through its embedded colour profile, converted to sRGB; the frame itself
// when it has no profile or any step of the conversion fails (WIC then gives the stored
// values, as a decoder without colour management would).
ComRef<IWICBitmapSource> inSrgb(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame) {
    ComRef<IWICBitmapSource> unchanged;
    frame.QueryInterface(IID_IWICBitmapSource, unchanged.putVoid());
    UINT count = 0;
    if (FAILED(frame.GetColorContexts(0, nullptr, &count)) || count == 0) return unchanged;

    std::vector<ComRef<IWICColorContext>> embedded(count);
    std::vector<IWICColorContext*> contexts(count);
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(factory.CreateColorContext(embedded[i].put()))) return unchanged;
        contexts[i] = embedded[i].get();
    }
    ComRef<IWICColorContext> srgb;
    ComRef<IWICColorTransform> transform;
    UINT got = 0;
    WICPixelFormatGUID bgra = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame.GetColorContexts(count, contexts.data(), &got)) || got == 0 ||
        FAILED(factory.CreateColorContext(srgb.put())) || FAILED(srgb->InitializeFromExifColorSpace(1)) ||
        FAILED(factory.CreateColorTransformer(transform.put())) ||
        FAILED(transform->Initialize(&frame, contexts[0], srgb.get(), bgra))) {
        return unchanged;
    }
    ComRef<IWICBitmapSource> converted;
    if (FAILED(transform->QueryInterface(IID_IWICBitmapSource, converted.putVoid()))) return unchanged;
    return converted;
}

// The EXIF orientation (tag 274) as the flip and rotation that turn the picture upright;
// WICBitmapTransformRotate0 when there is no tag, it is not a short from 2 to 8, or the
// metadata cannot be read.
WICBitmapTransformOptions uprightTransform(IWICBitmapFrameDecode& frame) {
    ComRef<IWICMetadataQueryReader> metadata;
    if (FAILED(frame.GetMetadataQueryReader(metadata.put()))) return WICBitmapTransformRotate0;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(metadata->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value))) return WICBitmapTransformRotate0;
    const bool isShort = value.vt == VT_UI2;
    const USHORT orientation = isShort ? value.uiVal : 0;
    PropVariantClear(&value);
    const int flipHorizontal = WICBitmapTransformFlipHorizontal;
    const int flipVertical = WICBitmapTransformFlipVertical;
    switch (orientation) {
        case 2: return WICBitmapTransformFlipHorizontal;
        case 3: return WICBitmapTransformRotate180;
        case 4: return WICBitmapTransformFlipVertical;
        case 5: return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 | flipHorizontal);
        case 6: return WICBitmapTransformRotate90;
        case 7: return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 | flipVertical);
        case 8: return WICBitmapTransformRotate270;
        default: return WICBitmapTransformRotate0;
    }
}

}  // namespace

PhotoInput decodePhoto(const fs::path& path) {
    const ComApartment com;
    if (!com.ready()) openFailed(path, "COM is not available on this thread");
    const ComRef<IWICImagingFactory> factory = createWicFactory();
    if (!factory) openFailed(path, "the Windows Imaging Component is not installed");
    // Only files on a disk: a pipe or a device (CON, COM1) would block the decoder or have
    // side effects. The decoder then reads from this very handle, so the file checked is the
    // file read.
    RegularFile opened;
    try {
        opened = openRegularFile(path);
    } catch (const FileError& error) {
        throw PhotoError(PhotoError::openFailed, error.what());
    }
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(opened.fd.get()));
    checkPngHeader(file, opened.size, path);

    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFileHandle(reinterpret_cast<ULONG_PTR>(file), nullptr,
                                                    WICDecodeMetadataCacheOnDemand, decoder.put()))) {
        openFailed(path, "not a picture the decoders know");
    }
    GUID container{};
    if (const HRESULT result = decoder->GetContainerFormat(&container); FAILED(result)) {
        openFailed(path, wicFailure(result));
    }
    const bool png = IsEqualGUID(container, GUID_ContainerFormatPng);
    if (!png && !IsEqualGUID(container, GUID_ContainerFormatJpeg)) {
        throw PhotoError(PhotoError::wrongType, inFile(path, formatName(container)));
    }

    ComRef<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    HRESULT framed = decoder->GetFrame(0, frame.put());
    if (SUCCEEDED(framed)) framed = frame->GetSize(&width, &height);
    if (FAILED(framed)) openFailed(path, wicFailure(framed));
    // The header's size, before any pixel is decoded. Orientation may swap the sides later,
    // which leaves the pixel count unchanged.
    checkPixelCount(width, height, path);

    const ComRef<IWICBitmapSource> srgb = inSrgb(*factory.get(), *frame.get());
    ComRef<IWICFormatConverter> bgra;
    HRESULT converted = srgb ? factory->CreateFormatConverter(bgra.put()) : E_FAIL;
    if (SUCCEEDED(converted)) {
        converted = bgra->Initialize(srgb.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom);
    }
    if (FAILED(converted)) openFailed(path, wicFailure(converted));
    ComRef<IWICBitmapSource> upright;
    bgra->QueryInterface(IID_IWICBitmapSource, upright.putVoid());
    if (const WICBitmapTransformOptions transform = uprightTransform(*frame.get());
        transform != WICBitmapTransformRotate0) {
        ComRef<IWICBitmapFlipRotator> rotator;
        HRESULT rotated = factory->CreateBitmapFlipRotator(rotator.put());
        if (SUCCEEDED(rotated)) rotated = rotator->Initialize(bgra.get(), transform);
        if (SUCCEEDED(rotated)) rotated = rotator->QueryInterface(IID_IWICBitmapSource, upright.putVoid());
        if (SUCCEEDED(rotated)) rotated = upright->GetSize(&width, &height);
        if (FAILED(rotated)) openFailed(path, wicFailure(rotated));
    }
    if (!upright) openFailed(path, "the decoder gives no pixels");

    PhotoInput input;
    input.image = plab::pipeline::Image8(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    const std::size_t rowPixels = width;
    if (png) input.alpha.resize(input.image.pixelCount());

    // A band of rows at a time: the decoder streams, and no second full-size copy is made.
    constexpr UINT kBandBytes = 4u << 20;
    const UINT stride = width * 4;
    const UINT bandRows = std::clamp(kBandBytes / stride, 1u, height);
    std::vector<BYTE> band(static_cast<std::size_t>(stride) * bandRows);
    bool opaque = true;
    for (UINT top = 0; top < height; top += bandRows) {
        const UINT rows = std::min(bandRows, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
        if (const HRESULT result = upright->CopyPixels(&rect, stride, stride * rows, band.data()); FAILED(result)) {
            openFailed(path, wicFailure(result));
        }
        for (UINT row = 0; row < rows; ++row) {
            const BYTE* in = band.data() + static_cast<std::size_t>(row) * stride;
            const std::size_t first = (static_cast<std::size_t>(top) + row) * rowPixels;
            std::uint8_t* rgb = input.image.at(0, static_cast<std::int32_t>(top + row));
            for (std::size_t x = 0; x < rowPixels; ++x, in += 4, rgb += 3) {
                rgb[0] = in[2];
                rgb[1] = in[1];
                rgb[2] = in[0];
                if (png) {
                    input.alpha[first + x] = in[3];
                    opaque = opaque && in[3] == 255;
                }
            }
        }
    }
    if (opaque) input.alpha = {};
    return input;
}

}  // namespace lumetra
