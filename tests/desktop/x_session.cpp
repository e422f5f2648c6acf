#include "tests/desktop/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace lumetra::testing {

namespace {

std::string titleOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    return title;
}

void collect(Display* display, Window parent, std::vector<Window>& windows) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        windows.push_back(children[i]);
        collect(display, children[i], windows);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

XSession::XSession() {
    // A display number nobody uses: no socket and no lock file for it.
    int number = 50;
    for (; number < 200; ++number) {
        const std::string n = std::to_string(number);
        if (::access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 && ::access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0) {
            break;
        }
    }
    const std::string display = ":" + std::to_string(number);
    server_ = ::fork();
    if (server_ == 0) {
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    if (server_ <= 0) return;
    // The server takes a moment to listen; it has failed when it is gone.
    for (int attempt = 0; attempt < 100 && connection_ == nullptr; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(server_, nullptr, WNOHANG) == server_) {
            server_ = -1;
            return;
        }
        connection_ = XOpenDisplay(display.c_str());
    }
    if (connection_ != nullptr) display_ = display;
}

XSession::~XSession() {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
}

std::optional<Window> XSession::findWindow(const std::string& title) const {
    std::vector<Window> windows;
    collect(connection_, DefaultRootWindow(connection_), windows);
    for (Window window : windows) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection_, window, &attributes) == 0 || attributes.map_state != IsViewable) continue;
        if (titleOf(connection_, window) == title) return window;
    }
    return std::nullopt;
}

std::pair<int, int> XSession::size(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection_, window, &attributes);
    return {attributes.width, attributes.height};
}

void XSession::raise(Window window) const {
    XRaiseWindow(connection_, window);
    XSync(connection_, False);
}

std::vector<unsigned char> XSession::grab(Window window, int& width, int& height) const {
    std::tie(width, height) = size(window);
    std::vector<unsigned char> rgb;
    XImage* image = XGetImage(connection_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(static_cast<unsigned char>((pixel & image->red_mask) >> 16));
            rgb.push_back(static_cast<unsigned char>((pixel & image->green_mask) >> 8));
            rgb.push_back(static_cast<unsigned char>(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return rgb;
}

void XSession::close(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection_, window, False, NoEventMask, &event);
    XSync(connection_, False);
}

}  // namespace lumetra::testing
