#pragma once
// A text named by its table and its name in that table (MainText::exposure, HslText::hue),
// without choosing a language yet: what a control's description holds, so that the same
// description serves both languages.

#include <cstddef>

#include "app/texts/face_texts.h"
#include "app/texts/grade_texts.h"
#include "app/texts/hsl_texts.h"
#include "app/texts/language.h"
#include "app/texts/main_texts.h"
#include "app/texts/makeup_texts.h"
#include "app/texts/photo_texts.h"
#include "app/texts/tools_texts.h"

namespace lumetra {

enum class TextTableId { main, grade, face, makeup, hsl, tools, photo };

class TextRef {
public:
    constexpr TextRef(MainText id) : table_(TextTableId::main), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(GradeText id) : table_(TextTableId::grade), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(FaceText id) : table_(TextTableId::face), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(MakeupText id) : table_(TextTableId::makeup), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(HslText id) : table_(TextTableId::hsl), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(ToolsText id) : table_(TextTableId::tools), slot_(static_cast<std::size_t>(id)) {}
    constexpr TextRef(PhotoText id) : table_(TextTableId::photo), slot_(static_cast<std::size_t>(id)) {}

    constexpr TextTableId table() const { return table_; }
    constexpr std::size_t slot() const { return slot_; }
    constexpr bool operator==(const TextRef&) const = default;

    // The text in a language.
    constexpr const char* in(Language language) const {
        const bool ru = language == Language::russian;
        switch (table_) {
            case TextTableId::main: return (ru ? kRussian : kEnglish)[slot_];
            case TextTableId::grade: return (ru ? kGradeRussian : kGradeEnglish)[slot_];
            case TextTableId::face: return (ru ? kFaceRussian : kFaceEnglish)[slot_];
            case TextTableId::makeup: return (ru ? kMakeupRussian : kMakeupEnglish)[slot_];
            case TextTableId::hsl: return (ru ? kHslRussian : kHslEnglish)[slot_];
            case TextTableId::tools: return (ru ? kToolsRussian : kToolsEnglish)[slot_];
            case TextTableId::photo: return (ru ? kPhotoRussian : kPhotoEnglish)[slot_];
        }
        return "";
    }

private:
    TextTableId table_;
    std::size_t slot_;
};

}  // namespace lumetra
