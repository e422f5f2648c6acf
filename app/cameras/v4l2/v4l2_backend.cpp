#include "app/cameras/v4l2/v4l2_backend.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "app/cameras/v4l2/v4l2_capabilities.h"
#include "app/cameras/v4l2/v4l2_device.h"
#include "app/cameras/v4l2/v4l2_failure.h"
#include "app/cameras/v4l2/v4l2_names.h"

namespace lumetra {
namespace {

const std::string kDeviceFolder = "/dev";
const std::string kByIdFolder = "/dev/v4l/by-id";
// Non-blocking so that a frame is only ever waited for in poll(), with its timeout.
constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC;

// The number of a "video<digits>" node, or nothing for any other name.
std::optional<unsigned long> videoNodeNumber(const std::string& name) {
    const std::string prefix = "video";
    constexpr std::size_t kMostDigits = 9;
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kMostDigits ||
        name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoul(digits);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// For each node path, the by-id link that names it. udev makes one link per interface of a
// camera; the first video interface ("-video-index0") is the camera itself.
std::map<std::string, std::string> byIdLinks(V4l2System& system) {
    std::map<std::string, std::string> links;
    std::optional<std::vector<std::string>> names = system.listDirectory(kByIdFolder);
    if (!names) return links;  // no camera with a serial path, or no udev
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
        const std::string link = kByIdFolder + "/" + name;
        const std::optional<std::string> node = system.realPath(link);
        if (!node) continue;
        const auto [entry, added] = links.emplace(*node, link);
        if (!added && !endsWith(entry->second, "-video-index0") && endsWith(link, "-video-index0")) {
            entry->second = link;
        }
    }
    return links;
}

}  // namespace

V4l2Backend::V4l2Backend(std::shared_ptr<V4l2System> system) : system_(std::move(system)) {}

std::vector<CameraDevice> V4l2Backend::enumerate() {
    const std::optional<std::vector<std::string>> entries = system_->listDirectory(kDeviceFolder);
    if (!entries) {
        // Not the codes of a camera that went away: no camera was involved yet.
        const int error = errno;
        const CaptureCode code = (error == EACCES || error == EPERM) ? kAccessDenied : kUnexpectedFailure;
        throw CameraFailure(code, "listing the cameras in " + kDeviceFolder + ": " +
                                      std::generic_category().message(error));
    }
    std::vector<std::pair<unsigned long, std::string>> nodes;
    for (const std::string& entry : *entries) {
        if (const auto number = videoNodeNumber(entry)) nodes.emplace_back(*number, entry);
    }
    std::sort(nodes.begin(), nodes.end());

    const std::map<std::string, std::string> links = byIdLinks(*system_);
    std::vector<CameraDevice> cameras;
    for (const auto& [number, node] : nodes) {
        const std::string path = kDeviceFolder + "/" + node;
        const V4l2Fd fd(*system_, system_->open(path, kOpenFlags));
        if (!fd.valid()) continue;
        const std::optional<v4l2_capability> capability = queryCapability(*system_, fd.get());
        if (!capability || !streamsVideoCapture(*capability)) continue;
        const auto link = links.find(path);
        cameras.push_back({link != links.end() ? link->second : path, cameraName(cardOf(*capability), node)});
    }
    return cameras;
}

std::unique_ptr<VideoDevice> V4l2Backend::open(const std::string& id) {
    const std::optional<std::string> node = system_->realPath(id);
    if (!node) {
        const int error = errno;
        throw v4l2Failure("camera " + id + " is not there", error, kEndOfStream);
    }
    V4l2Fd fd(*system_, system_->open(*node, kOpenFlags));
    if (!fd.valid()) {
        const int error = errno;
        throw v4l2Failure("opening camera " + id, error);
    }
    const std::optional<v4l2_capability> capability = queryCapability(*system_, fd.get());
    if (!capability) {
        const int error = errno;
        throw v4l2Failure("asking " + id + " what it is", error, kEndOfStream);
    }
    // The node may now belong to another device than the camera listed under this id.
    if (!streamsVideoCapture(*capability)) throw CameraFailure(kEndOfStream, id + " is no longer a video camera");
    return std::make_unique<V4l2Device>(system_, std::move(fd), id);
}

}  // namespace lumetra
