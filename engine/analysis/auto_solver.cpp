#include "engine/analysis/auto_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/analysis/order_statistics.h"
#include "engine/chain/pixel_stages.h"
#include "engine/colorscience/shader_matrix.h"
#include "engine/colorscience/white_balance.h"
#include "engine/core/color_math.h"

namespace plab::analysis {

using colorscience::Mat3;
using colorscience::Vec3;
using plsh::float3;

namespace {

using Frame = std::span<const AutoSample>;

// Neutral-pixel passes, each under the correction found by the one before.
constexpr std::array<float, 3> kNeutralThresholds = {0.08f, 0.06f, 0.04f};
constexpr double kMinNeutralShare = 0.03;
constexpr float kNeutralLightMin = 0.2f;
constexpr float kNeutralLightMax = 0.95f;
// An "illuminant" more colourful than this is a coloured scene, not a lit grey one.
constexpr double kIlluminantChromaLimit = 0.09;
// The proposal stops short of full neutralisation: some warmth or coolness is the scene's.
constexpr double kWhiteBalanceStrength = 0.8;

constexpr double kExposureLow = 0.35;
constexpr double kExposureHigh = 0.6;
constexpr double kExposureLimitStops = 1.5;
constexpr double kClipLevel = 0.98;
constexpr double kClipAllowance = 0.01;
constexpr double kClipStepStops = 0.05;
// The exposure slider counts hundredths of two stops.
constexpr double kSliderPerStop = 50.0;

constexpr float kSaturationChromaMin = 0.12f;
constexpr double kGamutUseLimit = 0.85;
constexpr double kMinChannelShare = 0.02;

double luminance(const Vec3& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

Vec3 toVec3(float3 c) { return {c.x, c.y, c.z}; }

float3 toFloat3(const Vec3& c) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

Mat3 whiteBalanceMatrix(std::int32_t temperature, std::int32_t tint) {
    return colorscience::whiteBalanceMatrix({static_cast<float>(temperature), static_cast<float>(tint)});
}

// Rounding to nearest, halves away from zero; every value passed here is small.
std::int32_t roundSlider(double v) { return static_cast<std::int32_t>(std::round(v)); }

// The HSL channel of an Oklab hue in degrees: the nearer of the two channel centres around
// it, with red's centre repeated 360 degrees on so that magenta and red meet across 0.
std::size_t hueChannel(float hueDegrees) {
    const auto& centres = style::kHslCenters;
    const float h = hueDegrees < centres[0] ? hueDegrees + 360.0f : hueDegrees;
    std::size_t k = 0;
    while (k + 1 < centres.size() && h >= centres[k + 1]) ++k;
    const float next = k + 1 < centres.size() ? centres[k + 1] : centres[0] + 360.0f;
    const float position = (h - centres[k]) / (next - centres[k]);
    return (position < 0.5f ? k : k + 1) % centres.size();
}

// How much of the sRGB gamut a colour uses at its hue and lightness: 1 at the boundary.
double gamutUse(float lightness, float chroma, float hueDegrees) {
    if (lightness <= 0.0f || lightness >= 1.0f) return 1.0;
    const float r = plsh::radiansFromDegrees(hueDegrees);
    const float limit = plsh::oklabGamutIntersection(std::cos(r), std::sin(r), lightness, 1.0f, lightness);
    if (!(limit > 0.0f)) return 1.0;
    return static_cast<double>(chroma) / static_cast<double>(limit);
}

// Per channel, the mean without the tenth at each end of the sorted values, so that a few
// tinted pixels among the neutral ones do not pull the estimate.
Vec3 trimmedMean(const std::vector<Vec3>& colours) {
    Vec3 mean{};
    std::vector<double> values(colours.size());
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t i = 0; i < colours.size(); ++i) values[i] = colours[i][channel];
        std::sort(values.begin(), values.end());
        const std::size_t drop = values.size() / 10;
        double sum = 0;
        for (std::size_t i = drop; i < values.size() - drop; ++i) sum += values[i];
        mean[channel] = sum / static_cast<double>(values.size() - 2 * drop);
    }
    return mean;
}

// The mean of the brightest fiftieth (at least one colour): near-white surfaces show the
// light's colour most reliably. Stable, so that equally bright colours keep sample order.
Vec3 brightMean(std::vector<Vec3> colours) {
    std::stable_sort(colours.begin(), colours.end(),
                     [](const Vec3& a, const Vec3& b) { return luminance(a) > luminance(b); });
    const std::size_t count = std::max<std::size_t>(1, colours.size() / 50);
    Vec3 mean{};
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel) mean[channel] += colours[i][channel];
    for (double& v : mean) v /= static_cast<double>(count);
    return mean;
}

