#pragma once
// Transcendental functions on vectors for the fast pixel chain. Each one is an
// approximation; the bound next to it is the largest error measured against the
// double-precision library function over every float of the stated range (the
// two-argument arctangent over 2^25 directions at three radii). The fast renderer
// promises output bytes within one code value of the reference chain, that is an error
// below 1/255 in the encoded value; these bounds sit four orders of magnitude under it.

#include "engine/render/fast/simd.h"

namespace plsh::fast {
namespace {

// Degrees per radian exactly as the reference chain converts hue angles.
constexpr float kDegreesPerRadianF = 57.2957763671875f;

// 2^n for integer lanes n in -126..127.
inline vf powerOfTwo(const vi& n) { return asFloat((n + 127) << 23); }

// 2^x. Argument split into n + f with f in -0.5..0.5; 2^f from Cephes' degree-6
// polynomial. Max relative error 8.0e-8 for x in -126..126; x is clamped to -126..127
// (below that the result is 1.2e-38 instead of a denormal or zero).
inline vf exp2(vf x) {
    x = clamp(x, splat(-126.0f), splat(127.0f));
    const vf n = roundToInteger(x);
    const vf f = x - n;
    vf p = splat(1.535336188319500e-4f);
    p = fma(p, f, splat(1.339887440266574e-3f));
    p = fma(p, f, splat(9.618437357674640e-3f));
    p = fma(p, f, splat(5.550332471162809e-2f));
    p = fma(p, f, splat(2.402264791363012e-1f));
    p = fma(p, f, splat(6.931472028550421e-1f));
    p = fma(p, f, splat(1.0f));
    return p * powerOfTwo(toInt(n));
}

// e^x as 2^(x log2 e). Max relative error 1.0e-6 for |x| <= 20, nearly all of it from
// rounding x log2 e to float; the chain's arguments are roll-offs and Gaussians whose
// results stop mattering long before |x| = 20.
inline vf exp(const vf& x) { return exp2(x * 1.44269504088896341f); }

// log2(x) for positive normal x. Mantissa brought into sqrt(1/2)..sqrt(2), then Cephes'
// logf polynomial. Max absolute error 5.1e-7 over 0.003..1 and 9.9e-7 over 1e-6..1e6
// (half a float step of results near 20). Zero, negative and denormal lanes give
// meaningless values; callers clamp them away first.
inline vf log2(const vf& x) {
    const vi bits = asInt(x);
    vi exponent = ((bits >> 23) & 0xFF) - 127;
    vf m = asFloat((bits & 0x007FFFFF) | 0x3F800000);  // 1..2
    const vm high = m > 1.41421356f;
    m = select(high, m * 0.5f, m);
    exponent = exponent - high;  // a mask lane is -1
    const vf t = m - 1.0f;
    const vf z = t * t;
    vf p = splat(7.0376836292e-2f);
    p = fma(p, t, splat(-1.1514610310e-1f));
    p = fma(p, t, splat(1.1676998740e-1f));
    p = fma(p, t, splat(-1.2420140846e-1f));
    p = fma(p, t, splat(1.4249322787e-1f));
    p = fma(p, t, splat(-1.6668057665e-1f));
    p = fma(p, t, splat(2.0000714765e-1f));
    p = fma(p, t, splat(-2.4999993993e-1f));
    p = fma(p, t, splat(3.3333331174e-1f));
    vf y = p * t * z - 0.5f * z;  // ln(m) - t
    constexpr float kLog2e = 1.44269504088896341f;
    return toFloat(exponent) + (t + y) * kLog2e;
}

// x^p for x >= 0 as 2^(p log2 x); zero lanes give zero. Max relative error 3.2e-7 for
// x^(1/2.4) over 0.0031308..1 (sRGB encoding) and 1.1e-6 for x^2.4 over 0.04..1 (sRGB
// decoding); in general about 1e-7 + |p log2 x| * 7e-7.
inline vf pow(const vf& x, const vf& p) {
    const vf r = exp2(p * log2(max(x, 1.17549435e-38f)));
    return select(x > 0.0f, r, splat(0.0f));
}

// 2^(e p) for integer lanes e in 0..15 from a table of those sixteen values.
inline vf exponentTable(const vi& e, fr low, fr high) {
    return select(e < 8, permute(low, e), permute(high, e - 8));
}

// x^(1/2.4) for x in 2^-9..1, the power segment of sRGB encoding: with x = m 2^e, m in
// 1..2, the result is m^(1/2.4) from a degree-6 Chebyshev fit times 2^(e/2.4) from a table
// of the ten exponents. Max relative error 4.3e-7 over every float of 0.0031308..1.
inline vf powOneOver2point4(const vf& x) {
    const vi bits = asInt(x);
    const vi e = ((bits >> 23) & 0xFF) - 127 + 9;  // 0..9
    const vf u = asFloat((bits & 0x007FFFFF) | 0x3F800000) * 2.0f - 3.0f;  // -1..1
    vf p = splat(-4.28832047e-05f);
    p = fma(p, u, splat(0.000163667351f));
    p = fma(p, u, splat(-0.000601596621f));
    p = fma(p, u, splat(0.00280293488f));
    p = fma(p, u, splat(-0.0159891794f));
    p = fma(p, u, splat(0.164453138f));
    p = fma(p, u, splat(1.18405361f));
    // 2^(e/2.4) for e = -9..0.
    const fr low = _mm256_setr_ps(0.0743254447f, 0.0992125657f, 0.132432887f, 0.176776695f, 0.235968578f,
                                  0.314980262f, 0.420448208f, 0.561231024f);
    const fr high = _mm256_setr_ps(0.749153538f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    return p * exponentTable(e, low, high);
}

// x^2.4 for x in 2^-4..1, the power segment of sRGB decoding, the same way with a
// degree-5 fit and five exponents. Max relative error 7.6e-7 over every float of
// 0.0904..1.
inline vf pow2point4(const vf& x) {
    const vi bits = asInt(x);
    const vi e = ((bits >> 23) & 0xFF) - 127 + 4;  // 0..4
    const vf u = asFloat((bits & 0x007FFFFF) | 0x3F800000) * 2.0f - 3.0f;  // -1..1
    vf p = splat(0.000122434299f);
    p = fma(p, u, splat(-0.00112406509f));
    p = fma(p, u, splat(0.0219507532f));
    p = fma(p, u, splat(0.493963217f));
    p = fma(p, u, splat(2.11694258f));
    p = fma(p, u, splat(2.64617724f));
    // 2^(2.4 e) for e = -4..0.
    const fr table = _mm256_setr_ps(0.00128858194f, 0.00680117628f, 0.0358968236f, 0.189464571f, 1.0f, 1.0f, 1.0f, 1.0f);
    return p * permute(table, e);
}

// Cube root keeping the sign. Seed from the float's bits divided by three (within 3.5 %),
// then two Halley steps, each cubing the relative error. Max relative error 2.4e-7 (two
// float steps) over every float of magnitude 1e-38..1e30; 0 and -0 give 0; denormals
// give values of the right order of magnitude (below 1e-12, where no colour cares).
inline vf cbrt(const vf& x) {
    const vf a = abs(x);
    const vi seedBits = toInt(toFloat(asInt(a)) * (1.0f / 3.0f)) + 709958130;
    vf y = asFloat(seedBits);
    for (int step = 0; step < 2; ++step) {
        const vf y3 = y * y * y;
        y = y * ((y3 + 2.0f * a) / (2.0f * y3 + a));  // ratio first: y * y3 would overflow
    }
    return select(a > 0.0f, copySign(y, x), splat(0.0f));
}

// atan2(y, x) in degrees in -180..180 with the library's signs for zero arguments.
// Ratio of the smaller to the larger magnitude, then a degree-17 odd polynomial on 0..1
// (SLEEF's atanf coefficients). Max absolute error 2.5e-5 degrees (4.4e-7 radians, two
// float steps at 135 degrees) against atan2 times the chain's degrees-per-radian.
inline vf atan2Degrees(const vf& y, const vf& x) {
    const vf ax = abs(x);
    const vf ay = abs(y);
    const vm steep = ay > ax;
    const vf num = select(steep, ax, ay);
    const vf den = select(steep, ay, ax);
    const vf t = select(den > 0.0f, num / den, splat(0.0f));
    const vf s = t * t;
    vf u = splat(0.00282363896258175373077393f);
    u = fma(u, s, splat(-0.0159569028764963150024414f));
    u = fma(u, s, splat(0.0425049886107444763183594f));
    u = fma(u, s, splat(-0.0748900920152664184570312f));
    u = fma(u, s, splat(0.106347933411598205566406f));
    u = fma(u, s, splat(-0.142027363181114196777344f));
    u = fma(u, s, splat(0.199926957488059997558594f));
    u = fma(u, s, splat(-0.333331018686294555664062f));
    vf r = fma(t * s, u, t);                                   // atan(t), 0..pi/4
    r = select(steep, 1.57079632679489662f - r, r);            // 0..pi/2
    const vm left = asInt(x) < 0;                               // x < 0, -0 included
    r = select(left, 3.14159265358979324f - r, r);             // 0..pi
    return copySign(r * kDegreesPerRadianF, y);
}

// Hue of (a, b) in degrees, 0..360, like the reference hueDegrees.
inline vf hueDegrees(const vf& a, const vf& b) {
    const vf h = atan2Degrees(b, a);
    return select(h < 0.0f, h + 360.0f, h);
}

struct SinCos {
    vf sin, cos;
};

// Sine and cosine of an angle in degrees. Reduced to -45..45 degrees around the nearest
// multiple of 90, then Cephes' sinf and cosf polynomials. Max absolute error 1.5e-7 for
// |degrees| <= 1440. The reference divides by its degrees-per-radian constant, which is
// 5.5e-8 relative off 180/pi, and so differs from the true values by up to 3.8e-7 for
// angles in -360..360 (7.1e-7 up to 720).
inline SinCos sinCosDegrees(const vf& degrees) {
    const vf quadrant = roundToInteger(degrees * (1.0f / 90.0f));
    const vf r = fma(quadrant, splat(-90.0f), degrees) * (1.0f / kDegreesPerRadianF);
    const vf z = r * r;
    vf s = splat(-1.9515295891e-4f);
    s = fma(s, z, splat(8.3321608736e-3f));
    s = fma(s, z, splat(-1.6666654611e-1f));
    s = fma(s * z, r, r);
    vf c = splat(2.443315711809948e-5f);
    c = fma(c, z, splat(-1.388731625493765e-3f));
    c = fma(c, z, splat(4.166664568298827e-2f));
    c = fma(c * z, z, fma(splat(-0.5f), z, splat(1.0f)));

    const vi q = toInt(quadrant) & 3;
    const vm swap = (q & 1) != 0;
    const vf sinValue = select(swap, c, s);
    const vf cosValue = select(swap, s, c);
    const vi sinNegative = ((q & 2) != 0) & kSignBit;         // quadrants 2, 3
    const vi cosNegative = (((q + 1) & 2) != 0) & kSignBit;   // quadrants 1, 2
    return {asFloat(asInt(sinValue) ^ sinNegative), asFloat(asInt(cosValue) ^ cosNegative)};
}

}  // namespace
}  // namespace plsh::fast
