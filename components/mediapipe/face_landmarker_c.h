#pragma once
// The C interface of libmediapipe.so: the face-landmarker calls the program makes, with the
// records laid out byte for byte as it fills and reads them. Only these seven functions are
// exported from the library.

#include <cstddef>
#include <cstdint>

extern "C" {

struct MpImageInternal;
struct MpFaceLandmarkerInternal;
using MpImagePtr = MpImageInternal*;
using MpFaceLandmarkerPtr = MpFaceLandmarkerInternal*;

// 8-bit RGB, three bytes a pixel: the one image format accepted.
inline constexpr int kMpImageFormatSrgb = 1;
// The running mode the program asks for. Each call takes one picture; a face found in one
// picture is followed into the next picture of the same size (its region taken from the last
// points) for as long as the landmark network still sees it, as a stream of camera frames
// needs, and any picture without a followed face is searched afresh.
inline constexpr int kMpRunningModeImage = 1;

// Fields the landmarker does not use keep their bytes (the caller zeroes them).
struct MpFaceLandmarkerOptions {
    const char* modelAssetBuffer;            // 0: the bundle's bytes
    std::uint32_t modelAssetBufferCount;     // 8: their number
    const char* modelAssetPath;              // 16: not supported, must be null
    unsigned char unused[32];                // 24
    int runningMode;                         // 56
    int numFaces;                            // 60
    float minFaceDetectionConfidence;        // 64
    float minFacePresenceConfidence;         // 68
    float minTrackingConfidence;             // 72
    bool outputFaceBlendshapes;              // 76
    bool outputFacialTransformationMatrixes; // 77
    void* resultCallback;                    // 80
};

struct MpNormalizedLandmark {
    float x;            // 0, normalised to the image width
    float y;            // 4, normalised to the image height
    float z;            // 8
    bool hasVisibility; // 12
    float visibility;   // 16
    bool hasPresence;   // 20
    float presence;     // 24
    const char* name;   // 32
};

struct MpNormalizedLandmarks {
    MpNormalizedLandmark* landmarks;  // 0
    std::uint32_t landmarksCount;     // 8
};

struct MpFaceLandmarkerResult {
    MpNormalizedLandmarks* faceLandmarks;   // 0
    std::uint32_t faceLandmarksCount;       // 8
    void* faceBlendshapes;                  // 16
    std::uint32_t faceBlendshapesCount;     // 24
    void* facialTransformationMatrixes;     // 32
    std::uint32_t facialTransformationMatrixesCount;  // 40
};

static_assert(sizeof(MpFaceLandmarkerOptions) == 88);
static_assert(offsetof(MpFaceLandmarkerOptions, modelAssetBuffer) == 0);
static_assert(offsetof(MpFaceLandmarkerOptions, modelAssetBufferCount) == 8);
static_assert(offsetof(MpFaceLandmarkerOptions, runningMode) == 56);
static_assert(offsetof(MpFaceLandmarkerOptions, numFaces) == 60);
static_assert(offsetof(MpFaceLandmarkerOptions, minFaceDetectionConfidence) == 64);
static_assert(offsetof(MpFaceLandmarkerOptions, minFacePresenceConfidence) == 68);
static_assert(offsetof(MpFaceLandmarkerOptions, minTrackingConfidence) == 72);
static_assert(sizeof(MpFaceLandmarkerResult) == 48);
static_assert(offsetof(MpFaceLandmarkerResult, faceLandmarks) == 0);
static_assert(offsetof(MpFaceLandmarkerResult, faceLandmarksCount) == 8);
static_assert(sizeof(MpNormalizedLandmarks) == 16);
static_assert(offsetof(MpNormalizedLandmarks, landmarks) == 0);
static_assert(offsetof(MpNormalizedLandmarks, landmarksCount) == 8);
static_assert(sizeof(MpNormalizedLandmark) == 40);
static_assert(offsetof(MpNormalizedLandmark, x) == 0);
static_assert(offsetof(MpNormalizedLandmark, y) == 4);

#define MP_EXPORT __attribute__((visibility("default")))

MP_EXPORT int MpFaceLandmarkerCreate(const MpFaceLandmarkerOptions* options, MpFaceLandmarkerPtr* landmarker,
                                     char** errorText);
MP_EXPORT int MpFaceLandmarkerDetectImage(MpFaceLandmarkerPtr landmarker, MpImagePtr image,
                                          const void* imageProcessingOptions, MpFaceLandmarkerResult* result,
                                          char** errorText);
MP_EXPORT int MpFaceLandmarkerClose(MpFaceLandmarkerPtr landmarker, char** errorText);
MP_EXPORT void MpFaceLandmarkerCloseResult(MpFaceLandmarkerResult* result);
MP_EXPORT int MpImageCreateFromUint8Data(int format, int width, int height, const std::uint8_t* pixels,
                                         int byteCount, MpImagePtr* image, char** errorText);
MP_EXPORT void MpImageFree(MpImagePtr image);
MP_EXPORT void MpErrorFree(char* errorText);

}  // extern "C"