Vec3 normalisedToLuminance(Vec3 c) {
    const double y = luminance(c);
    if (y > 0.0)
        for (double& v : c) v /= y;
    return c;
}

template <class PerFrame>
double medianOverFrames(const std::vector<Frame>& frames, PerFrame perFrame) {
    std::vector<double> values;
    values.reserve(frames.size());
    for (const Frame frame : frames) values.push_back(perFrame(frame));
    return lowerMedian(values);
}

double clippedShare(Frame frame, const plsh::float3x3& m) {
    std::size_t clipped = 0;
    for (const AutoSample& sample : frame)
        if (plsh::luminance(plsh::mul(m, sample.colour)) > kClipLevel) ++clipped;
    return static_cast<double>(clipped) / static_cast<double>(frame.size());
}

struct ExposureChoice {
    double stops = 0;
    std::int32_t slider = 0;
};

// Pulls the median lightness into 0.35..0.6, then backs a brightening off in small steps
// while more than 1 % of the samples would clip. The slider value is computed from the
// number of back-off steps so that half-way values (1.45 stops = 72.5) round exactly.
ExposureChoice chooseExposure(const std::vector<Frame>& frames, const Mat3& balance) {
    const plsh::float3x3 m = colorscience::toShaderMatrix(balance);
    const double o = medianOverFrames(frames, [&](Frame frame) {
        std::vector<double> lightness;
        lightness.reserve(frame.size());
        for (const AutoSample& sample : frame) lightness.push_back(plsh::oklabFromLinear(plsh::mul(m, sample.colour)).x);
        return lowerMedian(lightness);
    });

    double target = 0;
    if (o > 0.0 && o < kExposureLow) target = 3.0 * std::log2(kExposureLow / o);
    else if (o > kExposureHigh) target = 3.0 * std::log2(kExposureHigh / o);
    const double start = std::clamp(target, -kExposureLimitStops, kExposureLimitStops);

    int steps = 0;
    double stops = start;
    while (stops > 0.0) {
        const plsh::float3x3 lifted = colorscience::toShaderMatrix(balance * std::exp2(stops));
        const double clip = medianOverFrames(frames, [&](Frame frame) { return clippedShare(frame, lifted); });
        if (!(clip > kClipAllowance)) break;
        ++steps;
        stops = start - kClipStepStops * steps;
    }
    if (start > 0.0 && stops <= 0.0) return {};
    return {stops, roundSlider(kSliderPerStop * start - kSliderPerStop * kClipStepStops * steps)};
}

// Lightness, clipping and gamut use of one frame as the proposed correction shows it.
struct CorrectedFrame {
    std::vector<double> lightness;  // Oklab L of every sample
    std::size_t clipped = 0;
    // Per HSL channel, the gamut use of each sample colourful enough to judge.
    std::array<std::vector<double>, style::kHslChannelCount> gamutUse;
};

CorrectedFrame measureCorrected(Frame frame, const plsh::float3x3& m) {
    CorrectedFrame out;
    out.lightness.reserve(frame.size());
    for (const AutoSample& sample : frame) {
        const float3 c = plsh::mul(m, sample.colour);
        if (plsh::luminance(c) > kClipLevel) ++out.clipped;
        const float3 lab = plsh::oklabFromLinear(c);
        out.lightness.push_back(lab.x);
        const float chroma = plsh::chroma(lab.y, lab.z);
        if (chroma >= kSaturationChromaMin) {
            const float hue = plsh::hueDegrees(lab.y, lab.z);
            out.gamutUse[hueChannel(hue)].push_back(gamutUse(lab.x, chroma, hue));
        }
    }
    return out;
}

