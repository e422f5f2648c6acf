#pragma once
// What the main window's presenter asks of a toolkit. The shell made one widget per control
// and slider (control_traits.h); the presenter tells it what each shows, where it sits and
// whether it can be used, and asks for menus and the other windows. The calls come on the
// interface thread only.

#include <filesystem>
#include <string>
#include <vector>

#include "app/capture_api/capture_state.h"
#include "app/ui/controls.h"
#include "app/ui/layout.h"
#include "app/ui/slider_table.h"

namespace lumetra::ui {

class MainView {
public:
    virtual ~MainView() = default;

    // A label's or a button's text (buttons keep it for their painting and for assistive tools).
    virtual void setText(Control control, const std::string& text) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void place(Control control, const Rect& rect, bool visible) = 0;
    // The three parts of a slider: label, number field and track.
    virtual void placeSlider(Slider slider, const SliderRects& rects, bool visible) = 0;
    // A slider's value in its track and its number field, the track's gradient and reset
    // value, and whether the field and track can be used.
    virtual void showSlider(Slider slider, std::int32_t value, const TrackAppearance& appearance, bool enabled) = 0;
    // The LUT strength, likewise.
    virtual void showStrength(std::int32_t value, bool enabled) = 0;
    // A control painted by the window looks different now.
    virtual void repaint(Control control) = 0;
    // The window's own background (its dividers) changed.
    virtual void repaintWindow() = 0;

    // A menu of items under the anchor, each shown literally; `checked` (1-based, 0 for
    // none) carries a check mark. Returns the chosen item's position + 1, or 0.
    virtual int popup(Control anchor, const std::vector<std::string>& items, int checked) = 0;

    // The OBS output window: opened beside the main window without taking the focus (false
    // when it could not be made), closed, or given a new frame.
    virtual bool openObsOutput(const SharedFrame& frame) = 0;
    virtual void closeObsOutput() = 0;
    virtual void publishObsFrame(const SharedFrame& frame) = 0;

    // A photo window for the photo, graded with the grade of this moment.
    virtual void openPhotoWindow(const PreviewGrade& grade, const std::filesystem::path& photo) = 0;
};

}  // namespace lumetra::ui
