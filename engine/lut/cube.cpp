#include "engine/lut/cube.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace plab::lut {

namespace {

// Long enough for every finite float written with six decimals (-FLT_MAX takes exactly 47),
// short enough that a hostile token cannot make the number reader do unbounded work.
constexpr std::size_t kMaxNumberLength = 47;

constexpr std::string_view kOnly3d = "a 1D LUT: only 3D tables (LUT_3D_SIZE) are supported";
constexpr std::string_view kBadSize = "LUT_3D_SIZE must be a whole number from 2 to 65";
constexpr std::string_view kRepeatedSize = "LUT_3D_SIZE given more than once";
constexpr std::string_view kBadDomainMin = "DOMAIN_MIN needs three numbers";
constexpr std::string_view kBadDomainMax = "DOMAIN_MAX needs three numbers";
constexpr std::string_view kNotThreeNumbers = "expected three numbers";
constexpr std::string_view kValuesBeforeSize = "values before LUT_3D_SIZE";
constexpr std::string_view kTooManyValues = "more values than LUT_3D_SIZE³";
constexpr std::string_view kNoSize = "no LUT_3D_SIZE: not a 3D .cube";
constexpr std::string_view kEmptyDomain = "DOMAIN_MAX must be above DOMAIN_MIN";

// Keywords whose lines carry nothing this reader needs.
constexpr std::array<std::string_view, 3> kIgnoredKeywords = {
    "LUT_3D_INPUT_RANGE", "LUT_IN_VIDEO_RANGE", "LUT_OUT_VIDEO_RANGE"};

using Triple = std::array<float, 3>;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLine(std::string_view line) {
    const auto isPadding = [](char c) { return isBlank(c) || c == '\r'; };
    while (!line.empty() && isPadding(line.front())) line.remove_prefix(1);
    while (!line.empty() && isPadding(line.back())) line.remove_suffix(1);
    return line;
}

// Cuts the next space- or tab-separated token off the front of rest; empty once rest is used up.
std::string_view nextToken(std::string_view& rest) {
    std::size_t begin = 0;
    while (begin < rest.size() && isBlank(rest[begin])) ++begin;
    std::size_t end = begin;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    const std::string_view token = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return token;
}

bool hasNegativeExponent(std::string_view token) {
    const std::size_t e = token.find_first_of("eE");
    return e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
}

// A whole token read as a finite float. std::from_chars is locale-independent, unlike strtof,
// so a decimal-comma user locale cannot change what a file means.
std::optional<float> parseNumber(std::string_view token) {
    if (token.empty() || token.size() > kMaxNumberLength) return std::nullopt;
    // Other writers put a '+' before positive numbers; from_chars does not take one.
    if (token.front() == '+') {
        token.remove_prefix(1);
        if (token.empty() || token.front() == '+' || token.front() == '-') return std::nullopt;
    }
    const char* first = token.data();
    const char* last = first + token.size();
    float value = 0;
    const auto [end, status] = std::from_chars(first, last, value);
    if (status == std::errc::invalid_argument || end != last) return std::nullopt;
    if (status == std::errc::result_out_of_range) {
        // Either too large for a float (rejected) or so small that it rounds to zero (a
        // legitimate number from a double-precision writer): double precision tells them apart.
        double wide = 0;
        const auto [wideEnd, wideStatus] = std::from_chars(first, last, wide);
        if (wideEnd != last) return std::nullopt;
        // Beyond a double too: in so short a token only the exponent can carry a number that
        // far, so a negative one means a value too small for any float, which reads as zero.
        if (wideStatus == std::errc::result_out_of_range && hasNegativeExponent(token)) {
            return token.front() == '-' ? -0.0f : 0.0f;
        }
        if (wideStatus != std::errc() || std::fabs(wide) > 1.0) return std::nullopt;
        return static_cast<float>(wide);
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads exactly values.size() numbers and nothing else from rest.
template <std::size_t Count>
bool readNumbers(std::string_view rest, std::array<float, Count>& values) {
    for (float& value : values) {
        const std::optional<float> number = parseNumber(nextToken(rest));
        if (!number) return false;
        value = *number;
    }
    return nextToken(rest).empty();
}

// The numbers after a keyword; the keyword must stand alone ("LUT_3D_SIZE33" is not valid).
template <std::size_t Count>
bool readKeywordNumbers(std::string_view line, std::string_view keyword,
                        std::array<float, Count>& values) {
    return nextToken(line) == keyword && readNumbers(line, values);
}

std::optional<std::int32_t> readLatticeSize(std::string_view line) {
    std::array<float, 1> value{};
    if (!readKeywordNumbers(line, "LUT_3D_SIZE", value)) return std::nullopt;
    const float n = value[0];
    // Range first, so the conversion below is always defined.
    if (!(n >= static_cast<float>(kMinCubeSize) && n <= static_cast<float>(kMaxCubeSize))) {
        return std::nullopt;
    }
    if (n != std::floor(n)) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

std::string_view titleOf(std::string_view line) {
    std::string_view title = trimLine(line.substr(std::string_view("TITLE").size()));
    if (title.size() >= 2 && title.front() == '"' && title.back() == '"') {
        title = title.substr(1, title.size() - 2);
    }
    return title;
}

bool isDefaultDomain(const Triple& low, const Triple& high) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (low[axis] != 0.0f || high[axis] != 1.0f) return false;
    }
    return true;
}

// (value - low)/(high - low) in double precision, where neither the difference nor the quotient
// can overflow; a result beyond the float range is held at its edge so that every stored entry
// stays finite (and can be written and read back).
float remapToUnit(float value, float low, float high) {
    const double unit = (static_cast<double>(value) - low) / (static_cast<double>(high) - low);
    const double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(unit, -limit, limit));
}

CubeLoadResult failure(std::string message) { return {std::nullopt, std::move(message)}; }

CubeLoadResult lineFailure(std::size_t lineNumber, std::string_view message) {
    return failure("line " + std::to_string(lineNumber) + ": " + std::string(message));
}

}  // namespace

