#pragma once
// The parameter record of a grade. Every slider is a whole number on its own scale;
// conversion to rendering quantities happens only when uniforms are built.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plab::style {

using std::int32_t;

enum class HslChannel : int32_t { red, orange, yellow, green, cyan, blue, purple, magenta };
inline constexpr int kHslChannelCount = 8;

// Oklab hue centre of each HSL channel, in degrees, in channel order.
inline constexpr std::array<float, kHslChannelCount> kHslCenters = {29, 53, 110, 142, 195, 264, 294, 328};
inline constexpr std::array<std::string_view, kHslChannelCount> kChannelNames = {
    "red", "orange", "yellow", "green", "cyan", "blue", "purple", "magenta"};

std::string_view hslChannelName(HslChannel channel);

struct StyleToning {
    int32_t shadowsHue = 0;  // degrees, wraps into 0..359
    int32_t shadowsAmount = 0;
    int32_t highlightsHue = 0;  // degrees, wraps into 0..359
    int32_t highlightsAmount = 0;
    int32_t balance = 0;
};

struct HslAdjustment {
    int32_t h = 0;
    int32_t s = 0;
    int32_t l = 0;
};

struct StyleVignette {
    int32_t amount = 0;  // negative darkens the edges
    int32_t size = 50;
    int32_t round = 100;
    int32_t oval = 0;
};

struct StyleBloom {
    int32_t amount = 0;
    int32_t size = 50;
};

struct StyleHalation {
    int32_t amount = 0;
    int32_t size = 0;
    int32_t mode = 0;
};

struct StyleGrain {
    int32_t amount = 0;
    int32_t size = 50;
    bool forStream = false;  // coarser grain that changes every third frame
};

struct ZoneAdjustment {
    int32_t exposure = 0;
    int32_t temperature = 0;
    int32_t tint = 0;
    int32_t saturation = 0;
};

struct Zones {
    ZoneAdjustment skin;
    ZoneAdjustment rest;
    bool isZero() const;
};

struct StyleSkinTone {
    int32_t undertone = 0;
    int32_t evenness = 0;
    int32_t shield = 0;
    int32_t clean = 0;
};

// sRGB-encoded components in 0..1, as picked in a colour dialog.
struct StyleColor {
    float r = 0;
    float g = 0;
    float b = 0;
};

struct StyleLips {
    int32_t strength = 40;
    int32_t feather = 50;
    StyleColor color{0.75f, 0.2f, 0.3f};
};

struct StyleBlush {
    int32_t strength = 0;
    StyleColor color{0.9f, 0.45f, 0.45f};
};

struct StyleMakeup {
    bool enabled = false;
    StyleLips lips;
    StyleBlush blush;
    int32_t brows = 0;
    int32_t liner = 0;
    int32_t lashes = 0;
    int32_t wingLength = 0;
    int32_t wingLift = 50;
    int32_t wingWidth = 50;
    int32_t contour = 0;
};

// Carried so that a style survives loading and saving; nothing renders it.
struct StyleCinema {
    bool bokeh = false;
    int32_t aperture = 60;
    int32_t denoise = 0;
};

enum class TextureSource : int32_t {
    none, grain, dust, scratches, leak, file, grain2k, ornateDustLight, ornateScratches, ornateHairDust
};
inline constexpr std::array<std::string_view, 10> kTextureSources = {
    "none", "grain", "dust", "scratches", "leak", "file",
    "grain2k", "ornate-dust-light", "ornate-scratches", "ornate-hair-dust"};

enum class TextureBlend : int32_t { screen, overlay, softLight, multiply, add };
inline constexpr std::array<std::string_view, 5> kTextureBlends = {
    "screen", "overlay", "soft-light", "multiply", "add"};

// Carried so that a style survives loading and saving; nothing renders it.
struct StyleTexture {
    TextureSource source = TextureSource::none;
    std::string file;
    TextureBlend blend = TextureBlend::screen;
    int32_t amount = 50;
    int32_t scale = 50;
    bool loop = true;
    std::string data;
};

struct StyleLut {
    std::string file;  // UTF-8 path text of the .cube file; never empty inside a Style
    int32_t amount = 100;
    std::string data;  // the LUT's own text when the style carries it
};

struct Style {
    int32_t contrast = 0;
    int32_t highlights = 0;
    int32_t shadows = 0;
    int32_t blacks = 0;
    int32_t saturation = 0;
    int32_t density = 0;
    StyleToning toning;
    std::array<HslAdjustment, kHslChannelCount> hsl{};
    StyleVignette vignette;
    StyleBloom bloom;
    StyleHalation halation;
    StyleGrain grain;
    Zones zones;
    bool skinProtection = true;
    int32_t skinProtectionTransition = 50;
    int32_t highlightRecovery = 0;
    int32_t sharpness = 0;
    int32_t textureDetail = 0;
    StyleSkinTone skinTone;
    std::optional<StyleMakeup> makeup;
    std::optional<StyleCinema> cinema;
    std::optional<StyleTexture> texture;
    std::optional<StyleLut> lut;

    HslAdjustment& hslOf(HslChannel c) { return hsl[static_cast<std::size_t>(c)]; }
    const HslAdjustment& hslOf(HslChannel c) const { return hsl[static_cast<std::size_t>(c)]; }
};

// The per-scene correction set by the user or the auto correction; never stored in a style.
struct SceneCorrection {
    int32_t exposure = 0;  // hundredths of two stops
    int32_t temperature = 0;
    int32_t tint = 0;
};

enum class StyleSourceType : int32_t { manual, automatic, reference };

struct StyleDocument {
    std::string name;
    std::string createdAt;  // kept as written, not interpreted
    StyleSourceType sourceType = StyleSourceType::manual;
    std::optional<std::string> referenceThumbnail;
    Style style;
    // The complete text the document was read from; the writer starts from it so keys
    // unknown to this version survive a load and save.
    std::string sourceText;
};

struct StyleLoadResult {
    std::optional<StyleDocument> document;
    std::string error;
    std::vector<std::string> warnings;
};

}  // namespace plab::style
