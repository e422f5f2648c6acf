// Tolerant reading of style files: a recognisable style file always loads; every value
// that is missing, of the wrong type or out of range keeps its default or is clamped,
// with one warning naming its dotted path.

#include <cmath>
#include <string>

#include "engine/style/json.h"
#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace plab::style {

namespace {

// Both bounds are inclusive, and min must not exceed max because std::clamp requires it.
struct Range {
    int32_t min;
    int32_t max;
};
constexpr Range kSigned{-100, 100};
constexpr Range kUnsigned{0, 100};

// With hue, a value is folded into 0..359 and the Range passed beside it is ignored.
enum class Wrap { no, hue };

// Typed look-ups that share one rule: on a missing key or an unusable value the out parameter is
// left alone, so the default already in it stands. A missing key is silent, while a wrong type
// adds a warning. The warnings list is held by reference and must outlive the reader.
class ValueReader {
public:
    explicit ValueReader(std::vector<std::string>& warnings) : warnings_(warnings) {}

    // The object under key, or null when the key is missing or holds something else.
    const Json* object(const Json& parent, std::string_view key, const std::string& path) {
        const Json* value = find(parent, key);
        if (value == nullptr) return nullptr;
        // Takes the full path, unlike the methods below, which take a prefix and join the key
        // themselves. A JSON null also lands here, since the key exists but holds no object.
        if (!value->is_object()) {
            warn(path, ": expected an object, ignored");
            return nullptr;
        }
        return value;
    }

    void boolean(const Json& parent, std::string_view key, const std::string& prefix, bool& out) {
        const Json* value = find(parent, key);
        if (value == nullptr) return;
        if (!value->is_boolean()) {
            warn(joinPath(prefix, key), ": expected true or false, ignored");
            return;
        }
        out = value->get<bool>();
    }

    // True means out was written, so a caller can tell an empty text that was read from no text at
    // all.
    bool text(const Json& parent, std::string_view key, const std::string& prefix, std::string& out) {
        const Json* value = find(parent, key);
        if (value == nullptr) return false;
        if (!value->is_string()) {
            warn(joinPath(prefix, key), ": expected text, ignored");
            return false;
        }
        out = value->get<std::string>();
        return true;
    }

    void integer(const Json& parent, std::string_view key, const std::string& prefix, int32_t& out,
                 Range range, Wrap wrap = Wrap::no) {
        if (const Json* value = find(parent, key)) integerValue(*value, joinPath(prefix, key), out, range, wrap);
    }

    // Separate from integer so that a caller already holding the value, such as halation with its
    // plain number, gets the same checks and rounding.
    void integerValue(const Json& value, const std::string& path, int32_t& out, Range range, Wrap wrap) {
        if (!value.is_number()) {
            warn(path, ": expected a number, ignored");
            return;
        }
        const double v = value.get<double>();
        // Must come before the cast below: converting NaN, infinity or a huge double to an integer
        // is undefined. The limit also keeps the rounded number well within int64_t.
        if (!std::isfinite(v) || std::fabs(v) > 1e9) {
            warn(path, ": value is not a usable number, ignored");
            return;
        }
        // 2.5 becomes 3 and -2.5 becomes -3. Rounding comes before the range check, so 100.4 is
        // accepted as 100 without a warning.
        const auto rounded = static_cast<int64_t>(std::round(v));  // halves away from zero
        if (wrap == Wrap::hue) {
            // The remainder keeps the sign of its left side, hence the added 360: -30 gives -30,
            // then 330, and 725 gives 5, then 365, then 5. Wrapping adds no warning, as the angle
            // is the same.
            out = static_cast<int32_t>(((rounded % 360) + 360) % 360);
            return;
        }
        // For contrast, 150 is stored as 100 with the warning "params.contrast: 150 is outside
        // [-100, 100], set to 100".
        const int64_t clamped = std::clamp<int64_t>(rounded, range.min, range.max);
        if (clamped != rounded) {
            warn(path, ": " + std::to_string(rounded) + " is outside [" + std::to_string(range.min) + ", " +
                           std::to_string(range.max) + "], set to " + std::to_string(clamped));
        }
        out = static_cast<int32_t>(clamped);
    }

