#include "engine/lut/cube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace plab::lut {
namespace {

using plsh::float3;

std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(LUMETRA_TEST_DATA) + "/cube/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The data lines of an identity lattice of size n in file order, e.g. "0 0 0\n1 0 0\n...".
std::string identityBody(int n, const std::string& separator = " ", const std::string& end = "\n") {
    std::string body;
    const auto coordinate = [n](int i) { return std::to_string(static_cast<double>(i) / (n - 1)); };
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                body += coordinate(r) + separator + coordinate(g) + separator + coordinate(b) + end;
            }
        }
    }
    return body;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

CubeLut parsed(const std::string& text) {
    CubeLoadResult result = parseCube(text);
    EXPECT_TRUE(result.lut.has_value()) << result.error;
    EXPECT_EQ(result.error, "");
    return result.lut.value_or(CubeLut{});
}

// A lattice built from a function of the integer coordinates.
template <typename Entry>
CubeLut makeLut(int n, Entry entry) {
    CubeLut lut;
    lut.size = n;
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) lut.table.push_back(entry(r, g, b));
        }
    }
    return lut;
}

const float3& entryAt(const CubeLut& lut, int r, int g, int b) {
    return lut.table.at(static_cast<std::size_t>(r + lut.size * (g + lut.size * b)));
}

void expectNear(float3 actual, float3 expected, float tolerance, const std::string& where = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << where;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << where;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << where;
}

void expectSame(float3 actual, float3 expected, const std::string& where = "") {
    EXPECT_EQ(actual.x, expected.x) << where;
    EXPECT_EQ(actual.y, expected.y) << where;
    EXPECT_EQ(actual.z, expected.z) << where;
}

// ---------------------------------------------------------------------------------------------
// Reading: errors

struct ErrorCase {
    const char* name;
    std::string text;
    std::string error;
};

