/*
 * Turns pointer, key and wheel input into slider values and paints the matching track. User
 * actions work out a candidate value and pass it to change, which clamps it through setValue and
 * reports it only if the value moved. press and drag share the remembered first click and the
 * dragging flag. valueAt and thumbLeft are opposite mappings over the same usable width, the track
 * less one thumb.
 */
#include "app/ui/track.h"

#include <algorithm>
#include <cstdlib>

#include "app/ui/drawing_kit.h"

namespace lumetra::ui {

namespace {

// MulDiv: a * b / c rounded to the nearest, as the trackbar arithmetic expects.
int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // Widened first, since the product of two ints may not fit in an int.
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long rounded = (product >= 0) == (c >= 0) ? product + (product >= 0 ? half : -half)
                                                         : product - (product >= 0 ? half : -half);
    return static_cast<int>(rounded / c);
}

}  // namespace

// The pointer marks the thumb's centre, so half a thumb is taken off x. With width 100 and range
// -100..100, x = 50 gives offset 41 of 82, and 41 * 200 / 82 = 100 above the minimum, which is 0.
int TrackInput::valueAt(int x, int width, int minimum, int maximum) {
    int usable = width - kThumb;
    // Keeps the divisor above zero and the clamp bounds in order on a track no wider than the
    // thumb.
    if (usable < 2) usable = 1;
    const int offset = std::clamp(x - kThumb / 2, 0, usable);
    return minimum + mulDiv(offset, maximum - minimum, usable);
}

int TrackInput::thumbLeft(int value, int width, int minimum, int maximum) {
    int range = maximum - minimum;
    if (range < 2) range = 1;
    return mulDiv(value - minimum, width - kThumb, range);
}

void TrackInput::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // minimum must not exceed maximum, as std::clamp requires. A value moved by the new range is
    // not reported to the caller.
    value_ = std::clamp(value_, minimum_, maximum_);
}

bool TrackInput::setValue(int value) {
    const int clamped = std::clamp(value, minimum_, maximum_);
    if (clamped == value_) return false;
    value_ = clamped;
    return true;
}

std::optional<int> TrackInput::change(int value) {
    if (!setValue(value)) return std::nullopt;
    return value_;
}

std::optional<int> TrackInput::press(int x, int y, int width, std::int64_t now, std::int64_t doubleClickTime,
                                     int reach) {
    // Both limits are inclusive. A second press within them forgets the first click, so a third
    // press starts over. It does not start a drag, so small movements afterwards do not pull the
    // thumb off the reset value.
    if (lastClick_ && now - lastClick_->time <= doubleClickTime && std::abs(x - lastClick_->x) <= reach &&
        std::abs(y - lastClick_->y) <= reach) {
        lastClick_.reset();
        return change(resetValue_);
    }
    lastClick_ = Click{now, x, y};
    dragging_ = true;
    return change(valueAt(x, width, minimum_, maximum_));
}

std::optional<int> TrackInput::drag(int x, int y, int width, int reach) {
    if (!dragging_) return std::nullopt;
    // Once the pointer has left the first click, the next press is a new first click.
    if (lastClick_ && (std::abs(x - lastClick_->x) > reach || std::abs(y - lastClick_->y) > reach)) lastClick_.reset();
    return change(valueAt(x, width, minimum_, maximum_));
}

std::optional<int> TrackInput::doubleClick() {
    // Forgets the click so that a press following the toolkit's double-click is not taken for
    // another one.
    lastClick_.reset();
    return change(resetValue_);
}

std::optional<int> TrackInput::key(Key key) {
    switch (key) {
        // As a standard trackbar: left and up step down, right and down step up.
        case Key::left:
        case Key::up: return change(value_ - 1);
        case Key::right:
        case Key::down: return change(value_ + 1);
        case Key::pageUp: return change(value_ - pageStep_);
        case Key::pageDown: return change(value_ + pageStep_);
        case Key::home: return change(minimum_);
        case Key::end: return change(maximum_);
    }
    return std::nullopt;
}

std::optional<int> TrackInput::wheel(int steps) { return steps != 0 ? change(value_ + steps) : std::nullopt; }

void paintTrack(Canvas& canvas, double width, double height, const TrackAppearance& appearance, const TrackInput& track,
                bool enabled, bool focused) {
    canvas.fill(RectF(0, 0, width, height), appearance.background);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (w <= TrackInput::kThumb) return;

    const RectF bar(0, h / 2 - TrackInput::kTrack / 2, w, TrackInput::kTrack);
    if (enabled) {
        const Rgb last = appearance.third ? *appearance.third : appearance.second;
        const std::optional<Rgb> middle = appearance.third ? std::optional(appearance.second) : std::nullopt;
        canvas.gradientBar(bar, TrackInput::kTrack / 2.0, appearance.first, middle, last);
    } else {
        rounded(canvas, bar, TrackInput::kTrack / 2.0, colors::plate, std::nullopt);
    }
    // At the maximum this gives w - kThumb, so the thumb's right edge meets the end of the track.
    const int x = TrackInput::thumbLeft(track.value(), w, track.minimum(), track.maximum());
    const RectF thumb(x, h / 2 - TrackInput::kThumb / 2, TrackInput::kThumb, TrackInput::kThumb);
    canvas.ellipse(RectF(thumb.x, thumb.y + 1, thumb.width, thumb.height), colors::black, std::nullopt, 0, 120);
    canvas.ellipse(thumb, enabled ? colors::thumb : colors::disabled, std::nullopt, 0);
    if (focused) canvas.ellipse(thumb, std::nullopt, colors::accent, 2);
}

}  // namespace lumetra::ui
