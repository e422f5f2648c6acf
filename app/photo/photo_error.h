#pragma once
// The one failure type of photo loading and export. Its kind selects the status text
// (photoErrorText); what() is the English text, for logs and tests. The detail names the file
// and the cause where one is known ("cut.png: libpng error: Read Error").

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumetra {

class PhotoError : public std::runtime_error {
public:
    enum Kind : std::int32_t {
        openFailed = 0,    // "Could not open this photo."
        tooLarge = 1,      // "The photo is too large. Use an image up to 64 megapixels."
        wrongType = 2,     // "Choose a PNG or JPEG file."
        saveFailed = 3,    // "Could not save the photo."
        sameAsSource = 4,  // "Choose a different name to preserve the original."
    };

    explicit PhotoError(Kind errorKind, std::string errorDetail = {});

    std::int32_t kind;
    std::string detail;
};

}  // namespace lumetra