TEST(CubeParse, ReportsTheFirstProblemWithItsLine) {
    const std::string size2 = "LUT_3D_SIZE 2\n";
    const std::string body2 = identityBody(2);
    const std::string badSize = "LUT_3D_SIZE must be a whole number from 2 to 65";
    const std::string only3d = "a 1D LUT: only 3D tables (LUT_3D_SIZE) are supported";
    const std::string threeNumbers = "expected three numbers";
    const std::string tooMany = "more values than LUT_3D_SIZE³";
    const std::string repeatedSize = "LUT_3D_SIZE given more than once";
    const std::string noSize = "no LUT_3D_SIZE: not a 3D .cube";
    const std::string emptyDomain = "DOMAIN_MAX must be above DOMAIN_MIN";
    const std::string token48 = "0." + std::string(46, '0');

    const std::vector<ErrorCase> cases = {
        {"fractional size", "LUT_3D_SIZE 33.5\n", "line 1: " + badSize},
        {"size 1", "LUT_3D_SIZE 1\n", "line 1: " + badSize},
        {"size 66", "LUT_3D_SIZE 66\n", "line 1: " + badSize},
        {"negative size", "LUT_3D_SIZE -33\n", "line 1: " + badSize},
        {"huge size", "LUT_3D_SIZE 1e30\n", "line 1: " + badSize},
        {"size beyond float", "LUT_3D_SIZE 99999999999999999999999999999999999999999\n", "line 1: " + badSize},
        {"infinite size", "LUT_3D_SIZE inf\n", "line 1: " + badSize},
        {"NaN size", "LUT_3D_SIZE nan\n", "line 1: " + badSize},
        {"two numbers after the size", "LUT_3D_SIZE 2 2\n", "line 1: " + badSize},
        {"size missing", "LUT_3D_SIZE\n", "line 1: " + badSize},
        {"size not a number", "LUT_3D_SIZE two\n", "line 1: " + badSize},
        {"size glued to the keyword", "LUT_3D_SIZE2\n", "line 1: " + badSize},
        {"blank and comment lines count", "# made by hand\n\nLUT_3D_SIZE 0\n", "line 3: " + badSize},
        {"1D table", "TITLE \"x\"\nLUT_1D_SIZE 10\n", only3d},
        {"DOMAIN_MIN with two numbers", size2 + "DOMAIN_MIN 0 0\n", "line 2: DOMAIN_MIN needs three numbers"},
        {"DOMAIN_MAX with four numbers", size2 + "DOMAIN_MAX 1 1 1 1\n", "line 2: DOMAIN_MAX needs three numbers"},
        {"DOMAIN_MAX with a word", size2 + "DOMAIN_MAX 1 one 1\n", "line 2: DOMAIN_MAX needs three numbers"},
        {"data line with two numbers",
         "TITLE \"t\"\n" + size2 + "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0.1 0.2\n", "line 7: " + threeNumbers},
        {"data line with four numbers", size2 + "0 0 0 0\n", "line 2: " + threeNumbers},
        {"comma separated", size2 + "0.1,0.2,0.3\n", "line 2: " + threeNumbers},
        {"trailing garbage", size2 + "0.1 0.2 0.3x\n", "line 2: " + threeNumbers},
        {"hexadecimal", size2 + "0x1 0 0\n", "line 2: " + threeNumbers},
        {"infinity", size2 + "0 inf 0\n", "line 2: " + threeNumbers},
        {"NaN", size2 + "nan 0 0\n", "line 2: " + threeNumbers},
        {"beyond the float range", size2 + "0 0 1e39\n", "line 2: " + threeNumbers},
        {"double sign", size2 + "+-1 0 0\n", "line 2: " + threeNumbers},
        {"48-character number", size2 + token48 + " 0 0\n", "line 2: " + threeNumbers},
        {"NUL inside a number", size2 + std::string("0 0\0 0\n", 7), "line 2: " + threeNumbers},
        {"only NUL bytes", std::string("\0\0\0", 3), "line 1: " + threeNumbers},
        {"misspelt keyword", "LUT_3D_SIZ 2\n", "line 1: " + threeNumbers},
        {"values before the size", "0 0 0\n" + size2 + body2, "line 1: values before LUT_3D_SIZE"},
        {"one value too many", size2 + body2 + "1 1 1\n", "line 10: " + tooMany},
        {"a second, smaller size", "LUT_3D_SIZE 3\n" + identityBody(2) + "0 0 0\n" + size2,
         "line 11: " + repeatedSize},
        {"a second, larger size", size2 + "0 0 0\n1 0 0\n0 1 0\n1 1 0\nLUT_3D_SIZE 3\n" + identityBody(3),
         "line 6: " + repeatedSize},
        {"the same size twice", size2 + size2 + body2, "line 2: " + repeatedSize},
        {"a second, invalid size", size2 + "LUT_3D_SIZE 99\n", "line 2: " + repeatedSize},
        {"beyond the double range", size2 + "0 0 1e400\n", "line 2: " + threeNumbers},
        {"empty text", "", noSize},
        {"only whitespace", " \t\r\n\n   \n\t", noSize},
        {"only comments and a title", "# a\nTITLE \"x\"\n", noSize},
        {"too few values", size2 + "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n",
         "LUT_3D_SIZE 2 needs 8 values, the file has 7"},
        {"size 65 without values", "LUT_3D_SIZE 65\n", "LUT_3D_SIZE 65 needs 274625 values, the file has 0"},
        {"empty domain axis", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\n" + size2 + body2, emptyDomain},
        {"reversed domain axis", "DOMAIN_MIN 0 0 1\nDOMAIN_MAX 1 1 0.5\n" + size2 + body2, emptyDomain},
        {"stops at the first error", size2 + "bad\nLUT_1D_SIZE 4\n", "line 2: " + threeNumbers},
        {"CR LF lines count like LF lines", "LUT_3D_SIZE 2\r\n0 0 0\r\n0 0\r\n", "line 3: " + threeNumbers},
    };
    for (const ErrorCase& c : cases) {
        const CubeLoadResult result = parseCube(c.text);
        EXPECT_FALSE(result.lut.has_value()) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading: accepted spellings

TEST(CubeParse, AcceptsEverySpellingOfTheSameTable) {
    const std::string body = identityBody(2);
    std::string noFinalLineFeed = "LUT_3D_SIZE 2\n" + body;
    noFinalLineFeed.pop_back();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"plain", "LUT_3D_SIZE 2\n" + body},
        {"size as 2.0", "LUT_3D_SIZE 2.0\n" + body},
        {"size with an exponent and a plus", "LUT_3D_SIZE +2e0\n" + body},
        {"CR LF", "LUT_3D_SIZE 2\r\n" + identityBody(2, " ", "\r\n")},
        {"tabs and padding", "\tLUT_3D_SIZE\t 2 \t\n" + identityBody(2, " \t ", " \t\r\n")},
        {"no final line feed", noFinalLineFeed},
        {"ignored keywords, comments, blank lines",
         "LUT_3D_INPUT_RANGE 0.0 1.0\nLUT_IN_VIDEO_RANGE\nLUT_OUT_VIDEO_RANGE\n# note\n\n"
         "LUT_3D_SIZE 2\n" +
             replaceAll(body, "1.000000 1.000000 0.000000\n", "1 1 0\n# half way\n\n")},
        {"explicit unit domain", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1.0 1.0 1.0\nLUT_3D_SIZE 2\n" + body},
        {"other number forms",
         "LUT_3D_SIZE 2\n1e-60 0 0\n+1 0 0\n0 1e0 0\n1. 10e-1 -0\n0 0 +1.\n.1e1 0 1\n"
         "0 1 1\n1 1 1." + std::string(45, '0') + "\n"},  // 47 characters: the longest number
        // Too small even for a double: still a number that rounds to zero.
        {"numbers below the double range",
         "LUT_3D_SIZE 2\n1e-400 -1E-999 +0.5e-400\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"},
    };
    for (const auto& [name, text] : cases) {
        const CubeLut lut = parsed(text);
        ASSERT_EQ(lut.size, 2) << name;
        ASSERT_EQ(lut.table.size(), 8u) << name;
        for (int b = 0; b < 2; ++b) {
            for (int g = 0; g < 2; ++g) {
                for (int r = 0; r < 2; ++r) {
                    expectSame(entryAt(lut, r, g, b),
                               {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)}, name);
                }
            }
        }
    }
}

TEST(CubeParse, SizeThirtyThreeWrittenAsFractionIsAccepted) {
    const CubeLut lut = parsed("LUT_3D_SIZE 33.0\n" + identityBody(33));
    EXPECT_EQ(lut.size, 33);
    EXPECT_EQ(lut.table.size(), 33u * 33u * 33u);
}

TEST(CubeParse, LargestLatticeReadsCompletelyAndNotOneValueMore) {
    const std::string text = "LUT_3D_SIZE 65\n" + identityBody(65);
    const CubeLut lut = parsed(text);
    EXPECT_EQ(lut.size, 65);
    ASSERT_EQ(lut.table.size(), 274625u);
    expectSame(lut.table.back(), {1.0f, 1.0f, 1.0f});

    const CubeLoadResult extra = parseCube(text + "0 0 0\n");
    EXPECT_EQ(extra.error, "line 274627: more values than LUT_3D_SIZE³");
}

TEST(CubeParse, TitleIsTheTrimmedRestOfItsLineWithoutEnclosingQuotes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TITLE \"Warm look\"", "Warm look"},
        {"  TITLE   plain words \t\r", "plain words"},
        {"TITLE \"  padded  \"", "  padded  "},
        {"TITLE \"a \"quoted\" word\"", "a \"quoted\" word"},
        {"TITLE \"", "\""},
        {"TITLE \"\"", ""},
        {"TITLE \"half", "\"half"},
    };
    for (const auto& [line, title] : cases) {
        EXPECT_EQ(parsed(line + "\nLUT_3D_SIZE 2\n" + identityBody(2)).title, title) << line;
    }
}

