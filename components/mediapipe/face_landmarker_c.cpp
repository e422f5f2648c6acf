// A thin C shell over lumetra::facemesh::FaceLandmarker. Nothing thrown inside crosses these
// functions: every failure becomes a non-zero result and, when the caller asked for one, an
// error text allocated with strdup for MpErrorFree.

#include "components/mediapipe/face_landmarker_c.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "components/facemesh/face_landmarker.h"

namespace fm = lumetra::facemesh;

struct MpImageInternal {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGB, tightly packed
};

struct MpFaceLandmarkerInternal {
    std::unique_ptr<fm::FaceLandmarker> landmarker;
    fm::LandmarkerSettings settings;
    std::mutex busy;  // one detection at a time per landmarker
};

namespace {

// Larger pictures than this are refused rather than allocated.
constexpr int kMaxImageSide = 16384;

int fail(char** errorText, const std::string& message) {
    if (errorText != nullptr) *errorText = strdup(message.c_str());
    return -1;
}

// Runs `body`, turning any exception into a failure with its message.
template <typename Body>
int guarded(char** errorText, Body&& body) {
    if (errorText != nullptr) *errorText = nullptr;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(errorText, "out of memory");
    } catch (const std::exception& e) {
        return fail(errorText, e.what());
    } catch (...) {
        return fail(errorText, "unknown failure");
    }
}

bool validConfidence(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

}  // namespace

extern "C" {

int MpFaceLandmarkerCreate(const MpFaceLandmarkerOptions* options, MpFaceLandmarkerPtr* landmarker, char** errorText) {
    if (landmarker != nullptr) *landmarker = nullptr;
    return guarded(errorText, [&] {
        if (options == nullptr || landmarker == nullptr) return fail(errorText, "no options record or no result handle");
        const MpFaceLandmarkerOptions& base = *options;
        if (base.modelAssetPath != nullptr) return fail(errorText, "model paths are not supported; pass the bundle's bytes");
        if (base.modelAssetBuffer == nullptr) return fail(errorText, "no model: the model buffer is null");
        if (options->runningMode != kMpRunningModeImage) {
            return fail(errorText, "only the single-image running mode (1) is supported");
        }
        if (options->numFaces < 1) return fail(errorText, "the number of faces must be at least 1");
        if (!validConfidence(options->minFaceDetectionConfidence) || !validConfidence(options->minFacePresenceConfidence)) {
            return fail(errorText, "confidence thresholds must lie between 0 and 1");
        }
        if (options->outputFaceBlendshapes || options->outputFacialTransformationMatrixes || options->resultCallback) {
            return fail(errorText, "blend shapes, transformation matrices and callbacks are not supported");
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(base.modelAssetBuffer);
        auto handle = std::make_unique<MpFaceLandmarkerInternal>();
        handle->landmarker = fm::FaceLandmarker::fromBundle({bytes, base.modelAssetBufferCount});
        handle->settings.maxFaces = options->numFaces;
        handle->settings.minDetectionScore = options->minFaceDetectionConfidence;
        handle->settings.minPresence = options->minFacePresenceConfidence;
        *landmarker = handle.release();
        return 0;
    });
}

int MpFaceLandmarkerDetectImage(MpFaceLandmarkerPtr landmarker, MpImagePtr image, const void* imageProcessingOptions,
                                MpFaceLandmarkerResult* result, char** errorText) {
    return guarded(errorText, [&] {
        if (landmarker == nullptr || image == nullptr || result == nullptr) {
            return fail(errorText, "a landmarker, an image and a result record are required");
        }
        *result = MpFaceLandmarkerResult{};
        if (imageProcessingOptions != nullptr) return fail(errorText, "image processing options are not supported");
        std::vector<fm::FaceLandmarks> faces;
        {
            const std::lock_guard lock(landmarker->busy);
            const fm::RgbImageView view{image->pixels.data(), image->width, image->height,
                                        static_cast<std::size_t>(image->width) * 3};
            faces = landmarker->landmarker->detect(view, landmarker->settings);
        }
        if (faces.empty()) return 0;
        // Filled completely before it is handed over, so a failure leaves the record empty.
        auto lists = std::make_unique<MpNormalizedLandmarks[]>(faces.size());
        std::vector<std::unique_ptr<MpNormalizedLandmark[]>> arrays;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const std::vector<fm::Point3>& points = faces[f].points;
            auto array = std::make_unique<MpNormalizedLandmark[]>(points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                MpNormalizedLandmark& l = array[i];
                l = MpNormalizedLandmark{};
                l.x = points[i].x / static_cast<float>(image->width);
                l.y = points[i].y / static_cast<float>(image->height);
                l.z = points[i].z / static_cast<float>(image->width);
            }
            lists[f].landmarks = array.get();
            lists[f].landmarksCount = static_cast<std::uint32_t>(points.size());
            arrays.push_back(std::move(array));
        }
        for (auto& array : arrays) array.release();
        result->faceLandmarks = lists.release();
        result->faceLandmarksCount = static_cast<std::uint32_t>(faces.size());
        return 0;
    });
}

void MpFaceLandmarkerCloseResult(MpFaceLandmarkerResult* result) {
    if (result == nullptr) return;
    for (std::uint32_t f = 0; f < result->faceLandmarksCount; ++f) delete[] result->faceLandmarks[f].landmarks;
    delete[] result->faceLandmarks;
    *result = MpFaceLandmarkerResult{};
}

int MpFaceLandmarkerClose(MpFaceLandmarkerPtr landmarker, char** errorText) {
    return guarded(errorText, [&] {
        delete landmarker;
        return 0;
    });
}

int MpImageCreateFromUint8Data(int format, int width, int height, const std::uint8_t* pixels, int byteCount,
                               MpImagePtr* image, char** errorText) {
    if (image != nullptr) *image = nullptr;
    return guarded(errorText, [&] {
        if (image == nullptr) return fail(errorText, "no result handle");
        if (format != kMpImageFormatSrgb) {
            return fail(errorText, "image format " + std::to_string(format) + " is not supported; only 1 (8-bit RGB)");
        }
        if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
            return fail(errorText, "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
        }
        const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        if (pixels == nullptr) return fail(errorText, "no pixels: the pixel pointer is null");
        if (byteCount < 0 || static_cast<std::size_t>(byteCount) != expected) {
            return fail(errorText, "expected " + std::to_string(expected) + " bytes of RGB pixels, got " +
                                       std::to_string(byteCount));
        }
        auto created = std::make_unique<MpImageInternal>();
        created->width = width;
        created->height = height;
        created->pixels.assign(pixels, pixels + expected);
        *image = created.release();
        return 0;
    });
}

void MpImageFree(MpImagePtr image) { delete image; }

void MpErrorFree(char* errorText) { std::free(errorText); }

}  // extern "C"
