/*
 * Turns one RGB picture at a time into lists of normalised face points by calling a landmarker
 * library loaded at run time. The constructor opens the library, looks up its functions, reads the
 * model and creates the landmarker, in that order, and a failing step throws and leaves no object.
 * detect then makes a library image from the pixels, runs the analysis, copies the points out and
 * hands the image and the result back. Error texts from the library go through take, which copies
 * and frees them. The destructor closes the landmarker before the members holding the model and
 * the library go.
 */
#include "app/tracking/mediapipe_runtime.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/tracking/runtime_library.h"
#include "app/tracking/tracking_files.h"

namespace lumetra {

namespace {

// The library's calls. Records travel as raw bytes: their layout is the contract, not any
// header of the library.
using CreateFn = int (*)(const void* options, void** landmarker, char** error);
using DetectFn = int (*)(void* landmarker, void* image, const void* processing, void* result, char** error);
using CloseFn = int (*)(void* landmarker, char** error);
using CloseResultFn = void (*)(void* result);
using ImageCreateFn = int (*)(int format, int width, int height, const std::uint8_t* pixels, int byteCount,
                              void** image, char** error);
using ImageFreeFn = void (*)(void* image);
using ErrorFreeFn = void (*)(char* error);

constexpr std::size_t kOptionsBytes = 88;
constexpr std::size_t kResultBytes = 48;
constexpr std::size_t kListBytes = 16;
constexpr std::size_t kLandmarkBytes = 40;
constexpr int kImageFormatRgb = 1;

template <typename T>
void put(std::uint8_t* record, std::size_t offset, T value) {
    // The width written is that of T, so callers spell the type out: 0.5f at offset 68 fills bytes
    // 68 to 71, where a double would run on into the value at 72.
    std::memcpy(record + offset, &value, sizeof value);
}

template <typename T>
T get(const std::uint8_t* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

class MediapipeLandmarker final : public LandmarkerRuntime {
public:
    explicit MediapipeLandmarker(const std::filesystem::path& directory)
        : library_(directory / kLandmarkerLibraryName) {
        bind(create_, "MpFaceLandmarkerCreate");
        bind(detect_, "MpFaceLandmarkerDetectImage");
        bind(close_, "MpFaceLandmarkerClose");
        bind(closeResult_, "MpFaceLandmarkerCloseResult");
        bind(imageCreate_, "MpImageCreateFromUint8Data");
        bind(imageFree_, "MpImageFree");
        bind(errorFree_, "MpErrorFree");
        model_ = readLandmarkerBundle(directory / kLandmarkerBundleName);

        // Zeroed first, so the bytes not set below, 12 to 55 and 76 to 87, reach the library as
        // zeros.
        alignas(8) std::array<std::uint8_t, kOptionsBytes> options{};
        // Only the address and length go into the record; the bytes stay in model_, which lives
        // until after close_ has run.
        put(options.data(), 0, static_cast<const void*>(model_.data()));
        put(options.data(), 8, static_cast<std::uint32_t>(model_.size()));
        put(options.data(), 56, std::int32_t{1});  // running mode: single pictures
        put(options.data(), 60, std::int32_t{1});  // one face
        put(options.data(), 64, 0.5f);             // detection, presence, tracking confidence
        put(options.data(), 68, 0.5f);
        put(options.data(), 72, 0.5f);
        char* error = nullptr;
        void* landmarker = nullptr;
        const int status = create_(options.data(), &landmarker, &error);
        // Taken before the check so that a text is freed whether or not the start succeeded.
        const std::string why = take(error);
        if (status != 0 || landmarker == nullptr) {
            throw TrackingStartError("the face landmarker did not start" + (why.empty() ? "" : ": " + why));
        }
        landmarker_ = landmarker;
    }

    ~MediapipeLandmarker() override {
        char* error = nullptr;
        close_(landmarker_, &error);
        take(error);
    }

    MediapipeLandmarker(const MediapipeLandmarker&) = delete;
    MediapipeLandmarker& operator=(const MediapipeLandmarker&) = delete;

    std::optional<NormalisedFaces> detect(const std::uint8_t* rgb, std::int32_t width, std::int32_t height) override {
        const std::int64_t bytes = std::int64_t{width} * height * 3;
        // The library counts bytes in an int: 30000 by 30000 pixels would need 2,700,000,000,
        // above 2,147,483,647, and give nullopt instead of a wrapped count.
        if (width <= 0 || height <= 0 || bytes > std::numeric_limits<int>::max()) return std::nullopt;
        char* error = nullptr;
        void* image = nullptr;
        const int created = imageCreate_(kImageFormatRgb, width, height, rgb, static_cast<int>(bytes), &image, &error);
        take(error);
        if (created != 0 || image == nullptr) return std::nullopt;

        alignas(8) std::array<std::uint8_t, kResultBytes> result{};
        const int detected = detect_(landmarker_, image, nullptr, result.data(), &error);
        take(error);
        std::optional<NormalisedFaces> faces;
        if (detected == 0) {
            // Copied out before closeResult_, because the lists belong to the library. A null or
            // empty list gives an empty value here, while nullopt means that the analysis failed.
            faces = read(result.data());
            closeResult_(result.data());
        }
        imageFree_(image);
        return faces;
    }

private:
    template <typename Fn>
    void bind(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(library_.function(name));
        if (fn == nullptr) throw TrackingStartError(std::string(kLandmarkerLibraryName) + " has no " + name);
    }

    // The text of an error, which the library then gets back to free.
    std::string take(char* error) const {
        if (error == nullptr) return {};
        std::string text = error;
        errorFree_(error);
        return text;
    }

    static NormalisedFaces read(const std::uint8_t* result) {
        NormalisedFaces faces;
        const auto* lists = get<const std::uint8_t*>(result, 0);
        const auto count = get<std::uint32_t>(result, 8);
        if (lists == nullptr) return faces;
        faces.resize(count);
        for (std::uint32_t f = 0; f < count; ++f) {
            const std::uint8_t* list = lists + std::size_t{f} * kListBytes;
            const auto* landmarks = get<const std::uint8_t*>(list, 0);
            const auto points = get<std::uint32_t>(list, 8);
            // The face keeps its place as an empty entry.
            if (landmarks == nullptr) continue;
            faces[f].resize(points);
            for (std::uint32_t i = 0; i < points; ++i) {
                // Landmark 2 starts at byte 80: its x is read at 80 and its y at 84, and the other
                // 32 bytes are skipped.
                const std::uint8_t* landmark = landmarks + std::size_t{i} * kLandmarkBytes;
                faces[f][i] = {get<float>(landmark, 0), get<float>(landmark, 4)};
            }
        }
        return faces;
    }

    // Declared first and so destroyed last: the function pointers below lead into this library.
    RuntimeLibrary library_;
    CreateFn create_ = nullptr;
    DetectFn detect_ = nullptr;
    CloseFn close_ = nullptr;
    CloseResultFn closeResult_ = nullptr;
    ImageCreateFn imageCreate_ = nullptr;
    ImageFreeFn imageFree_ = nullptr;
    ErrorFreeFn errorFree_ = nullptr;
    std::vector<std::uint8_t> model_;
    void* landmarker_ = nullptr;
};

}  // namespace

std::unique_ptr<LandmarkerRuntime> loadMediapipeLandmarker(const std::filesystem::path& directory) {
    return std::make_unique<MediapipeLandmarker>(directory);
}

std::unique_ptr<LandmarkerRuntime> loadBundledLandmarker() { return loadMediapipeLandmarker(executableDirectory()); }

}  // namespace lumetra
