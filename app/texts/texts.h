#pragma once
// All interface texts: the seven tables in English and Russian, the fixed texts, and the
// language choice that picks one variant of every table together.

#include "app/texts/face_texts.h"
#include "app/texts/file_filter.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/grade_texts.h"
#include "app/texts/hsl_texts.h"
#include "app/texts/language.h"
#include "app/texts/main_texts.h"
#include "app/texts/makeup_texts.h"
#include "app/texts/photo_texts.h"
#include "app/texts/tools_texts.h"

namespace lumetra {

constexpr const MainTexts& mainTexts(Language language) {
    return language == Language::russian ? kRussian : kEnglish;
}
constexpr const GradeTexts& gradeTexts(Language language) {
    return language == Language::russian ? kGradeRussian : kGradeEnglish;
}
constexpr const FaceTexts& faceTexts(Language language) {
    return language == Language::russian ? kFaceRussian : kFaceEnglish;
}
constexpr const MakeupTexts& makeupTexts(Language language) {
    return language == Language::russian ? kMakeupRussian : kMakeupEnglish;
}
constexpr const HslTexts& hslTexts(Language language) {
    return language == Language::russian ? kHslRussian : kHslEnglish;
}
constexpr const ToolsTexts& toolsTexts(Language language) {
    return language == Language::russian ? kToolsRussian : kToolsEnglish;
}
constexpr const PhotoTexts& photoTexts(Language language) {
    return language == Language::russian ? kPhotoRussian : kPhotoEnglish;
}

// The How to connect message for the platform the program runs on.
constexpr const char* howToConnectText(Language language) {
#ifdef _WIN32
    return text(mainTexts(language), MainText::howToConnectMessage);
#else
    return language == Language::russian ? kHowToConnectLinuxRussian : kHowToConnectLinuxEnglish;
#endif
}

// The status shown when the camera may not be used, for the platform the program runs on.
constexpr const char* cameraBlockedText(Language language) {
#ifdef _WIN32
    return text(mainTexts(language), MainText::cameraBlocked);
#else
    return language == Language::russian ? kCameraBlockedLinuxRussian : kCameraBlockedLinuxEnglish;
#endif
}

}  // namespace lumetra
