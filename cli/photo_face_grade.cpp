/*
 * Runs the face work on a photo, then renders with the uniforms, mask and makeup shape it
 * produced. Without a face it warns and renders from the plain grade. A requested preview is made
 * from the finished render by the same run.
 */
#include "cli/photo_face_grade.h"

#include <iostream>
#include <optional>

#include "app/files/text_encoding.h"
#include "app/texts/texts.h"
#include "cli/photo_face_work.h"
#include "engine/analysis/skin_check_text.h"
#include "engine/render/renderer.h"

namespace lumetra::cli {

plab::pipeline::Image8 gradeWithFace(const plab::pipeline::Image8& photo, const std::filesystem::path& input,
                                     const PreviewGrade& grade, std::uint32_t frame, SkinPreview preview) {
    PhotoFaceWork run;
    runFaceWorkOnPhoto(photo, grade, preview, run);
    if (!run.faceFound) {
        std::cerr << "lumetra-cli: warning: no face found in " << utf8FromPath(input) << "; graded without face work";
        if (run.work.makeupStatus() == kMakeupFailed) {
            std::cerr << " (" << text(makeupTexts(Language::english), MakeupText::couldNotStart) << ")";
        }
        std::cerr << '\n';
        return plab::pipeline::renderSrgbImage(photo, grade.uniforms, frame, grade.lut.get(), {}, nullptr);
    }
    // Refers into run, which must therefore outlive the render.
    const FrameWorkResult& face = run.result;
    plab::pipeline::Image8 graded = plab::pipeline::renderSrgbImage(
        photo, face.renderUniforms, frame, grade.lut.get(), face.faceMask, face.makeupShape ? &*face.makeupShape : nullptr);
    if (preview == SkinPreview::none) return graded;
    std::optional<SkinPreviewImage> painted = run.work.skinPreview(graded);
    // With no preview picture the ordinary grade is returned, and check mode prints no summary.
    if (!painted) return graded;
    if (preview == SkinPreview::check) {
        std::cout << plab::skin::skinCheckText(painted->summary, faceTexts(Language::english)) << '\n';
        std::cout.flush();
    }
    // The explicit move is needed: a member of a local is otherwise copied on return.
    return std::move(painted->image);
}

}  // namespace lumetra::cli
