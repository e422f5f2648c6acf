#pragma once
// A private X server (Xvfb) for a test, and the few Xlib calls a test needs to look at windows
// the way a person or OBS would: find them by title, measure them, grab their pixels, and ask
// them to close.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {

class XSession {
public:
    // Starts Xvfb on a free display; display() is empty when it could not start.
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    Display* connection() const { return connection_; }

    // A mapped top-level window whose title is exactly `title`, or nothing.
    std::optional<Window> findWindow(const std::string& title) const;
    // The size of a window's drawable area.
    std::pair<int, int> size(Window window) const;
    // Raises a window above the others.
    void raise(Window window) const;
    // The window's pixels as R, G, B bytes, rows top to bottom.
    std::vector<unsigned char> grab(Window window, int& width, int& height) const;
    // Asks a window to close, as a window manager's close button does.
    void close(Window window) const;

private:
    std::string display_;
    pid_t server_ = -1;
    Display* connection_ = nullptr;
};

}  // namespace lumetra::testing