TEST(CubeParse, DomainIsRemappedToUnitPerChannel) {
    const CubeLut halved =
        parsed("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2.0 2.0 2.0\nLUT_3D_SIZE 2\n" + identityBody(2));
    expectSame(entryAt(halved, 1, 0, 1), {0.5f, 0.0f, 0.5f});
    expectSame(entryAt(halved, 1, 1, 1), {0.5f, 0.5f, 0.5f});
    const std::string written = writeCube(halved);
    EXPECT_NE(written.find("DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n0.000000 0.000000 0.000000\n"
                           "0.500000 0.000000 0.000000\n"),
              std::string::npos);
    EXPECT_TRUE(written.ends_with("\n0.500000 0.500000 0.500000\n"));

    // Each channel has its own range; values outside the range stay outside 0..1.
    std::string body = identityBody(2);
    body = replaceAll(body, "0.000000 0.000000 0.000000\n", "0 1 2\n");
    body = replaceAll(body, "1.000000 1.000000 1.000000\n", "-3 4 6\n");
    const CubeLut mixed = parsed("DOMAIN_MIN -1 0 -2\nDOMAIN_MAX 1 2 2\nLUT_3D_SIZE 2\n" + body);
    expectSame(entryAt(mixed, 0, 0, 0), {0.5f, 0.5f, 1.0f});
    expectSame(entryAt(mixed, 1, 1, 1), {-1.0f, 2.0f, 2.0f});
}

