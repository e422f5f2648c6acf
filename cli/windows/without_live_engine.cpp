// The commands that run the live engine (cameras, face detection, the face mesh) in a build
// without it: Windows has, so far, no camera layer and no face-landmarker component. They
// are refused as wrong arguments, with the reason, rather than missing from the help.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/photo_face_grade.h"

namespace lumetra::cli {

namespace {

[[noreturn]] void unavailable(const std::string& what) {
    throw UsageError(what + " needs the camera and face engine, which this build of lumetra-cli does not have");
}

}  // namespace

plab::pipeline::Image8 gradeWithFace(const plab::pipeline::Image8&, const std::filesystem::path&, const PreviewGrade&,
                                     std::uint32_t, SkinPreview) {
    unavailable("grade --face");
}

int facesCommand(std::vector<std::string>) { unavailable("\"faces\""); }
int cameraCommand(std::vector<std::string>) { unavailable("\"camera\""); }
int liveCommand(std::vector<std::string>) { unavailable("\"live\""); }

}  // namespace lumetra::cli