// Reorders the measured lists (quantiles partially sort them).
void solveTone(std::vector<CorrectedFrame>& measured, AutoResult& result) {
    std::vector<double> clip, p1, p5, p10, p95;
    for (CorrectedFrame& frame : measured) {
        clip.push_back(static_cast<double>(frame.clipped) / static_cast<double>(frame.lightness.size()));
        p1.push_back(quantile(frame.lightness, 1));
        p5.push_back(quantile(frame.lightness, 5));
        p10.push_back(quantile(frame.lightness, 10));
        p95.push_back(quantile(frame.lightness, 95));
    }
    const double clipShare = lowerMedian(clip);
    const double q1 = lowerMedian(p1), q5 = lowerMedian(p5), q10 = lowerMedian(p10), q95 = lowerMedian(p95);

    if (clipShare > kClipAllowance)
        result[AutoSlot::highlights] = -roundSlider(std::min((clipShare - kClipAllowance) * 2000.0, 50.0));
    // Lift shadows only when the dark end has some spread, not for a flat black border.
    if (q5 < 0.05 && q10 - q1 > 0.01) result[AutoSlot::shadows] = roundSlider(std::min((0.05 - q5) * 600.0, 30.0));
    if (q95 - q5 < 0.5) result[AutoSlot::contrast] = roundSlider(std::min((0.5 - (q95 - q5)) * 100.0, 25.0));
}

// Reorders the measured lists (quantiles partially sort them).
void solveSaturation(std::vector<CorrectedFrame>& measured, AutoResult& result) {
    for (std::size_t channel = 0; channel < style::kHslChannelCount; ++channel) {
        std::vector<double> shares, p95;
        for (CorrectedFrame& frame : measured) {
            std::vector<double>& use = frame.gamutUse[channel];
            shares.push_back(static_cast<double>(use.size()) / static_cast<double>(frame.lightness.size()));
            p95.push_back(use.empty() ? 0.0 : quantile(use, 95));
        }
        const double share = lowerMedian(shares);
        const double use = lowerMedian(p95);
        if (use > kGamutUseLimit && share >= kMinChannelShare) {
            const double amount = std::min((use - kGamutUseLimit) / (1.0 - kGamutUseLimit) * 40.0, 40.0);
            result[saturationSlot(static_cast<style::HslChannel>(channel))] = -roundSlider(amount);
        }
    }
}

}  // namespace

double chromaAfter(const Mat3& m, const Vec3& colour) {
    Vec3 v = m * colour;
    const double y = luminance(v);
    if (!(y > 0.0)) return 1e9;
    for (double& c : v) c *= 0.5 / y;
    const float3 lab = plsh::oklabFromLinear(toFloat3(v));
    return plsh::chroma(lab.y, lab.z);
}

WhiteBalanceSolution solveWhiteBalance(const Vec3& illuminant) {
    WhiteBalanceSolution best{0, 0, chromaAfter(Mat3::identity(), illuminant)};
    // Strictly below: on a tie the earlier point stays, so the search is deterministic.
    const auto consider = [&](std::int32_t temperature, std::int32_t tint) {
        const double chroma = chromaAfter(whiteBalanceMatrix(temperature, tint), illuminant);
        if (chroma < best.chroma) best = {temperature, tint, chroma};
    };
    for (std::int32_t temperature = -100; temperature <= 100; temperature += 10)
        for (std::int32_t tint = -100; tint <= 100; tint += 10) consider(temperature, tint);

    const WhiteBalanceSolution coarse = best;
    for (std::int32_t temperature = std::max(-100, coarse.temperature - 10);
         temperature <= std::min(100, coarse.temperature + 10); ++temperature)
        for (std::int32_t tint = std::max(-100, coarse.tint - 10); tint <= std::min(100, coarse.tint + 10); ++tint)
            consider(temperature, tint);
    return best;
}

