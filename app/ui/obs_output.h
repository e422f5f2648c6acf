#pragma once
// The OBS output window's rules, for every shell: its title, where it opens, and which
// frame it shows at which client size. OBS captures the window by its title, and its
// drawable area is always exactly the frame's size, so the OBS source has the frame's size.

#include <cstdint>

#include "app/capture_api/capture_state.h"
#include "app/ui/geometry.h"

namespace lumetra::ui {

inline constexpr const char* kObsOutputTitle = "Lumetra — OBS Output";
inline constexpr std::int32_t kObsDefaultWidth = 640;
inline constexpr std::int32_t kObsDefaultHeight = 360;

// Where the window opens: 24 right of and 48 below the main window's top left, kept inside
// the work area (a window larger than the work area sticks to its top left).
Rect obsOutputPlacement(std::int32_t ownerX, std::int32_t ownerY, std::int32_t width, std::int32_t height,
                        const Rect& workArea);

// The frame on show and the client size it asks for.
class ObsOutputFrame {
public:
    // Sized for the frame, or 640 x 360 without one.
    explicit ObsOutputFrame(SharedFrame frame);

    struct Change {
        bool repaint = false;  // another frame to show
        bool resize = false;   // ... of another size: the client area follows it
    };
    // The same frame again changes nothing.
    Change publish(const SharedFrame& frame);

    const SharedFrame& frame() const { return frame_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    SharedFrame frame_;
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace lumetra::ui
