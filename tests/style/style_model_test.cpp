#include <gtest/gtest.h>

#include "engine/style/style.h"

namespace plab::style {
namespace {

TEST(StyleModel, DefaultStyleHasDocumentedDefaults) {
    const Style s;
    EXPECT_EQ(s.vignette.size, 50);
    EXPECT_EQ(s.vignette.round, 100);
    EXPECT_EQ(s.bloom.size, 50);
    EXPECT_EQ(s.grain.size, 50);
    EXPECT_TRUE(s.skinProtection);
    EXPECT_EQ(s.skinProtectionTransition, 50);
    EXPECT_EQ(s.contrast, 0);
    EXPECT_EQ(s.vignette.amount, 0);
    EXPECT_EQ(s.halation.size, 0);
    for (const HslAdjustment& a : s.hsl) EXPECT_EQ(a.h | a.s | a.l, 0);
    EXPECT_TRUE(s.zones.isZero());
    EXPECT_FALSE(s.makeup || s.cinema || s.texture || s.lut);
}

TEST(StyleModel, ChannelNamesInEnumeratorOrder) {
    const char* expected[] = {"red", "orange", "yellow", "green", "cyan", "blue", "purple", "magenta"};
    for (int c = 0; c < kHslChannelCount; ++c) {
        EXPECT_EQ(hslChannelName(static_cast<HslChannel>(c)), expected[c]);
    }
    EXPECT_EQ(hslChannelName(HslChannel::purple), "purple");
}

TEST(StyleModel, ZonesIsZeroSeesEveryValue) {
    for (int field = 0; field < 8; ++field) {
        Zones z;
        ZoneAdjustment& zone = field < 4 ? z.skin : z.rest;
        int32_t* values[] = {&zone.exposure, &zone.temperature, &zone.tint, &zone.saturation};
        *values[field % 4] = -1;
        EXPECT_FALSE(z.isZero()) << "field " << field;
    }
}

TEST(StyleModel, CopyKeepsOptionalTextsAndMoveLeavesValidDocument) {
    StyleDocument doc;
    doc.name = "Look";
    doc.style.lut = StyleLut{"a.cube", 70, "LUT_3D_SIZE 2"};
    doc.style.texture = StyleTexture{};
    doc.style.texture->data = "texture bytes";
    const StyleDocument copy = doc;
    ASSERT_TRUE(copy.style.lut && copy.style.texture);
    EXPECT_EQ(copy.style.lut->data, "LUT_3D_SIZE 2");
    EXPECT_EQ(copy.style.texture->data, "texture bytes");

    StyleDocument moved = std::move(doc);
    EXPECT_EQ(moved.name, "Look");
    doc.name += "x";  // the moved-from document stays usable
    EXPECT_FALSE(doc.name.empty());
}

}  // namespace
}  // namespace plab::style
