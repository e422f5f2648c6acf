#include "engine/skin/skin_uniforms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/grade/build_uniforms.h"
#include "engine/skin/skin_model.h"

namespace plab::skin {
namespace {

using plsh::PipelineUniforms;

static_assert(std::is_standard_layout_v<PipelineUniforms>);
static_assert(std::is_trivially_copyable_v<PipelineUniforms>);

using Bytes = std::array<unsigned char, sizeof(PipelineUniforms)>;

Bytes bytesOf(const PipelineUniforms& u) {
    Bytes b;
    std::memcpy(b.data(), &u, sizeof u);
    return b;
}

struct MemberBytes {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// The model's own members, cleared when the model cannot be used.
const MemberBytes kModelMembers[] = {
    {"skinCenter", offsetof(PipelineUniforms, skinCenter), sizeof(PipelineUniforms::skinCenter)},
    {"skinInverseCovariance", offsetof(PipelineUniforms, skinInverseCovariance),
     sizeof(PipelineUniforms::skinInverseCovariance)},
    {"skinStrength", offsetof(PipelineUniforms, skinStrength), sizeof(PipelineUniforms::skinStrength)},
};
// The skin reference the skin-tone stage uses, written only from a usable model.
const MemberBytes kRenderedMembers[] = {
    {"skinHue", offsetof(PipelineUniforms, skinHue), sizeof(PipelineUniforms::skinHue)},
    {"skinChroma", offsetof(PipelineUniforms, skinChroma), sizeof(PipelineUniforms::skinChroma)},
};

bool inside(std::size_t byte, const auto& members) {
    for (const MemberBytes& m : members)
        if (byte >= m.offset && byte < m.offset + m.size) return true;
    return false;
}

bool changed(const Bytes& before, const Bytes& after, const MemberBytes& m) {
    return std::memcmp(before.data() + m.offset, after.data() + m.offset, m.size) != 0;
}

// Every byte holds the same recognisable pattern, so any stray write shows; the two
// members applySkinModel reads get sane values.
PipelineUniforms patternedUniforms() {
    PipelineUniforms u;
    std::memset(static_cast<void*>(&u), 0x3C, sizeof u);  // trivially copyable, so bytes are the value
    u.skinZoneMatrix = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    u.zoneSaturation = {1.0f, 1.0f};
    return u;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Which members a model writes -------------------------------------------------------

struct ApplyCase {
    const char* name;
    SkinModel model;
    bool usable;
};

// 2^-10 * 2^-12 equals (2^-11)^2 exactly, so that covariance is singular without rounding.
const ApplyCase kApplyCases[] = {
    {"generic model", genericSkinModel(), true},
    {"measured model", {{0.05f, 0.04f}, {0.0005f, -0.0001f, 0.0007f}, 1.0f}, true},
    {"strength zero", {{0.05f, 0.04f}, {0.0005f, 0.0f, 0.0005f}, 0.0f}, false},
    {"negative strength", {{0.05f, 0.04f}, {0.0005f, 0.0f, 0.0005f}, -1.0f}, false},
    {"singular covariance", {{0.05f, 0.04f}, {0x1p-10f, 0x1p-11f, 0x1p-12f}, 1.0f}, false},
    {"negative determinant", {{0.05f, 0.04f}, {0.0001f, 0.001f, 0.0001f}, 1.0f}, false},
    {"zero covariance", {{0.05f, 0.04f}, {0.0f, 0.0f, 0.0f}, 1.0f}, false},
    {"NaN covariance", {{0.05f, 0.04f}, {kNaN, 0.0f, 0.0005f}, 1.0f}, false},
    {"NaN centre", {{kNaN, 0.04f}, {0.0005f, 0.0f, 0.0005f}, 1.0f}, false},
    // Positive definite, but so small that its inverse exceeds the float range.
    {"inverse beyond float", {{0.05f, 0.04f}, {2e-39f, 0.0f, 2e-39f}, 1.0f}, false},
};

TEST(ApplySkinModel, WritesOnlyTheSkinMembers) {
    for (const ApplyCase& c : kApplyCases) {
        SCOPED_TRACE(c.name);
        const PipelineUniforms before = patternedUniforms();
        PipelineUniforms after = before;
        applySkinModel(after, c.model);
        const Bytes b = bytesOf(before);
        const Bytes a = bytesOf(after);

        for (std::size_t i = 0; i < b.size(); ++i) {
            if (inside(i, kModelMembers) || inside(i, kRenderedMembers)) continue;
            ASSERT_EQ(a[i], b[i]) << "byte " << i << " outside the skin members changed";
        }
        for (const MemberBytes& m : kRenderedMembers)
            EXPECT_EQ(changed(b, a, m), c.usable) << m.name;

        if (c.usable) {
            EXPECT_EQ(after.skinCenter.x, c.model.center.x);
            EXPECT_EQ(after.skinCenter.y, c.model.center.y);
            EXPECT_EQ(after.skinStrength, c.model.strength);
        } else {
            // Cleared rather than left as infinities: detection is simply off.
            EXPECT_EQ(after.skinCenter.x, 0.0f);
            EXPECT_EQ(after.skinCenter.y, 0.0f);
            for (const float v : after.skinInverseCovariance) EXPECT_EQ(v, 0.0f);
            EXPECT_EQ(after.skinStrength, 0.0f);
        }
    }
}

// The stored inverse times the model's covariance must give the identity; this also pins
// the xx, xy, yy order of the three floats.
TEST(ApplySkinModel, StoresTheInverseCovariance) {
    for (const ApplyCase& c : kApplyCases) {
        if (!c.usable) continue;
        SCOPED_TRACE(c.name);
        PipelineUniforms u = patternedUniforms();
        applySkinModel(u, c.model);
        const double ixx = u.skinInverseCovariance[0], ixy = u.skinInverseCovariance[1],
                     iyy = u.skinInverseCovariance[2];
        const SkinCovariance& v = c.model.covariance;
        EXPECT_NEAR(ixx * v.xx + ixy * v.xy, 1.0, 1e-6);
        EXPECT_NEAR(ixx * v.xy + ixy * v.yy, 0.0, 1e-6);
        EXPECT_NEAR(ixy * v.xy + iyy * v.yy, 1.0, 1e-6);
    }
}

// ---- Skin hue and chroma as the skin zone renders them -------------------------------

struct RenderCase {
    const char* name;
    style::ZoneAdjustment skinZone;
    float hue;     // degrees
    float chroma;
};

// The generic centre is a warm skin tone at about 55 degrees and chroma 0.065. Zone
// exposure scales linear light, which in Oklab scales a and b by the cube root of the
// gain and keeps the hue; zone saturation multiplies the chroma.
const RenderCase kRenderCases[] = {
    {"neutral skin zone", {}, 55.0f, 0.065f},
    {"skin zone one stop up", {100, 0, 0, 0}, 55.0f, 0.065f * 1.2599210f},
    {"skin zone saturation +100", {0, 0, 0, 100}, 55.0f, 0.065f * 1.5f},
    {"skin zone saturation -100", {0, 0, 0, -100}, 55.0f, 0.065f * 0.5f},
};

TEST(ApplySkinModel, SkinHueAndChromaFollowTheSkinZone) {
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(c.name);
        style::Style style;
        style.zones.skin = c.skinZone;
        PipelineUniforms u = pipeline::buildUniforms(style, style::SceneCorrection{});
        applySkinModel(u, genericSkinModel());
        EXPECT_NEAR(u.skinHue, c.hue, 0.05f);
        EXPECT_NEAR(u.skinChroma, c.chroma, 2e-4f);
    }
}

}  // namespace
}  // namespace plab::skin
