/*
 * Keeps one table, indexed by control, of what kind a control is, which text it starts with, its
 * tooltip and its font, and answers lookups from it. Small helpers build the entries, makeTraits
 * places them, and controlTraits builds the table on its first call and hands out references into
 * it. Entries store text references rather than translated words, so initialText and tooltipText
 * resolve them for the language given at each call. Slider names come from a separate slider
 * table.
 */
#include "app/ui/control_traits.h"

#include <array>

#include "app/texts/fixed_texts.h"
#include "app/ui/slider_table.h"

namespace lumetra::ui {

namespace {

ControlTraits button(TextRef text) { return {ControlKind::button, text}; }
// The text serves twice, as the control's text and as its tooltip, so initialText and tooltipText
// return the same words.
ControlTraits iconButton(TextRef tip) { return {ControlKind::button, tip, nullptr, tip}; }
ControlTraits label(TextRef text) { return {ControlKind::label, text}; }
ControlTraits heading(TextRef text) { return {ControlKind::heading, text, nullptr, std::nullopt, FontRole::heading}; }
// For words that are the same in every language: with no text reference, initialText falls back to
// the fixed string.
ControlTraits fixedHeading(const char* text) {
    return {ControlKind::heading, std::nullopt, text, std::nullopt, FontRole::heading};
}
// Starts empty, with neither a text reference nor a fixed string.
ControlTraits status() { return {ControlKind::status, std::nullopt, nullptr, std::nullopt, FontRole::small}; }

std::array<ControlTraits, kControlCount> makeTraits() {
    std::array<ControlTraits, kControlCount> all{};
    // Replaces the whole entry, so a change to one field has to be made before the call, as for
    // standard and hint below.
    const auto set = [&](Control c, ControlTraits traits) { all[index(c)] = traits; };
    set(Control::preview, {ControlKind::preview});
    set(Control::tabFrame, button(MainText::frameTab));
    set(Control::tabFace, button(FaceText::faceTab));
    set(Control::tabMakeup, button(MakeupText::makeupTab));
    set(Control::tabStyles, button(GradeText::stylesHeading));

    set(Control::cameraLabel, label(MainText::cameraLabel));
    set(Control::cameraSelector, button(MainText::lookingForCameras));
    set(Control::modeLabel, label(MainText::modeLabel));
    set(Control::modeSelector, button(MainText::autoMode));
    set(Control::modeInfo, status());
    set(Control::refresh, button(MainText::refresh));
    set(Control::autoCorrect, button(GradeText::autoButton));
    set(Control::undo, button(GradeText::undo));
    set(Control::resetAll, button(MainText::resetAll));
    set(Control::autoStatus, status());
    set(Control::obsHeading, fixedHeading(fixed_texts::kObsHeading));
    set(Control::obsToggle, button(MainText::openObsOutput));
    set(Control::howToConnect, button(MainText::howToConnect));
    set(Control::openPhoto, button(MainText::openPhoto));

    set(Control::checkSkin, button(FaceText::checkSkin));
    set(Control::showSkinMask, button(FaceText::showSkinMask));
    set(Control::skinSummary, status());
    set(Control::skinProtectionHeading, heading(FaceText::skinProtectionHeading));
    set(Control::skinProtectionToggle, button(FaceText::skinProtectionOn));
    set(Control::faceStatus, status());
    set(Control::skinToneHeading, heading(FaceText::skinToneHeading));

    set(Control::makeupToggle, button(MakeupText::makeupOff));
    set(Control::makeupStatus, status());
    set(Control::lipColor, button(MakeupText::lipColor));
    set(Control::blushColor, button(MakeupText::blushColor));

    set(Control::stylesHeading, heading(GradeText::stylesHeading));
    set(Control::importStyle, button(GradeText::importStyle));
    // Stays of kind label, in the small font, unlike the headings made by heading.
    ControlTraits standard = label(GradeText::standardHeading);
    standard.font = FontRole::small;
    set(Control::standardHeading, standard);
    // Relies on the twelve style texts being consecutive from builtinStyle1: button 0 takes
    // builtinStyle1 itself and button 11 the text eleven places on.
    for (int i = 0; i < 12; ++i) {
        set(builtinStyleButton(i),
            button(static_cast<GradeText>(static_cast<std::size_t>(GradeText::builtinStyle1) + static_cast<std::size_t>(i))));
    }
    set(Control::myStyles, button(GradeText::myStyles));
    set(Control::saveStyle, button(GradeText::saveStyle));
    set(Control::resetStyle, button(GradeText::resetStyle));
    set(Control::lutHeading, fixedHeading(fixed_texts::kLutHeading));
    set(Control::lutName, label(GradeText::noLut));
    set(Control::importLut, button(GradeText::importLut));
    set(Control::removeLut, iconButton(GradeText::removeLut));
    set(Control::strengthLabel, label(GradeText::strength));
    set(Control::strengthField, {ControlKind::numberField, std::nullopt, fixed_texts::kInitialStrength, std::nullopt,
                                 FontRole::number});
    set(Control::strengthTrack, {ControlKind::track, GradeText::strength});
    set(Control::exportLook, button(GradeText::exportLook));

    // The number is cast straight to the text, so the first six values of ToolsText must name the
    // tools in button order.
    for (int i = 0; i < 6; ++i) set(toolButton(i), button(static_cast<ToolsText>(i)));
    // The same holds for the first eight values of HslText and the channel buttons.
    for (int i = 0; i < 8; ++i) set(hslChannelButton(i), iconButton(static_cast<HslText>(i)));
    set(Control::cancelTool, iconButton(ToolsText::cancelTool));
    set(Control::resetTool, iconButton(ToolsText::resetTool));
    set(Control::saveStyleTool, iconButton(GradeText::saveStyle));
    set(Control::applyTool, iconButton(ToolsText::applyTool));
    ControlTraits hint = label(ToolsText::chooseTool);
    hint.centred = true;
    set(Control::toolHint, hint);
    return all;
}

}  // namespace

const ControlTraits& controlTraits(Control control) {
    // Built once, on the first call, and kept until the program ends, so returned references stay
    // valid.
    static const std::array<ControlTraits, kControlCount> kTraits = makeTraits();
    return kTraits[index(control)];
}

std::string initialText(Control control, Language language) {
    const ControlTraits& traits = controlTraits(control);
    if (traits.text) return traits.text->in(language);
    // A std::string must not be built from a null pointer, hence the empty text.
    return traits.fixedText != nullptr ? traits.fixedText : "";
}

std::string tooltipText(Control control, Language language) {
    const ControlTraits& traits = controlTraits(control);
    return traits.tooltip ? traits.tooltip->in(language) : "";
}

std::string sliderName(Slider slider, Language language) { return sliderTraits(slider).label.in(language); }

}  // namespace lumetra::ui