    void colour(const Json& parent, std::string_view key, const std::string& prefix, StyleColor& out) {
        const Json* value = find(parent, key);
        if (value == nullptr) return;
        const std::string path = joinPath(prefix, key);
        // The size is tested before the elements are indexed, and all three types before anything
        // is written, so a malformed colour leaves the whole default in place instead of a mix.
        if (!value->is_array() || value->size() != 3 || !(*value)[0].is_number() || !(*value)[1].is_number() ||
            !(*value)[2].is_number()) {
            warn(path, ": expected [r, g, b], ignored");
            return;
        }
        float* channels[3] = {&out.r, &out.g, &out.b};
        for (std::size_t i = 0; i < 3; ++i) {
            const double v = (*value)[i].get<double>();
            // Each component is clamped and reported by itself: [2, -1, 0.5] is stored as 1, 0,
            // 0.5 and adds the same warning twice.
            const double clamped = std::clamp(v, 0.0, 1.0);
            if (clamped != v) warn(path, ": out of range, clamped");
            *channels[i] = static_cast<float>(clamped);
        }
    }

    // The suffix brings its own colon and space, so the path is joined to it as it stands.
    void warn(const std::string& path, std::string_view suffix) { warnings_.push_back(path + std::string(suffix)); }

private:
    // The pointer refers into parent and is valid only while that document lives unchanged. Null
    // means the key is absent; a key holding JSON null gives a non-null pointer.
    static const Json* find(const Json& parent, std::string_view key) {
        const auto it = parent.find(key);
        return it == parent.end() ? nullptr : &*it;
    }

    std::vector<std::string>& warnings_;
};

// Copies a "params" object into a Style, one method per nested group. Each group hands its own
// dotted path down to its members, so a warning deep inside still names the full path. Keys not
// asked for here are passed over silently; they survive saving through the document's sourceText.
class StyleReader {
public:
    explicit StyleReader(std::vector<std::string>& warnings) : read_(warnings) {}

    // Expects a Style still holding its defaults, because values that cannot be read are not reset
    // here. Warnings come in the order of these calls, not in the order of the keys in the file.
    void params(const Json& params, Style& style) {
        const std::string p = "params";
        read_.integer(params, "contrast", p, style.contrast, kSigned);
        read_.integer(params, "highlights", p, style.highlights, kSigned);
        read_.integer(params, "shadows", p, style.shadows, kSigned);
        read_.integer(params, "blacks", p, style.blacks, kSigned);
        read_.integer(params, "saturation", p, style.saturation, kSigned);
        read_.integer(params, "density", p, style.density, kSigned);
        toning(params, p, style.toning);
        hsl(params, p, style);
        vignette(params, p, style.vignette);
        bloom(params, p, style.bloom);
        halation(params, p, style.halation);
        grain(params, p, style.grain);
        zones(params, p, style.zones);
        read_.boolean(params, "skinProtection", p, style.skinProtection);
        read_.integer(params, "skinProtectionTransition", p, style.skinProtectionTransition, kUnsigned);
        read_.integer(params, "highlightRecovery", p, style.highlightRecovery, kUnsigned);
        read_.integer(params, "sharpness", p, style.sharpness, kSigned);
        read_.integer(params, "textureDetail", p, style.textureDetail, kSigned);
        skinTone(params, p, style.skinTone);
        makeup(params, p, style.makeup);
        cinema(params, p, style.cinema);
        texture(params, p, style.texture);
        lut(params, p, style.lut);
    }

private:
    // Runs fill on the object under key when it is one; returns whether it was.
    template <typename Fill>
    bool group(const Json& parent, std::string_view key, const std::string& prefix, Fill fill) {
        // Built before the look-up because both the warning and the members need it: "params" and
        // "toning" give "params.toning", to which integer then adds ".balance".
        const std::string path = joinPath(prefix, key);
        const Json* object = read_.object(parent, key, path);
        if (object == nullptr) return false;
        fill(*object, path);
        return true;
    }

    void toning(const Json& parent, const std::string& prefix, StyleToning& t) {
        group(parent, "toning", prefix, [&](const Json& o, const std::string& p) {
            // The range is only there to fill the parameter: a hue of 200 stays 200 and is not cut
            // to 100.
            read_.integer(o, "shadowsHue", p, t.shadowsHue, kUnsigned, Wrap::hue);
            read_.integer(o, "shadowsAmount", p, t.shadowsAmount, kUnsigned);
            read_.integer(o, "highlightsHue", p, t.highlightsHue, kUnsigned, Wrap::hue);
            read_.integer(o, "highlightsAmount", p, t.highlightsAmount, kUnsigned);
            read_.integer(o, "balance", p, t.balance, kSigned);
        });
    }

