#include <fcntl.h>

#include "app/cameras/v4l2/v4l2_names.h"
#include "v4l2_test_support.h"

namespace lumetra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- which nodes are cameras ----------------------------------------------------------------

struct NodeCase {
    const char* why;
    FakeCamera camera;
    bool listed;
};

FakeCamera node(const std::string& path, const std::string& card) {
    FakeCamera camera = fakeWebcam(path);
    camera.card = card;
    return camera;
}

FakeCamera withCaps(FakeCamera camera, std::uint32_t capabilities, std::uint32_t deviceCaps) {
    camera.capabilities = capabilities;
    camera.deviceCaps = deviceCaps;
    return camera;
}

constexpr std::uint32_t kCaptureStreaming = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr std::uint32_t kAllNodes = kCaptureStreaming | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS;

FakeCamera withOpenError(FakeCamera camera, int error) {
    camera.openError = error;
    return camera;
}

FakeCamera withQueryError(FakeCamera camera, int error) {
    camera.queryError = error;
    return camera;
}

// Listed in no particular order: the result must come out in numeric node order.
const NodeCase kNodes[] = {
    {"video10 sorts after video2", node("/dev/video10", "Tenth"), true},
    {"a webcam", node("/dev/video2", "Second"), true},
    {"metadata node of a webcam: the device claims capture, the node does not",
     withCaps(node("/dev/video3", "Meta"), kAllNodes, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING), false},
    {"output-only node", withCaps(node("/dev/video4", "Out"), V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, 0), false},
    {"node that may not be opened", withOpenError(node("/dev/video5", "Locked"), EACCES), false},
    {"node that does not answer QUERYCAP", withQueryError(node("/dev/video6", "Mute"), ENOTTY), false},
    {"capture through read() only",
     withCaps(node("/dev/video7", "Reader"), V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, 0), false},
    {"multi-planar capture only",
     withCaps(node("/dev/video8", "Planes"), V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING, 0), false},
    {"old driver without per-node capabilities", withCaps(node("/dev/video9", "Old"), kCaptureStreaming, 0), true},
    {"first node", node("/dev/video0", "Zeroth"), true},
};

TEST_F(V4l2Test, EnumerationListsStreamingCaptureNodesInNumericOrder) {
    for (const NodeCase& c : kNodes) kernel->cameras.push_back(c.camera);
    const std::vector<CameraDevice> cameras = backend.enumerate();

    std::vector<std::string> ids;
    for (const CameraDevice& camera : cameras) ids.push_back(camera.id);
    for (const NodeCase& c : kNodes) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), c.camera.node), c.listed ? 1 : 0);
    }
    // Numeric order, neither the order in /dev nor the alphabetical one (video10 < video2).
    EXPECT_THAT(ids, ElementsAre("/dev/video0", "/dev/video2", "/dev/video9", "/dev/video10"));
    expectEverythingReleased();
}

TEST_F(V4l2Test, EnumerationNamesCamerasByTheirByIdLink) {
    kernel->cameras = {node("/dev/video0", "Acme"), node("/dev/video2", "Beta"), node("/dev/video4", "Plain")};
    kernel->byIdLinks = {
        {"usb-Acme_Cam_123-video-index0", "/dev/video0"},
        // Sorts first, but the camera's own interface is the one ending in -video-index0.
        {"usb-Beta_Cam-video-index1", "/dev/video2"},
        {"usb-Beta_Cam-video-index0", "/dev/video2"},
        {"usb-Beta_Cam-video-index2", "/dev/video2"},
        {"usb-Gone-video-index0", "/dev/video9"},  // a dangling link
    };
    EXPECT_THAT(backend.enumerate(), ElementsAre(CameraDevice{"/dev/v4l/by-id/usb-Acme_Cam_123-video-index0", "Acme"},
                                                 CameraDevice{"/dev/v4l/by-id/usb-Beta_Cam-video-index0", "Beta"},
                                                 CameraDevice{"/dev/video4", "Plain"}));
}

TEST_F(V4l2Test, EnumerationShowsTheCardNameAsTrimmedValidUtf8) {
    // "Caméra" padded to fill all 32 bytes of the field, the last character cut in half.
    std::string full = "  Cam\xC3\xA9ra";
    full.resize(31, ' ');
    full += "\xC3";
    kernel->cameras = {node("/dev/video0", full), node("/dev/video1", "   ")};
    EXPECT_THAT(backend.enumerate(),
                ElementsAre(CameraDevice{"/dev/video0", "Cam\xC3\xA9ra"}, CameraDevice{"/dev/video1", "video1"}));
}

