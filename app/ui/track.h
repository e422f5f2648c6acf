#pragma once
// The window's slider track apart from any toolkit: a rounded gradient bar with a round
// thumb. A press jumps the thumb to the pointer and a drag follows it; a double-click sets
// the reset value, also when the second click arrives as a plain press (through the
// remembered first click); arrows, Page Up/Down, Home/End and the wheel step as a standard
// slider does. A shell forwards its events here and moves the thumb to what comes back.

#include <cstdint>
#include <optional>

#include "app/ui/canvas.h"
#include "app/ui/slider_table.h"

namespace lumetra::ui {

class TrackInput {
public:
    // The thumb diameter and track thickness, in device-independent pixels.
    static constexpr int kThumb = 18;
    static constexpr int kTrack = 5;

    // The value a press at x gives on a track of this width.
    static int valueAt(int x, int width, int minimum, int maximum);
    // The left edge of the thumb showing value on a track of this width.
    static int thumbLeft(int value, int width, int minimum, int maximum);

    void setRange(int minimum, int maximum);
    void setPageStep(int step) { pageStep_ = step; }
    void setResetValue(int value) { resetValue_ = value; }
    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Sets the value without it counting as the user's (the model already knows); false
    // when it was already there.
    bool setValue(int value);

    enum class Key { left, up, right, down, pageUp, pageDown, home, end };

    // Each returns the new value when the user's action changed it. Times are milliseconds
    // of a steady clock; `reach` is how far (either way) a second press may land from the
    // first one and still count as a double-click.
    std::optional<int> press(int x, int y, int width, std::int64_t now, std::int64_t doubleClickTime, int reach);
    std::optional<int> drag(int x, int y, int width, int reach);
    void release() { dragging_ = false; }
    std::optional<int> doubleClick();
    std::optional<int> key(Key key);
    std::optional<int> wheel(int steps);

private:
    struct Click {
        std::int64_t time;
        int x, y;
    };
    std::optional<int> change(int value);

    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    int pageStep_ = 10;
    int resetValue_ = 0;
    bool dragging_ = false;
    std::optional<Click> lastClick_;
};

// The track of a width x height area: the background, the gradient bar (plate grey while
// disabled), the thumb with its shadow, and the focus ring while it has the keyboard focus.
void paintTrack(Canvas& canvas, double width, double height, const TrackAppearance& appearance, const TrackInput& track,
                bool enabled, bool focused);

}  // namespace lumetra::ui