    void hsl(const Json& parent, const std::string& prefix, Style& style) {
        group(parent, "hsl", prefix, [&](const Json& o, const std::string& p) {
            for (int c = 0; c < kHslChannelCount; ++c) {
                // The same index picks the adjustment and its name, so kChannelNames must stay in
                // the order of HslChannel. A channel absent from the file keeps its zeros.
                HslAdjustment& adjustment = style.hsl[static_cast<std::size_t>(c)];
                group(o, kChannelNames[static_cast<std::size_t>(c)], p, [&](const Json& ch, const std::string& cp) {
                    read_.integer(ch, "h", cp, adjustment.h, kSigned);
                    read_.integer(ch, "s", cp, adjustment.s, kSigned);
                    read_.integer(ch, "l", cp, adjustment.l, kSigned);
                });
            }
        });
    }

    void vignette(const Json& parent, const std::string& prefix, StyleVignette& v) {
        group(parent, "vignette", prefix, [&](const Json& o, const std::string& p) {
            // Signed, unlike the other three, because a negative amount darkens the edges.
            read_.integer(o, "amount", p, v.amount, kSigned);
            read_.integer(o, "size", p, v.size, kUnsigned);
            read_.integer(o, "round", p, v.round, kUnsigned);
            read_.integer(o, "oval", p, v.oval, kUnsigned);
        });
    }

    void bloom(const Json& parent, const std::string& prefix, StyleBloom& b) {
        group(parent, "bloom", prefix, [&](const Json& o, const std::string& p) {
            read_.integer(o, "amount", p, b.amount, kUnsigned);
            read_.integer(o, "size", p, b.size, kUnsigned);
        });
    }

    // Older files give the halation as a plain number: its amount.
    void halation(const Json& parent, const std::string& prefix, StyleHalation& h) {
        // Looked up directly because group would reject a number with a warning. A plain 60 sets
        // the amount to 60 and leaves size and mode at their defaults; 140 is clamped to 100 under
        // the path "params.halation".
        const auto it = parent.find("halation");
        if (it != parent.end() && it->is_number()) {
            read_.integerValue(*it, joinPath(prefix, "halation"), h.amount, kUnsigned, Wrap::no);
            return;
        }
        group(parent, "halation", prefix, [&](const Json& o, const std::string& p) {
            read_.integer(o, "amount", p, h.amount, kUnsigned);
            read_.integer(o, "size", p, h.size, kUnsigned);
            // A mode of 2 is clamped to 1 with a warning, just like a slider, and not rejected.
            read_.integer(o, "mode", p, h.mode, Range{0, 1});
        });
    }

    void grain(const Json& parent, const std::string& prefix, StyleGrain& g) {
        group(parent, "grain", prefix, [&](const Json& o, const std::string& p) {
            read_.integer(o, "amount", p, g.amount, kUnsigned);
            read_.integer(o, "size", p, g.size, kUnsigned);
            read_.boolean(o, "forStream", p, g.forStream);
        });
    }

    void zones(const Json& parent, const std::string& prefix, Zones& z) {
        group(parent, "zones", prefix, [&](const Json& o, const std::string& p) {
            // Both zones have the same members and ranges, so one method reads them; only the key
            // and the target differ.
            zone(o, "skin", p, z.skin);
            zone(o, "rest", p, z.rest);
        });
    }

    void zone(const Json& parent, std::string_view key, const std::string& prefix, ZoneAdjustment& z) {
        group(parent, key, prefix, [&](const Json& o, const std::string& p) {
            read_.integer(o, "exposure", p, z.exposure, kSigned);
            read_.integer(o, "temperature", p, z.temperature, kSigned);
            read_.integer(o, "tint", p, z.tint, kSigned);
            read_.integer(o, "saturation", p, z.saturation, kSigned);
        });
    }

    void skinTone(const Json& parent, const std::string& prefix, StyleSkinTone& s) {
        group(parent, "skinTone", prefix, [&](const Json& o, const std::string& p) {
            // Undertone runs both ways from zero; the other three are strengths from 0 to 100.
            read_.integer(o, "undertone", p, s.undertone, kSigned);
            read_.integer(o, "evenness", p, s.evenness, kUnsigned);
            read_.integer(o, "shield", p, s.shield, kUnsigned);
            read_.integer(o, "clean", p, s.clean, kUnsigned);
        });
    }

