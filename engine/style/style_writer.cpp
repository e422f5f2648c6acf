// Writing style files. The writer starts from the text the document was read from, so
// keys it does not know keep their place and value; known keys are overwritten in place
// and new ones are appended in a fixed order.

#include "engine/style/json.h"
#include "engine/style/style_format.h"

namespace plab::style {

namespace {

// More than the writer adds to any one object ("params" takes 23 keys).
constexpr std::size_t kKeysTheWriterAdds = 32;

// Room for the keys the writer adds. An object's keys are const, so growing it would copy
// every member with all it holds (a large unknown value kept from the file, each time);
// here only the keys are copied and the values moved.
Json& withRoom(Json& object) {
    using Members = Json::object_t::Container;
    auto& members = static_cast<Members&>(object.get_ref<Json::object_t&>());
    Members roomier;
    roomier.reserve(members.size() + kKeysTheWriterAdds);
    for (auto& [key, value] : members) roomier.emplace_back(key, std::move(value));
    members.swap(roomier);
    return object;
}

// The object under key, created or replaced by an empty object when it is anything else.
Json& objectAt(Json& parent, std::string_view key) {
    Json& value = parent[std::string(key)];
    if (!value.is_object()) value = Json::object();
    return withRoom(value);
}

// Colours are stored as floats; widening them to double keeps the exact stored value,
// which the JSON writer prints in the shortest form that reads back identically.
Json colourJson(const StyleColor& c) {
    return Json::array({static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)});
}

void setTextOrRemove(Json& object, const char* key, const std::string& text) {
    if (text.empty()) {
        object.erase(key);
    } else {
        object[key] = text;
    }
}

const char* sourceTypeText(StyleSourceType type) {
    switch (type) {
        case StyleSourceType::automatic: return "auto";
        case StyleSourceType::reference: return "reference";
        case StyleSourceType::manual: break;
    }
    return "manual";
}

void writeParams(Json& p, const Style& s) {
    p["contrast"] = s.contrast;
    p["highlights"] = s.highlights;
    p["shadows"] = s.shadows;
    p["blacks"] = s.blacks;
    p["saturation"] = s.saturation;
    p["density"] = s.density;

    Json& toning = objectAt(p, "toning");
    toning["shadowsHue"] = s.toning.shadowsHue;
    toning["shadowsAmount"] = s.toning.shadowsAmount;
    toning["highlightsHue"] = s.toning.highlightsHue;
    toning["highlightsAmount"] = s.toning.highlightsAmount;
    toning["balance"] = s.toning.balance;

    Json& hsl = objectAt(p, "hsl");
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        Json& channel = objectAt(hsl, kChannelNames[c]);
        channel["h"] = s.hsl[c].h;
        channel["s"] = s.hsl[c].s;
        channel["l"] = s.hsl[c].l;
    }

    Json& vignette = objectAt(p, "vignette");
    vignette["amount"] = s.vignette.amount;
    vignette["size"] = s.vignette.size;
    vignette["round"] = s.vignette.round;
    vignette["oval"] = s.vignette.oval;

    Json& bloom = objectAt(p, "bloom");
    bloom["amount"] = s.bloom.amount;
    bloom["size"] = s.bloom.size;

    Json& halation = objectAt(p, "halation");  // always the object form, also over an old number
    halation["amount"] = s.halation.amount;
    halation["size"] = s.halation.size;
    halation["mode"] = s.halation.mode;

    Json& grain = objectAt(p, "grain");
    grain["amount"] = s.grain.amount;
    grain["size"] = s.grain.size;
    grain["forStream"] = s.grain.forStream;

    Json& zones = objectAt(p, "zones");
    const std::pair<const char*, const ZoneAdjustment*> zoneList[] = {{"skin", &s.zones.skin},
                                                                      {"rest", &s.zones.rest}};
    for (const auto& [key, zone] : zoneList) {
        Json& z = objectAt(zones, key);
        z["exposure"] = zone->exposure;
        z["temperature"] = zone->temperature;
        z["tint"] = zone->tint;
        z["saturation"] = zone->saturation;
    }

    p["skinProtection"] = s.skinProtection;
    p["skinProtectionTransition"] = s.skinProtectionTransition;
    p["highlightRecovery"] = s.highlightRecovery;
    p["sharpness"] = s.sharpness;
    p["textureDetail"] = s.textureDetail;

    Json& skinTone = objectAt(p, "skinTone");
    skinTone["undertone"] = s.skinTone.undertone;
    skinTone["evenness"] = s.skinTone.evenness;
    skinTone["shield"] = s.skinTone.shield;
    skinTone["clean"] = s.skinTone.clean;

    if (s.makeup) {
        const StyleMakeup& m = *s.makeup;
        Json& makeup = objectAt(p, "makeup");
        makeup["enabled"] = m.enabled;
        Json& lips = objectAt(makeup, "lips");
        lips["strength"] = m.lips.strength;
        lips["feather"] = m.lips.feather;
        lips["color"] = colourJson(m.lips.color);
        Json& blush = objectAt(makeup, "blush");
        blush["strength"] = m.blush.strength;
        blush["color"] = colourJson(m.blush.color);
        makeup["brows"] = m.brows;
        makeup["liner"] = m.liner;
        makeup["lashes"] = m.lashes;
        makeup["wingLength"] = m.wingLength;
        makeup["wingLift"] = m.wingLift;
        makeup["wingWidth"] = m.wingWidth;
        makeup["contour"] = m.contour;
    }

    if (s.cinema) {
        Json& cinema = objectAt(p, "cinema");
        cinema["bokeh"] = s.cinema->bokeh;
        cinema["aperture"] = s.cinema->aperture;
        cinema["denoise"] = s.cinema->denoise;
    }

    if (s.texture) {
        const StyleTexture& t = *s.texture;
        Json& texture = objectAt(p, "texture");
        const auto source = static_cast<std::size_t>(t.source);
        texture["source"] = source < kTextureSources.size() ? kTextureSources[source] : kTextureSources[0];
        texture["blend"] = kTextureBlends[static_cast<std::size_t>(std::clamp(static_cast<int32_t>(t.blend), 0, 4))];
        texture["amount"] = t.amount;
        texture["scale"] = t.scale;
        texture["loop"] = t.loop;
        texture["file"] = t.file;
        setTextOrRemove(texture, "data", t.data);
    }

    if (s.lut) {
        Json& lut = objectAt(p, "lut");
        lut["file"] = s.lut->file;
        lut["amount"] = s.lut->amount;
        setTextOrRemove(lut, "data", s.lut->data);
    } else {
        p.erase("lut");
    }
}

}  // namespace

std::string serializeStyle(const StyleDocument& document) {
    Json root = Json::object();
    if (!document.sourceText.empty()) {
        if (std::optional<Json> base = parseJson(document.sourceText); base && base->is_object()) {
            root = std::move(*base);
        }
    }
    withRoom(root)["format"] = kStyleFormat;
    const Json& version = root["version"];
    if (!(version.is_number_integer() && version > 1)) root["version"] = kStyleVersion;
    root["name"] = document.name;
    root["createdAt"] = document.createdAt;

    Json& source = objectAt(root, "source");
    source["type"] = sourceTypeText(document.sourceType);
    source["referenceThumbnail"] = document.referenceThumbnail ? Json(*document.referenceThumbnail) : Json(nullptr);

    writeParams(objectAt(root, "params"), document.style);
    return dumpJson(root);
}

}  // namespace plab::style