TEST(CubeParse, DomainRemapKeepsEveryEntryFinite) {
    // A tiny domain span would push entries past the float range.
    const CubeLut lut = parsed("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1e-39 1 1\nLUT_3D_SIZE 2\n" + identityBody(2));
    for (const float3& v : lut.table) EXPECT_TRUE(std::isfinite(v.x));
    EXPECT_EQ(entryAt(lut, 1, 0, 0).x, std::numeric_limits<float>::max());
    EXPECT_TRUE(parseCube(writeCube(lut)).lut.has_value());
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(CubeWrite, WritesHeaderAndSixDecimalLinesInTableOrder) {
    CubeLut lut = makeLut(2, [](int r, int g, int b) {
        return float3{static_cast<float>(r), static_cast<float>(g) * 0.1234567f, -static_cast<float>(b)};
    });
    lut.title = "Say \"cheese\"";
    EXPECT_EQ(writeCube(lut),
              "TITLE \"Say 'cheese'\"\n"
              "# Lumetra\n"
              "LUT_3D_SIZE 2\n"
              "DOMAIN_MIN 0.0 0.0 0.0\n"
              "DOMAIN_MAX 1.0 1.0 1.0\n"
              "0.000000 0.000000 -0.000000\n"
              "1.000000 0.000000 -0.000000\n"
              "0.000000 0.123457 -0.000000\n"
              "1.000000 0.123457 -0.000000\n"
              "0.000000 0.000000 -1.000000\n"
              "1.000000 0.000000 -1.000000\n"
              "0.000000 0.123457 -1.000000\n"
              "1.000000 0.123457 -1.000000\n");

    lut.title.clear();
    EXPECT_EQ(writeCube(lut).substr(0, 24), "# Lumetra\nLUT_3D_SIZE 2\n");
}

TEST(CubeWrite, LineFeedInTitleCannotStartANewLine) {
    CubeLut lut = makeLut(2, [](int, int, int) { return float3{}; });
    lut.title = "two\nLUT_3D_SIZE 3";
    const CubeLoadResult back = parseCube(writeCube(lut));
    ASSERT_TRUE(back.lut) << back.error;
    EXPECT_EQ(back.lut->size, 2);
    EXPECT_EQ(back.lut->title, "two LUT_3D_SIZE 3");
}

TEST(CubeWrite, ReadingBackGivesTheSameTable) {
    unsigned state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 0.5f;  // -0.5..1.5
    };
    CubeLut lut = makeLut(5, [&](int, int, int) { return float3{next(), next(), next()}; });
    lut.title = "Warm \"film\" look";

    const CubeLut back = parsed(writeCube(lut));
    EXPECT_EQ(back.size, 5);
    EXPECT_EQ(back.title, "Warm 'film' look");
    ASSERT_EQ(back.table.size(), lut.table.size());
    for (std::size_t i = 0; i < lut.table.size(); ++i) {
        // Six decimals are within 5e-7; reading the decimal back as a float adds up to half a
        // float step on top.
        expectNear(back.table[i], lut.table[i], 5e-7f + std::numeric_limits<float>::epsilon(),
                   "entry " + std::to_string(i));
    }
}

TEST(CubeWrite, ExtremeEntriesSurviveTheRoundTrip) {
    // The longest six-decimal text of a float is 47 characters, the reader's limit.
    const float big = std::numeric_limits<float>::max();
    const CubeLut lut = makeLut(2, [big](int r, int g, int) {
        return float3{r ? big : -big, g ? 1e-30f : -1e-30f, 0.5f};
    });
    const std::string text = writeCube(lut);
    EXPECT_NE(text.find("-340282346638528859811704183484516925440.000000 -0.000000 0.500000\n"),
              std::string::npos);
    const CubeLut back = parsed(text);
    ASSERT_EQ(back.table.size(), 8u);
    expectSame(back.table[1], {big, 0.0f, 0.5f});
    expectSame(back.table[0], {-big, -0.0f, 0.5f});
}