CubeLoadResult parseCube(std::string_view text) {
    CubeLut lut;
    std::size_t entryCount = 0;  // N^3 once LUT_3D_SIZE is known; N <= 65 keeps it small
    Triple domainMin = {0.0f, 0.0f, 0.0f};
    Triple domainMax = {1.0f, 1.0f, 1.0f};

    // Lines end at line feeds and are counted from 1; text after the last line feed is a line too.
    std::size_t lineNumber = 0;
    std::string_view rest = text;
    for (bool more = true; more;) {
        const std::size_t lineEnd = rest.find('\n');
        more = lineEnd != std::string_view::npos;
        const std::string_view line = trimLine(rest.substr(0, lineEnd));
        if (more) rest.remove_prefix(lineEnd + 1);
        ++lineNumber;

        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("TITLE")) {
            lut.title.assign(titleOf(line));
            continue;
        }
        if (line.starts_with("LUT_1D_SIZE")) return failure(std::string(kOnly3d));
        if (line.starts_with("LUT_3D_SIZE")) {
            // A second size would give the values before it a lattice they were not written for.
            if (lut.size != 0) return lineFailure(lineNumber, kRepeatedSize);
            const std::optional<std::int32_t> size = readLatticeSize(line);
            if (!size) return lineFailure(lineNumber, kBadSize);
            lut.size = *size;
            entryCount = static_cast<std::size_t>(*size) * static_cast<std::size_t>(*size) *
                         static_cast<std::size_t>(*size);
            continue;
        }
        if (line.starts_with("DOMAIN_MIN")) {
            if (!readKeywordNumbers(line, "DOMAIN_MIN", domainMin)) {
                return lineFailure(lineNumber, kBadDomainMin);
            }
            continue;
        }
        if (line.starts_with("DOMAIN_MAX")) {
            if (!readKeywordNumbers(line, "DOMAIN_MAX", domainMax)) {
                return lineFailure(lineNumber, kBadDomainMax);
            }
            continue;
        }
        if (std::any_of(kIgnoredKeywords.begin(), kIgnoredKeywords.end(),
                        [&](std::string_view keyword) { return line.starts_with(keyword); })) {
            continue;
        }

        Triple entry{};
        if (!readNumbers(line, entry)) return lineFailure(lineNumber, kNotThreeNumbers);
        if (lut.size == 0) return lineFailure(lineNumber, kValuesBeforeSize);
        if (lut.table.size() >= entryCount) return lineFailure(lineNumber, kTooManyValues);
        if (lut.table.empty()) lut.table.reserve(entryCount);
        lut.table.push_back({entry[0], entry[1], entry[2]});
    }

    if (lut.size == 0) return failure(std::string(kNoSize));
    if (lut.table.size() < entryCount) {
        return failure("LUT_3D_SIZE " + std::to_string(lut.size) + " needs " +
                       std::to_string(entryCount) + " values, the file has " +
                       std::to_string(lut.table.size()));
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!(domainMax[axis] > domainMin[axis])) return failure(std::string(kEmptyDomain));
    }
    if (!isDefaultDomain(domainMin, domainMax)) {
        for (plsh::float3& v : lut.table) {
            v.x = remapToUnit(v.x, domainMin[0], domainMax[0]);
            v.y = remapToUnit(v.y, domainMin[1], domainMax[1]);
            v.z = remapToUnit(v.z, domainMin[2], domainMax[2]);
        }
    }
    return {std::move(lut), {}};
}

