#include "app/ui/capture_status.h"

#include "app/capture/capture_codes.h"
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
            const MainText id = error == kAccessDenied    ? MainText::cameraBlocked
                                : error == kCameraTimeout ? MainText::cameraStopped
                                                          : MainText::cameraFailed;
            const char* message = text(texts, id);
            return std::string(message) + "  [" + formatCaptureCode(error) + "]";
        }
    }
    return {};
}

}  // namespace lumetra::ui
