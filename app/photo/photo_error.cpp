/*
 * Looks up the English text for what() from the kind; the detail stays separate.
 */
#include "app/photo/photo_error.h"

#include "app/texts/photo_texts.h"

namespace lumetra {

PhotoError::PhotoError(Kind errorKind, std::string errorDetail)
    : std::runtime_error(text(kPhotoEnglish, photoErrorText(errorKind))),
      kind(errorKind),
      detail(std::move(errorDetail)) {}

}  // namespace lumetra
