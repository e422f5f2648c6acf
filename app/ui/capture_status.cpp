/*
 * Maps a capture status to a sentence in the asked language, looking at the error code only for a
 * failure.
 */
#include "app/ui/capture_status.h"

#include <cstdio>

#include "app/capture_api/capture_codes.h"
#include "app/texts/texts.h"

namespace lumetra::ui {

std::string captureStatusLine(CaptureStatus status, std::int32_t error, Language language) {
    const MainTexts& texts = mainTexts(language);
    switch (status) {
        case CaptureStatus::searching:
            return text(texts, MainText::lookingForCameras);
        case CaptureStatus::opening:
            return text(texts, MainText::openingCamera);
        case CaptureStatus::live:
            return text(texts, MainText::livePreview);
        case CaptureStatus::noCameras:
            return text(texts, MainText::noCameras);
        case CaptureStatus::failed: {
            // A stream that ended has its own text and returns without a code suffix.
            if (error == kStreamEnded) return language == Language::russian ? kStreamEndedRussian : kStreamEndedEnglish;
            const char* message = error == kAccessDenied    ? cameraBlockedText(language)
                                  : error == kCameraTimeout ? text(texts, MainText::cameraStopped)
                                                            : text(texts, MainText::cameraFailed);
            char suffix[24];
            // Going through 32 unsigned bits keeps a negative code to eight hex digits: -1 becomes
            // FFFFFFFF even where long has 64 bits.
            std::snprintf(suffix, sizeof suffix, fixed_texts::kErrorCodeFormat,
                          static_cast<unsigned long>(static_cast<std::uint32_t>(error)));
            return message + std::string(suffix);
        }
    }
    // Reached only by a value outside the cases above.
    return {};
}

}  // namespace lumetra::ui
