#include "app/photo/photo_error.h"

#include "app/texts/photo_texts.h"

namespace lumetra {

PhotoError::PhotoError(Kind errorKind)
    : std::runtime_error(kPhotoEnglish.at(10 + static_cast<std::size_t>(errorKind))), kind(errorKind) {}

}  // namespace lumetra