IlluminantEstimate estimateIlluminant(std::span<const AutoSample> frame) {
    IlluminantEstimate estimate;
    if (frame.empty()) return estimate;

    Mat3 balance = Mat3::identity();
    std::optional<Vec3> current;
    std::vector<Vec3> candidates;
    for (const float threshold : kNeutralThresholds) {
        const plsh::float3x3 m = colorscience::toShaderMatrix(balance);
        candidates.clear();
        for (const AutoSample& sample : frame) {
            const float3 lab = plsh::oklabFromLinear(plsh::mul(m, sample.colour));
            if (plsh::chroma(lab.y, lab.z) < threshold && lab.x > kNeutralLightMin && lab.x < kNeutralLightMax)
                candidates.push_back(toVec3(sample.colour));
        }
        estimate.neutralShare = static_cast<double>(candidates.size()) / static_cast<double>(frame.size());
        if (estimate.neutralShare < kMinNeutralShare) {
            // A tighter pass that finds too little keeps what the looser pass found; the
            // first pass finding too little means the frame shows no grey to go by. The
            // last pass must confirm, so too little there gives nothing.
            if (threshold != kNeutralThresholds.back()) estimate.illuminant = current;
            return estimate;
        }

        const Vec3 trimmed = normalisedToLuminance(trimmedMean(candidates));
        const Vec3 bright = normalisedToLuminance(brightMean(candidates));
        const Vec3 mean{(trimmed[0] + bright[0]) / 2, (trimmed[1] + bright[1]) / 2, (trimmed[2] + bright[2]) / 2};
        if (!(luminance(mean) > 0.0) || !(chromaAfter(Mat3::identity(), mean) <= kIlluminantChromaLimit))
            return estimate;
        current = mean;
        const WhiteBalanceSolution solution = solveWhiteBalance(mean);
        balance = whiteBalanceMatrix(solution.temperature, solution.tint);
    }
    estimate.illuminant = current;
    return estimate;
}

AutoResult solveAuto(const std::vector<AutoSampleFrame>& input) {
    AutoResult result;
    std::vector<Frame> frames;
    for (const AutoSampleFrame& frame : input)
        if (!frame.empty()) frames.emplace_back(frame);
    if (frames.empty()) return result;

    // White balance from the frames that saw grey; at least half of the burst must agree.
    std::vector<double> shares;
    std::array<std::vector<double>, 3> illuminants;
    for (const Frame frame : frames) {
        const IlluminantEstimate estimate = estimateIlluminant(frame);
        shares.push_back(estimate.neutralShare);
        if (estimate.illuminant)
            for (std::size_t channel = 0; channel < 3; ++channel) illuminants[channel].push_back((*estimate.illuminant)[channel]);
    }
    result.neutralShare = lowerMedian(shares);

    Mat3 balance = Mat3::identity();
    if (2 * illuminants[0].size() >= frames.size()) {
        const Vec3 illuminant{lowerMedian(illuminants[0]), lowerMedian(illuminants[1]), lowerMedian(illuminants[2])};
        const WhiteBalanceSolution solution = solveWhiteBalance(illuminant);
        const std::int32_t temperature = roundSlider(kWhiteBalanceStrength * solution.temperature);
        const std::int32_t tint = roundSlider(kWhiteBalanceStrength * solution.tint);
        result[AutoSlot::temperature] = temperature;
        result[AutoSlot::tint] = tint;
        balance = whiteBalanceMatrix(temperature, tint);
    }

    const ExposureChoice exposure = chooseExposure(frames, balance);
    result[AutoSlot::exposure] = exposure.slider;
    result.exposureStops = exposure.stops;

    // Tone and saturation judge the picture as the proposal will show it: the slider's
    // rounded exposure on top of the white balance.
    const double gain = std::exp2(exposure.slider / kSliderPerStop);
    const plsh::float3x3 corrected = colorscience::toShaderMatrix(balance * gain);
    std::vector<CorrectedFrame> measured;
    measured.reserve(frames.size());
    for (const Frame frame : frames) measured.push_back(measureCorrected(frame, corrected));
    solveTone(measured, result);
    solveSaturation(measured, result);
    return result;
}

}  // namespace plab::analysis
