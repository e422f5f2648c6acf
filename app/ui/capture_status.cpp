#include "app/ui/capture_status.h"

#include "app/capture/capture_codes.h"
#include "app/texts/texts.h"

namespace lumetra::ui {

std::string captureStatusLine(CaptureStatus status, std::int32_t error, Language language) {
    const MainTexts& texts = mainTexts(language);
    switch (status) {
        case CaptureStatus::searching:
            return texts[22];
        case CaptureStatus::opening:
            return texts[23];
        case CaptureStatus::live:
            return texts[24];
        case CaptureStatus::noCameras:
            return texts[25];
        case CaptureStatus::failed: {
            const char* message = error == kAccessDenied ? texts[27] : error == kCameraTimeout ? texts[28] : texts[26];
            return std::string(message) + "  [" + formatCaptureCode(error) + "]";
        }
    }
    return {};
}

}  // namespace lumetra::ui