TEST_F(V4l2Test, EnumerationWithoutCamerasIsEmpty) {
    EXPECT_THAT(backend.enumerate(), IsEmpty());
}

TEST_F(V4l2Test, UnreadableDeviceFolderFailsTheListing) {
    const struct {
        int error;
        CaptureCode code;
    } cases[] = {{EACCES, kAccessDenied}, {EIO, kUnexpectedFailure}};
    kernel->cameras = {fakeWebcam()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        kernel->devListError = c.error;
        EXPECT_EQ(failureCode([&] { backend.enumerate(); }), c.code);
    }
}

TEST(V4l2RealSystem, EnumerationOnThisMachineDoesNotThrow) {
    V4l2Backend backend;
    EXPECT_NO_THROW(backend.enumerate());
}

// ---- names --------------------------------------------------------------------------------

TEST(V4l2CameraName, IsTrimmedValidUtf8WithAFallback) {
    const struct {
        const char* why;
        std::string card;
        std::string name;
    } cases[] = {
        {"surrounding white space", " \tUSB Camera \n", "USB Camera"},
        {"multi-byte characters kept", "Cam\xC3\xA9ra \xE2\x80\x93 4K", "Cam\xC3\xA9ra \xE2\x80\x93 4K"},
        {"a character cut at the end is dropped", "Cam\xE2\x80", "Cam"},
        {"a stray byte becomes U+FFFD", "A\xFF" "B", "A\xEF\xBF\xBD" "B"},
        {"an overlong form is not let through", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nothing but white space", "   ", "video7"},
        {"empty", "", "video7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cameraName(c.card, "video7"), c.name);
    }
}

// ---- opening ------------------------------------------------------------------------------

TEST_F(V4l2Test, OpensByByIdLinkOrNodePathWithoutBlocking) {
    kernel->cameras = {fakeWebcam("/dev/video3")};
    kernel->byIdLinks = {{"usb-Acme-video-index0", "/dev/video3"}};
    for (const std::string id : {"/dev/v4l/by-id/usb-Acme-video-index0", "/dev/video3"}) {
        SCOPED_TRACE(id);
        auto device = backend.open(id);
        EXPECT_EQ(kernel->openFds(), 1);
        EXPECT_EQ(kernel->lastOpenFlags(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(device->currentType(), nativeType(PixelFormat::yuyv, 640, 480, 30, 1));
    }
    expectEverythingReleased();
}

TEST_F(V4l2Test, OpenFailuresCarryTheirCodes) {
    const struct {
        const char* why;
        int openError;
        int queryError;
        std::uint32_t deviceCaps;
        const char* id;
        CaptureCode code;
    } cases[] = {
        {"permission refused", EACCES, 0, kCaptureStreaming, "/dev/video0", kAccessDenied},
        {"operation not permitted", EPERM, 0, kCaptureStreaming, "/dev/video0", kAccessDenied},
        {"busy", EBUSY, 0, kCaptureStreaming, "/dev/video0", kDeviceInUse},
        {"unplugged while opening", ENODEV, 0, kCaptureStreaming, "/dev/video0", kEndOfStream},
        {"unplugged before: the link is gone", 0, 0, kCaptureStreaming, "/dev/v4l/by-id/usb-Gone-video-index0",
         kEndOfStream},
        {"unplugged before: the node is gone", 0, 0, kCaptureStreaming, "/dev/video7", kEndOfStream},
        {"gone between open and QUERYCAP", 0, ENODEV, kCaptureStreaming, "/dev/video0", kEndOfStream},
        {"the node is no longer a camera", 0, 0, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, "/dev/video0",
         kEndOfStream},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeCamera camera = fakeWebcam();
        camera.openError = c.openError;
        camera.queryError = c.queryError;
        camera.deviceCaps = c.deviceCaps;
        kernel->cameras = {camera};
        EXPECT_EQ(failureCode([&] { backend.open(c.id); }), c.code);
        expectEverythingReleased();
    }
}

}  // namespace
}  // namespace lumetra::testing
