#include "app/capture_api/preview_grade.h"

#include <utility>

#include "engine/grade/build_uniforms.h"

namespace lumetra {

PreviewGrade makePreviewGrade(const plab::style::Style& style, const plab::style::SceneCorrection& scene,
                              const plab::style::StyleMakeup& makeup, std::shared_ptr<const plab::lut::CubeLut> lut) {
    PreviewGrade grade;
    if (style.lut && !lut) {
        // The style names a LUT whose file was not found: grade as if it had none.
        plab::style::Style withoutLut = style;
        withoutLut.lut.reset();
        grade.uniforms = plab::pipeline::buildUniforms(withoutLut, scene);
    } else {
        grade.uniforms = plab::pipeline::buildUniforms(style, scene);
    }
    grade.lut = std::move(lut);
    grade.makeup = makeup;
    return grade;
}

PreviewGrade defaultPreviewGrade() {
    return makePreviewGrade(plab::style::Style{}, plab::style::SceneCorrection{}, plab::style::StyleMakeup{}, nullptr);
}

bool gradeNeedsFaceWork(const plsh::PipelineUniforms& u) {
    return u.skinProtection > 0.0f || u.zonesActive > 0.0f || u.undertone != 0.0f || u.evenness > 0.0f;
}

bool makeupActive(const plab::style::StyleMakeup& m) {
    return m.enabled && (m.lips.strength != 0 || m.blush.strength != 0 || m.brows != 0 || m.liner != 0 ||
                         m.lashes != 0 || m.contour != 0);
}

}  // namespace lumetra