// ---------------------------------------------------------------------------------------------
// Sampling

TEST(CubeSample, IdentityCubeReturnsEveryColour) {
    const CubeLut identity = parsed("LUT_3D_SIZE 2\n" + identityBody(2));
    for (float r : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
        for (float g : {0.0f, 0.33f, 0.9f, 1.0f}) {
            for (float b : {0.0f, 0.25f, 0.6f, 1.0f}) {
                expectNear(sample(identity, {r, g, b}), {r, g, b}, 1e-6f);
            }
        }
    }
}

// A table that is not linear, so that interpolation weights and lattice order show.
CubeLut curvedLut() {
    return makeLut(3, [](int r, int g, int b) {
        return float3{static_cast<float>(r * r + 10 * g * b), static_cast<float>(r * g * b),
                      static_cast<float>(b * b * b - r)};
    });
}

// Every lattice point of a 3-point table samples to exactly its own entry.
template <typename Sampler>
void expectLatticePointsGiveTheirEntries(const CubeLut& lut, Sampler sampler) {
    for (int b = 0; b < 3; ++b) {
        for (int g = 0; g < 3; ++g) {
            for (int r = 0; r < 3; ++r) {
                const float3 point{static_cast<float>(r) * 0.5f, static_cast<float>(g) * 0.5f,
                                   static_cast<float>(b) * 0.5f};
                expectSame(sampler(lut, point), entryAt(lut, r, g, b));
            }
        }
    }
}

TEST(CubeSample, LatticePointsGiveTheirEntriesAndCellCentresTheCornerMean) {
    const CubeLut lut = curvedLut();
    expectLatticePointsGiveTheirEntries(lut, sample);
    float3 mean{};
    for (int b = 1; b < 3; ++b) {
        for (int g = 1; g < 3; ++g) {
            for (int r = 1; r < 3; ++r) {
                mean.x += entryAt(lut, r, g, b).x / 8;
                mean.y += entryAt(lut, r, g, b).y / 8;
                mean.z += entryAt(lut, r, g, b).z / 8;
            }
        }
    }
    expectNear(sample(lut, {0.75f, 0.75f, 0.75f}), mean, 1e-5f);
}