    // Filled in a local first, so that out is set only when the file has a makeup object. The
    // distinction matters on saving, where the writer emits the group only if the optional holds a
    // value.
    void makeup(const Json& parent, const std::string& prefix, std::optional<StyleMakeup>& out) {
        StyleMakeup m;
        const bool present = group(parent, "makeup", prefix, [&](const Json& o, const std::string& p) {
            read_.boolean(o, "enabled", p, m.enabled);
            // A missing or malformed lips or blush keeps its own defaults and does not stop the
            // rest of the makeup from being read.
            group(o, "lips", p, [&](const Json& lips, const std::string& lp) {
                read_.integer(lips, "strength", lp, m.lips.strength, kUnsigned);
                read_.integer(lips, "feather", lp, m.lips.feather, kUnsigned);
                read_.colour(lips, "color", lp, m.lips.color);
            });
            group(o, "blush", p, [&](const Json& blush, const std::string& bp) {
                read_.integer(blush, "strength", bp, m.blush.strength, kUnsigned);
                read_.colour(blush, "color", bp, m.blush.color);
            });
            read_.integer(o, "brows", p, m.brows, kUnsigned);
            read_.integer(o, "liner", p, m.liner, kUnsigned);
            read_.integer(o, "lashes", p, m.lashes, kUnsigned);
            read_.integer(o, "wingLength", p, m.wingLength, kUnsigned);
            read_.integer(o, "wingLift", p, m.wingLift, kUnsigned);
            read_.integer(o, "wingWidth", p, m.wingWidth, kUnsigned);
            read_.integer(o, "contour", p, m.contour, kUnsigned);
        });
        // Even an empty object counts as present and yields a makeup with every default, still not
        // enabled.
        if (present) out = m;
    }

    void cinema(const Json& parent, const std::string& prefix, std::optional<StyleCinema>& out) {
        StyleCinema c;
        const bool present = group(parent, "cinema", prefix, [&](const Json& o, const std::string& p) {
            read_.boolean(o, "bokeh", p, c.bokeh);
            read_.integer(o, "aperture", p, c.aperture, kUnsigned);
            read_.integer(o, "denoise", p, c.denoise, kUnsigned);
        });
        // Same rule as makeup: an absent group stays absent, so saving does not add one.
        if (present) out = c;
    }

    // The position in the table becomes the enum value, so enumerators must count from 0 in table
    // order. "soft-light" is found at 2, which is TextureBlend::softLight. The match is exact,
    // including case.
    template <typename Enum, std::size_t N>
    static std::optional<Enum> lookup(const std::array<std::string_view, N>& names, const std::string& text) {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == text) return static_cast<Enum>(i);
        }
        return std::nullopt;
    }

    void texture(const Json& parent, const std::string& prefix, std::optional<StyleTexture>& out) {
        StyleTexture t;
        const bool present = group(parent, "texture", prefix, [&](const Json& o, const std::string& p) {
            // One buffer serves both names; it is looked at only after text returned true, so the
            // source name cannot be taken for the blend.
            std::string text;
            if (read_.text(o, "source", p, text)) {
                t.source = lookup<TextureSource>(kTextureSources, text).value_or(TextureSource::none);
            }
            if (read_.text(o, "blend", p, text)) {
                t.blend = lookup<TextureBlend>(kTextureBlends, text).value_or(TextureBlend::screen);
            }
            read_.integer(o, "amount", p, t.amount, kUnsigned);
            read_.integer(o, "scale", p, t.scale, kUnsigned);
            read_.boolean(o, "loop", p, t.loop);
            read_.text(o, "file", p, t.file);
            read_.text(o, "data", p, t.data);
        });
        // Moved because file and data are strings, and t is not used again.
        if (present) out = std::move(t);
    }

    void lut(const Json& parent, const std::string& prefix, std::optional<StyleLut>& out) {
        StyleLut l;
        const bool present = group(parent, "lut", prefix, [&](const Json& o, const std::string& p) {
            read_.text(o, "file", p, l.file);
            read_.integer(o, "amount", p, l.amount, kUnsigned);
            read_.text(o, "data", p, l.data);
        });
        // Keeps the promise that a LUT inside a Style has a file path: {"amount": 80}, or data
        // without a file, leaves the optional empty, and the writer then removes the "lut" key.
        if (present && !l.file.empty()) out = std::move(l);
    }

    ValueReader read_;
};

