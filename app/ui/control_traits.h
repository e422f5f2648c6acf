#pragma once
// What each control of the main window is, before any toolkit makes it: its kind, the text
// it starts with, its tooltip and its font. A shell creates one widget per control from this
// table and never decides any of it itself.

#include <optional>
#include <string>

#include "app/texts/language.h"
#include "app/texts/text_ref.h"
#include "app/ui/canvas.h"
#include "app/ui/controls.h"

namespace lumetra::ui {

enum class ControlKind {
    preview,      // the live picture, painted by the window
    button,       // a push button painted by the window
    label,        // one line, muted, vertically centred
    heading,      // one line in the text colour
    status,       // muted text wrapped from the top left (it may run to several lines)
    numberField,  // the LUT strength field
    track,        // the LUT strength trackbar
};

struct ControlTraits {
    ControlKind kind = ControlKind::label;
    std::optional<TextRef> text;      // the text it starts with, from a table
    const char* fixedText = nullptr;  // or one that is the same in every language
    std::optional<TextRef> tooltip;
    FontRole font = FontRole::label;
    bool centred = false;  // a label whose text is centred both ways
};

const ControlTraits& controlTraits(Control control);

// The text a control starts with in a language (empty for none).
std::string initialText(Control control, Language language);
// Its tooltip, or empty.
std::string tooltipText(Control control, Language language);
// A slider's name: its label's text and its track's accessible name.
std::string sliderName(Slider slider, Language language);

}  // namespace lumetra::ui