TEST(CubeSample, ComponentsOutsideZeroToOneSampleTheFaces) {
    const CubeLut lut = curvedLut();
    expectSame(sample(lut, {-0.5f, 0.3f, 2.0f}), sample(lut, {0.0f, 0.3f, 1.0f}));
    expectSame(sample(lut, {7.0f, -1e30f, 0.6f}), sample(lut, {1.0f, 0.0f, 0.6f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectSame(sample(lut, {nan, 0.4f, nan}), sample(lut, {0.0f, 0.4f, 0.0f}));
    // An input of exactly 1 uses the last cell with fraction 1, landing on the last entries.
    expectSame(sample(lut, {1.0f, 1.0f, 1.0f}), lut.table.back());
    expectSame(sample(lut, {1.0f, 0.0f, 1.0f}), entryAt(lut, 2, 0, 2));
}

TEST(CubeSample, IncompleteTableLeavesTheColourAlone) {
    CubeLut shortTable = curvedLut();
    shortTable.table.pop_back();
    const float3 colour{0.9f, 0.8f, 0.95f};
    expectSame(sample(shortTable, colour), colour);
    expectSame(sample(CubeLut{}, colour), colour);
}

TEST(CubeSample, EntriesAtTheFloatLimitsStillInterpolateToFiniteValues) {
    const float big = std::numeric_limits<float>::max();
    const CubeLut lut = makeLut(2, [big](int r, int g, int b) {
        const float sign = (r + g + b) % 2 ? 1.0f : -1.0f;
        return float3{sign * big, -sign * big, big};
    });
    const float3 v = sample(lut, {0.3f, 0.5f, 0.9f});
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// The float lookup against the double one: random tables within -2..2 at several sizes,
// colours inside, on and outside the cube (NaN included), lattice points and exact ones.
TEST(CubeSampleFast, StaysWithinAMillionthOfSample) {
    unsigned state = 777;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;  // 0..1
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int n : {2, 3, 17, 33, 65}) {
        const CubeLut lut = makeLut(n, [&](int, int, int) {
            return float3{4.0f * next() - 2.0f, 4.0f * next() - 2.0f, 4.0f * next() - 2.0f};
        });
        std::vector<float3> colours = {{0, 0, 0},       {1, 1, 1},          {1, 0, 1},  {-0.5f, 0.3f, 2.0f},
                                       {nan, 0.4f, nan}, {7.0f, -1e30f, 0.6f}, {0.5f, 0.5f, 0.5f}};
        for (int i = 0; i < 3000; ++i) colours.push_back({1.2f * next() - 0.1f, 1.2f * next() - 0.1f, 1.2f * next() - 0.1f});
        for (int i = 0; i < n; ++i) {
            const float lattice = static_cast<float>(i) / static_cast<float>(n - 1);
            colours.push_back({lattice, 1.0f - lattice, lattice});
        }
        for (const float3& c : colours) {
            expectNear(sampleFast(lut, c), sample(lut, c), 1e-6f, "size " + std::to_string(n));
        }
    }
}

TEST(CubeSampleFast, LatticePointsAndBrokenTablesBehaveLikeSample) {
    const CubeLut lut = curvedLut();
    expectLatticePointsGiveTheirEntries(lut, sampleFast);
    CubeLut shortTable = curvedLut();
    shortTable.table.pop_back();
    const float3 colour{0.9f, 0.8f, 0.95f};
    expectSame(sampleFast(shortTable, colour), colour);
    expectSame(sampleFast(CubeLut{}, colour), colour);
}

TEST(CubeLattice, IsCompleteOnlyWithASizeInRangeAndAllItsEntries) {
    EXPECT_TRUE(isCompleteLattice(curvedLut()));
    CubeLut shortTable = curvedLut();
    shortTable.table.pop_back();
    EXPECT_FALSE(isCompleteLattice(shortTable));
    EXPECT_FALSE(isCompleteLattice(CubeLut{}));
    CubeLut oversized = curvedLut();
    oversized.size = kMaxCubeSize + 1;  // the entries of a 3^3 table are not 66^3
    EXPECT_FALSE(isCompleteLattice(oversized));
}

// ---------------------------------------------------------------------------------------------
// Real-world files

TEST(CubeFiles, ColourCorrectKeepsValuesOutsideZeroToOne) {
    const CubeLut lut = parsed(readFixture("Colour_Correct.cube"));
    EXPECT_EQ(lut.size, 4);
    EXPECT_EQ(lut.title, "Generated by Foundry::LUT");
    ASSERT_EQ(lut.table.size(), 64u);
    expectSame(lut.table[1], {0.398947f, -0.017706f, -0.017706f});
    expectSame(lut.table[3], {1.196841f, -0.053117f, -0.053117f});
}

TEST(CubeFiles, ScalingTableScalesGreenAndBlueUnderSampling) {
    const CubeLut lut = parsed(readFixture("RGB_1_0.5_0.25.cube"));
    ASSERT_EQ(lut.size, 4);
    for (float r : {0.0f, 0.2f, 0.5f, 1.0f}) {
        for (float g : {0.0f, 0.45f, 0.8f, 1.0f}) {
            for (float b : {0.1f, 0.66f, 1.0f}) {
                expectNear(sample(lut, {r, g, b}), {r, g * 0.5f, b * 0.25f}, 1e-6f);
            }
        }
    }
}

TEST(CubeFiles, CrLfCopyReadsLikeTheOriginal) {
    const std::string original = readFixture("RGB_1_0.5_0.25.cube");
    const CubeLut lf = parsed(original);
    const CubeLut crlf = parsed(replaceAll(original, "\n", "\r\n"));
    EXPECT_EQ(crlf.title, lf.title);
    ASSERT_EQ(crlf.table.size(), lf.table.size());
    for (std::size_t i = 0; i < lf.table.size(); ++i) expectSame(crlf.table[i], lf.table[i]);
}

TEST(CubeFiles, ShaperFileIsRejectedAsOneDimensional) {
    const CubeLoadResult result = parseCube(readFixture("Three_Dimensional_Table_With_Shaper.cube"));
    EXPECT_FALSE(result.lut.has_value());
    EXPECT_EQ(result.error, "a 1D LUT: only 3D tables (LUT_3D_SIZE) are supported");
}

}  // namespace
}  // namespace plab::lut