// A version above ours is told apart (its unknown fields are not used); a value that is no
// version at all (5.5, -3, "2") is read, and saved, as the current version.
void versionWarning(const Json& version, std::vector<std::string>& warnings) {
    // True only for whole numbers that are not negative, so -3, 5.5 and "2" go straight to the
    // last warning.
    if (version.is_number_unsigned()) {
        // Compared in 64 bits: cut to 32 bits, 4294967298 would pass for version 2.
        if (version.get<uint64_t>() > static_cast<uint64_t>(kStyleVersion)) {
            warnings.push_back("written by a newer version (" + std::to_string(version.get<uint64_t>()) +
                               "); unknown fields are kept but not used");
        }
        // Versions 1 and 2 return silently and 3 returns with the newer-version warning alone; 0
        // falls through to the warning below.
        if (version.get<uint64_t>() >= 1) return;
    }
    warnings.push_back("version: expected a whole number from 1, read as version " + std::to_string(kStyleVersion));
}

// The texts must match those the writer produces in sourceTypeText, or a saved type would not read
// back.
StyleSourceType sourceTypeFromText(const std::string& text, std::vector<std::string>& warnings) {
    if (text == "auto") return StyleSourceType::automatic;
    if (text == "reference") return StyleSourceType::reference;
    if (text != "manual") warnings.push_back("source.type: unknown value \"" + text + "\", using \"manual\"");
    return StyleSourceType::manual;
}

}  // namespace

// Only three things stop a load: unreadable JSON, a root that is no object, and a wrong "format".
// Each sets error and leaves document empty; everything later can only add warnings.
StyleLoadResult parseStyle(std::string_view text) {
    StyleLoadResult result;
    const JsonRead json = readJson(text);
    if (!json.json) {
        // Where the reader stopped, so the file can be mended there.
        const std::string_view what = json.tooLarge ? "too large for a style file" : "not valid JSON";
        result.error = json.error.empty() ? std::string(what) : std::string(what) + " (" + json.error + ")";
        return result;
    }
    // Refers into json, as do the iterators and pointers below, so json has to live until the
    // function returns.
    const Json& root = *json.json;
    if (!root.is_object()) {
        result.error = "a style file must be a JSON object";
        return result;
    }
    const auto format = root.find("format");
    // The order matters: the iterator may be used only if the key was found, and get throws when
    // the value is not a string.
    if (format == root.end() || !format->is_string() || format->get<std::string>() != kStyleFormat) {
        result.error = "not a style file: \"format\" must be \"prismlab.style\"";
        return result;
    }

    // An alias to the list in result, shared by both readers below, so all warnings end up in one
    // sequence.
    std::vector<std::string>& warnings = result.warnings;
    for (const std::string& key : json.repeatedKeys) {
        warnings.push_back(key + ": given more than once, the last one is used");
    }
    StyleDocument document;
    // A missing version gives no warning, and no version stops the load.
    if (const auto version = root.find("version"); version != root.end()) versionWarning(*version, warnings);
    if (const auto name = root.find("name"); name != root.end() && name->is_string()) {
        document.name = name->get<std::string>();
    }
    if (const auto created = root.find("createdAt"); created != root.end() && created->is_string()) {
        document.createdAt = created->get<std::string>();
    }

    ValueReader read(warnings);
    // Without a source object the type stays manual, the default of StyleDocument.
    if (const Json* source = read.object(root, "source", "source")) {
        std::string type;
        if (read.text(*source, "type", "source", type)) document.sourceType = sourceTypeFromText(type, warnings);
        // Read without ValueReader::text because the writer stores null when there is no
        // thumbnail, and text would warn about that on each load of a saved style.
        if (const auto thumb = source->find("referenceThumbnail"); thumb != source->end() && thumb->is_string()) {
            document.referenceThumbnail = thumb->get<std::string>();
        }
    }

    if (const Json* params = read.object(root, "params", "params")) {
        StyleReader(warnings).params(*params, document.style);
    } else {
        // The default Style is complete in itself, so the load still succeeds.
        warnings.emplace_back("params: missing, using default values");
    }

    // Copied in full, since the view may not outlive the caller's buffer. serializeStyle parses
    // this text again and overwrites the known keys, which is how unknown ones are kept.
    document.sourceText = std::string(text);
    // Comes last, because document is moved from here and a set optional tells the caller that the
    // load succeeded.
    result.document = std::move(document);
    return result;
}

}  // namespace plab::style