namespace {

// "%.6f" of one value. std::to_chars gives printf's digits but, unlike snprintf, never a
// decimal comma, which a desktop application running under a Russian locale would otherwise
// write into every exported file.
char* appendFixed6(char* out, char* end, float value) {
    return std::to_chars(out, end, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
}

}  // namespace

std::string writeCube(const CubeLut& lut) {
    // A typical entry line is "0.123456 0.123456 0.123456\n".
    constexpr std::size_t kTypicalEntryLine = 27;
    std::string out;
    out.reserve(lut.title.size() + 128 + lut.table.size() * kTypicalEntryLine);

    if (!lut.title.empty()) {
        out += "TITLE \"";
        for (char c : lut.title) {
            // A double quote would end the title early; a line feed would start a new line.
            out += c == '"' ? '\'' : c == '\n' ? ' ' : c;
        }
        out += "\"\n";
    }
    out += "# Lumetra\n";
    out += "LUT_3D_SIZE " + std::to_string(lut.size) + "\n";
    out += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";

    // Room for three of the longest finite values (47 characters each), separators and the
    // line feed.
    std::array<char, 3 * 48 + 1> line{};
    char* const end = line.data() + line.size();
    for (const plsh::float3& v : lut.table) {
        char* p = appendFixed6(line.data(), end, v.x);
        *p++ = ' ';
        p = appendFixed6(p, end, v.y);
        *p++ = ' ';
        p = appendFixed6(p, end, v.z);
        *p++ = '\n';
        out.append(line.data(), p);
    }
    return out;
}

namespace {

struct LatticeStep {
    int index;       // lower lattice coordinate, 0..N-2
    float fraction;  // 0..1 towards index + 1
};

LatticeStep latticeStep(float component, int n) {
    // Written so that NaN falls to 0 instead of reaching the integer conversion.
    const float clamped = component > 0.0f ? std::min(component, 1.0f) : 0.0f;
    const float scaled = clamped * static_cast<float>(n - 1);
    // scaled is never negative, so truncation is the floor, without the library call that
    // floor costs on processors before SSE4.1.
    const int index = std::min(n - 2, static_cast<int>(scaled));
    return {index, scaled - static_cast<float>(index)};
}

// Interpolation runs in double precision: entries may lie anywhere in the float range, and in
// float a difference of two large entries of opposite sign would overflow to inf and end as NaN.
struct Colour {
    double r, g, b;
};

Colour toColour(const plsh::float3& v) { return {v.x, v.y, v.z}; }

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

plsh::float3 lerp(const plsh::float3& a, const plsh::float3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

bool isCompleteLattice(const CubeLut& lut) {
    const int n = lut.size;
    if (n < kMinCubeSize || n > kMaxCubeSize) return false;
    const std::size_t un = static_cast<std::size_t>(n);
    return lut.table.size() >= un * un * un;
}

plsh::float3 sampleFast(const CubeLut& lut, plsh::float3 rgb) {
    if (!isCompleteLattice(lut)) return rgb;
    const int n = lut.size;
    const LatticeStep r = latticeStep(rgb.x, n);
    const LatticeStep g = latticeStep(rgb.y, n);
    const LatticeStep b = latticeStep(rgb.z, n);
    // The eight corners are the entry at the cell's lower corner and its neighbours one
    // step along red (+1), green (+n) and blue (+n*n).
    const std::size_t greenStep = static_cast<std::size_t>(n);
    const std::size_t blueStep = greenStep * greenStep;
    const plsh::float3* c = lut.table.data() + static_cast<std::size_t>(r.index) +
                            greenStep * static_cast<std::size_t>(g.index) + blueStep * static_cast<std::size_t>(b.index);

    const plsh::float3 c00 = lerp(c[0], c[1], r.fraction);
    const plsh::float3 c10 = lerp(c[greenStep], c[greenStep + 1], r.fraction);
    const plsh::float3 c01 = lerp(c[blueStep], c[blueStep + 1], r.fraction);
    const plsh::float3 c11 = lerp(c[blueStep + greenStep], c[blueStep + greenStep + 1], r.fraction);
    return lerp(lerp(c00, c10, g.fraction), lerp(c01, c11, g.fraction), b.fraction);
}

plsh::float3 sample(const CubeLut& lut, plsh::float3 rgb) {
    if (!isCompleteLattice(lut)) return rgb;
    const int n = lut.size;

    const LatticeStep r = latticeStep(rgb.x, n);
    const LatticeStep g = latticeStep(rgb.y, n);
    const LatticeStep b = latticeStep(rgb.z, n);
    const auto entry = [&](int dr, int dg, int db) {
        const int index = (r.index + dr) + n * ((g.index + dg) + n * (b.index + db));
        return toColour(lut.table[static_cast<std::size_t>(index)]);
    };

    // Along red, then green, then blue.
    const Colour c00 = mix(entry(0, 0, 0), entry(1, 0, 0), r.fraction);
    const Colour c10 = mix(entry(0, 1, 0), entry(1, 1, 0), r.fraction);
    const Colour c01 = mix(entry(0, 0, 1), entry(1, 0, 1), r.fraction);
    const Colour c11 = mix(entry(0, 1, 1), entry(1, 1, 1), r.fraction);
    const Colour c0 = mix(c00, c10, g.fraction);
    const Colour c1 = mix(c01, c11, g.fraction);
    const Colour c = mix(c0, c1, b.fraction);
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

}  // namespace plab::lut
