#include "engine/face/face_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/face/one_euro_filter.h"

namespace plab::face {
namespace {

using Points = std::vector<plsh::float2>;

// ---- The 1-euro filter ------------------------------------------------------------------

struct Sample {
    float value, dt, speedScale;
};

struct FilterCase {
    const char* name;
    OneEuroFilter filter;
    std::vector<Sample> samples;
    float output;      // after the last sample
    float derivative;  // after the last sample
};

// alpha(1 Hz, 0.1 s) = 0.3858696, alpha(5 Hz, 0.1 s) = 0.7585470.
const FilterCase kFilterCases[] = {
    {"first value passes unchanged", {1, 0, 1}, {{5, 0.1f, 1}}, 5, 0},
    {"step is low-passed", {1, 0, 1}, {{0, 0.1f, 1}, {1, 0.1f, 1}}, 0.3858696f, 3.8586955f},
    {"step keeps converging", {1, 0, 1}, {{0, 0.1f, 1}, {1, 0.1f, 1}, {1, 0.1f, 1}}, 0.6228438f, 4.7394848f},
    // cutoff = 1 + 40 * 3.8587 * 0.01 = 2.5435 Hz
    {"speed raises the cutoff", {1, 40, 1}, {{0, 0.1f, 0.01f}, {1, 0.1f, 0.01f}}, 0.6151055f, 3.8586955f},
    {"speed scale 0 ignores the speed", {1, 40, 1}, {{0, 0.1f, 0}, {1, 0.1f, 0}}, 0.3858696f, 3.8586955f},
    {"faster derivative cutoff", {1, 0, 5}, {{0, 0.1f, 1}, {1, 0.1f, 1}}, 0.3858696f, 7.5854700f},
    {"zero step restarts at the raw value", {1, 0, 1}, {{0, 0.1f, 1}, {1, 0.1f, 1}, {7, 0, 1}}, 7, 0},
    {"negative step restarts at the raw value", {1, 0, 1}, {{0, 0.1f, 1}, {1, 0.1f, 1}, {7, -0.1f, 1}}, 7, 0},
};

TEST(OneEuroFilter, FiltersBySpeedAdaptiveCutoff) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        OneEuroFilter filter = c.filter;
        float output = 0;
        for (const Sample& s : c.samples) output = filter.filter(s.value, s.dt, s.speedScale);
        EXPECT_NEAR(output, c.output, 1e-5f);
        EXPECT_EQ(filter.previous, output);
        EXPECT_NEAR(filter.derivative, c.derivative, 1e-5f);
    }
}

// ---- Tracker fixtures -------------------------------------------------------------------

constexpr float kScale = 200.0f;

// A small face: an outline, an upper lid (a fast-reacting group) and the nose; every other
// group is empty, as a detector may leave groups.
Landmarks face(plsh::float2 shift = {}, float scale = kScale) {
    Landmarks landmarks;
    landmarks.scale = scale;
    group(landmarks.groups, LandmarkGroup::FaceOval) = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    group(landmarks.groups, LandmarkGroup::LeftUpperLid) = {{140, 170}, {160, 160}, {180, 170}};
    group(landmarks.groups, LandmarkGroup::Nose) = {{190, 200}, {185, 230}, {210, 200}, {215, 230}};
    for (Points& points : landmarks.groups) {
        for (plsh::float2& p : points) p = {p.x + shift.x, p.y + shift.y};
    }
    return landmarks;
}

// Largest distance between matching points; infinite when the point counts differ.
float maxDistance(const Points& a, const Points& b) {
    if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
    float largest = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        largest = std::max(largest, std::hypot(a[k].x - b[k].x, a[k].y - b[k].y));
    }
    return largest;
}

float maxDistance(const LandmarkGroups& a, const LandmarkGroups& b) {
    float largest = 0;
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) largest = std::max(largest, maxDistance(a[g], b[g]));
    return largest;
}

const Points& oval(const LandmarkGroups& groups) { return group(groups, LandmarkGroup::FaceOval); }

// ---- Before any face --------------------------------------------------------------------

TEST(FaceTracker, HasNoFrameBeforeTheFirstFace) {
    FaceTracker tracker;
    EXPECT_FALSE(tracker.at(1.0));
    EXPECT_EQ(tracker.visibilityAt(1.0), 0.0f);
    tracker.update(std::nullopt, 1.0);
    tracker.update(face({}, 0.0f), 1.1);
    EXPECT_FALSE(tracker.at(1.2));
    EXPECT_EQ(tracker.visibilityAt(1.2), 0.0f);
}

// ---- Fade-in ----------------------------------------------------------------------------

TEST(FaceTracker, FirstFaceShowsItsRawPointsAndFadesInOverAFifteenthSecond) {
    FaceTracker tracker;
    const Landmarks input = face();
    tracker.update(input, 10.0);
    const std::pair<double, float> kFadeIn[] = {{0.0, 0.0f}, {0.075, 0.5f}, {0.15, 1.0f}, {1.0, 1.0f}};
    for (const auto& [elapsed, visibility] : kFadeIn) {
        SCOPED_TRACE(elapsed);
        const std::optional<FaceTracker::Frame> frame = tracker.at(10.0 + elapsed);
        ASSERT_TRUE(frame);
        EXPECT_EQ(maxDistance(frame->groups, input.groups), 0.0f);
        EXPECT_EQ(frame->scale, kScale);
        EXPECT_FLOAT_EQ(frame->visibility, visibility);
        EXPECT_FLOAT_EQ(tracker.visibilityAt(10.0 + elapsed), visibility);
    }
}

TEST(FaceTracker, SmoothedScaleIsNeverBelowOne) {
    for (const auto& [input, expected] : {std::pair{0.25f, 1.0f}, std::pair{1.5f, 1.5f}}) {
        FaceTracker tracker;
        tracker.update(face({}, input), 1.0);
        EXPECT_EQ(tracker.at(1.0)->scale, expected) << input;
    }
}

// ---- Loss -------------------------------------------------------------------------------

// A face that moves fast enough to be extrapolated, fully visible, then not seen at 2.0 s.
FaceTracker movingFaceLost(const std::optional<Landmarks>& noFace, Points& heldOval) {
    FaceTracker tracker;
    tracker.update(face(), 1.0);
    tracker.update(face({30, 0}), 1.5);
    heldOval = oval(tracker.at(1.5)->groups);
    tracker.update(noFace, 2.0);
    return tracker;
}

TEST(FaceTracker, LostFaceIsHeldInPlaceForThreeTenthsThenFadesOut) {
    Landmarks zeroScale = face({}, 0.0f);
    Landmarks negativeScale = face({}, -5.0f);
    Landmarks nanScale = face({}, std::numeric_limits<float>::quiet_NaN());
    const std::pair<const char*, std::optional<Landmarks>> kNoFace[] = {
        {"no landmarks", std::nullopt},
        {"scale 0", zeroScale},
        {"negative scale", negativeScale},
        {"NaN scale", nanScale},
    };
    // Visibility after the loss; a negative value means no frame.
    const std::pair<double, float> kAfterLoss[] = {
        {2.0, 1.0f}, {2.3, 1.0f}, {2.375, 0.5f}, {2.45, -1.0f}, {3.0, -1.0f},
    };
    for (const auto& [name, noFace] : kNoFace) {
        SCOPED_TRACE(name);
        Points heldOval;
        const FaceTracker tracker = movingFaceLost(noFace, heldOval);
        for (const auto& [time, visibility] : kAfterLoss) {
            SCOPED_TRACE(time);
            const std::optional<FaceTracker::Frame> frame = tracker.at(time);
            if (visibility < 0) {
                EXPECT_FALSE(frame);
                EXPECT_EQ(tracker.visibilityAt(time), 0.0f);
                continue;
            }
            ASSERT_TRUE(frame);
            EXPECT_FLOAT_EQ(frame->visibility, visibility);
            // No extrapolation while lost, however fast the face was moving.
            EXPECT_EQ(maxDistance(oval(frame->groups), heldOval), 0.0f);
        }
    }
}

TEST(FaceTracker, RepeatedMissesKeepTheFirstLossTime) {
    Points heldOval;
    FaceTracker tracker = movingFaceLost(std::nullopt, heldOval);
    tracker.update(std::nullopt, 2.3);
    EXPECT_FLOAT_EQ(tracker.visibilityAt(2.375), 0.5f);
    EXPECT_FALSE(tracker.at(2.45));
}

TEST(FaceTracker, LossDuringFadeInHoldsTheVisibilityReached) {
    FaceTracker tracker;
    tracker.update(face(), 1.0);
    tracker.update(std::nullopt, 1.075);
    const std::pair<double, float> kAfterLoss[] = {{1.075, 0.5f}, {1.375, 0.5f}, {1.4125, 0.25f}, {1.45, 0.0f}};
    for (const auto& [time, visibility] : kAfterLoss) {
        EXPECT_NEAR(tracker.visibilityAt(time), visibility, 1e-6f) << time;
    }
}

// ---- Reappearance -----------------------------------------------------------------------

struct ReappearCase {
    const char* name;
    double time;          // the face was seen still at 1.0 and 1.5 s and lost at 2.0 s
    plsh::float2 shift;   // of the returning face
    bool changedLidCount; // the lid comes back with a different, far-away set of points
    bool filtersRestart;  // the returning points are taken raw
    float visibility;     // at the return
    float visibilityLater;  // 0.075 s after it
};

const ReappearCase kReappearCases[] = {
    {"nearby while held", 2.2, {40, 0}, false, false, 1.0f, 1.0f},
    {"nearby while fading", 2.375, {40, 0}, false, false, 0.5f, 1.0f},
    {"exactly a quarter face away", 2.375, {30, 40}, false, false, 0.5f, 1.0f},
    {"regrouped points are not measured", 2.375, {40, 0}, true, false, 0.5f, 1.0f},
    {"further than a quarter face", 2.375, {60, 0}, false, true, 0.5f, 1.0f},
    {"in place after fading out", 2.6, {0, 0}, false, true, 0.0f, 0.5f},
};

TEST(FaceTracker, LostFaceReturningNearbyContinuesAndFadesBackFromItsVisibility) {
    // The distance limit is measured against the size the face had before it was lost.
    constexpr float kReturnScale = 220.0f;
    for (const ReappearCase& c : kReappearCases) {
        SCOPED_TRACE(c.name);
        FaceTracker tracker;
        tracker.update(face(), 1.0);
        tracker.update(face(), 1.5);
        tracker.update(std::nullopt, 2.0);

        Landmarks back = face(c.shift, kReturnScale);
        if (c.changedLidCount) {
            group(back.groups, LandmarkGroup::LeftUpperLid) = {{900, 900}, {910, 900}, {920, 900}, {930, 900}};
        }
        tracker.update(back, c.time);

        const std::optional<FaceTracker::Frame> frame = tracker.at(c.time);
        ASSERT_TRUE(frame);
        if (c.filtersRestart) {
            EXPECT_EQ(maxDistance(frame->groups, back.groups), 0.0f);
            EXPECT_EQ(frame->scale, kReturnScale);
        } else {
            EXPECT_GT(maxDistance(oval(frame->groups), oval(back.groups)), 0.1f);
            EXPECT_LT(frame->scale, kReturnScale);
        }
        EXPECT_FLOAT_EQ(frame->visibility, c.visibility);
        EXPECT_FLOAT_EQ(tracker.visibilityAt(c.time + 0.075), c.visibilityLater);
    }
}

// ---- Updates without time passing ---------------------------------------------------------

struct TimedFace {
    double time;
    plsh::float2 shift;
};

struct SameTimeCase {
    const char* name;
    std::vector<TimedFace> updates;  // the last one comes no later than the one before
    float visibility;                // at the last update
    float visibilityLater;           // 0.075 s after it
};

const SameTimeCase kSameTimeCases[] = {
    {"same time while visible", {{1.0, {0, 0}}, {1.5, {20, 0}}, {1.5, {50, 0}}}, 1.0f, 1.0f},
    {"same time as the first face", {{1.0, {0, 0}}, {1.0, {50, 0}}}, 0.0f, 0.5f},
    {"earlier time stamp", {{1.0, {0, 0}}, {1.5, {20, 0}}, {1.4, {50, 0}}}, 1.0f, 1.0f},
};

TEST(FaceTracker, UpdateWithoutTimePassingRestartsFiltersAtTheRawPoints) {
    for (const SameTimeCase& c : kSameTimeCases) {
        SCOPED_TRACE(c.name);
        FaceTracker tracker;
        for (const TimedFace& u : c.updates) tracker.update(face(u.shift), u.time);
        const Landmarks last = face(c.updates.back().shift);
        const double time = c.updates.back().time;

        const std::optional<FaceTracker::Frame> now = tracker.at(time);
        ASSERT_TRUE(now);
        EXPECT_EQ(maxDistance(now->groups, last.groups), 0.0f);
        EXPECT_FLOAT_EQ(now->visibility, c.visibility);
        // The restarted filters have no speed, so nothing is extrapolated.
        const std::optional<FaceTracker::Frame> later = tracker.at(time + 0.075);
        ASSERT_TRUE(later);
        EXPECT_EQ(maxDistance(later->groups, last.groups), 0.0f);
        EXPECT_FLOAT_EQ(later->visibility, c.visibilityLater);
    }
}

// ---- Extrapolation ----------------------------------------------------------------------

struct ExtrapolationCase {
    const char* name;
    LandmarkGroup group;
    float derivativeGain;  // share of the raw speed the group's derivative filter passes
    float speed;           // face sizes per second
    double after;          // seconds after the last detection
    float secondsAhead;    // expected motion, in seconds of the point's velocity
};

// After two samples 0.1 s apart the speed estimate is alpha(derivative cutoff, 0.1 s)
// times the raw speed: 1 Hz for most groups, 5 Hz for lids and irises.
constexpr float kSlowGain = 0.3858696f;
constexpr float kFastGain = 0.7585470f;

const ExtrapolationCase kExtrapolationCases[] = {
    {"slow point stays", LandmarkGroup::FaceOval, kSlowGain, 0.05f, 0.05, 0.0f},
    {"half-fast point moves half its velocity", LandmarkGroup::FaceOval, kSlowGain, 0.15f, 0.05, 0.025f},
    // The ramp is smooth, not linear: a quarter of the way up, s(0.25) = 0.15625.
    {"quarter-fast point eases in", LandmarkGroup::FaceOval, kSlowGain, 0.125f, 0.05, 0.0078125f},
    {"fast point moves its full velocity", LandmarkGroup::FaceOval, kSlowGain, 0.3f, 0.05, 0.05f},
    {"fast point at most a tenth second ahead", LandmarkGroup::FaceOval, kSlowGain, 0.3f, 1.0, 0.1f},
    {"half-fast point at most a tenth second ahead", LandmarkGroup::FaceOval, kSlowGain, 0.15f, 1.0, 0.05f},
    {"asked for an earlier moment", LandmarkGroup::FaceOval, kSlowGain, 0.3f, -0.05, 0.0f},
    {"nose", LandmarkGroup::Nose, kSlowGain, 0.15f, 0.05, 0.025f},
    {"upper lid", LandmarkGroup::RightUpperLid, kFastGain, 0.15f, 0.05, 0.025f},
    {"lower lid", LandmarkGroup::LeftLowerLid, kFastGain, 0.15f, 0.05, 0.025f},
    {"iris", LandmarkGroup::LeftIris, kFastGain, 0.15f, 0.05, 0.025f},
};

TEST(FaceTracker, ExtrapolatesOnlyFastPointsAndAtMostATenthSecondAhead) {
    const plsh::float2 direction{0.6f, 0.8f};
    for (const ExtrapolationCase& c : kExtrapolationCases) {
        SCOPED_TRACE(c.name);
        // Move one point so that its estimated velocity is c.speed face sizes per second.
        const float velocity = c.speed * kScale;
        const float step = velocity * 0.1f / c.derivativeGain;
        Landmarks before, moved;
        before.scale = moved.scale = kScale;
        group(before.groups, c.group) = {{200, 200}};
        group(moved.groups, c.group) = {{200 + step * direction.x, 200 + step * direction.y}};

        FaceTracker tracker;
        tracker.update(before, 1.0);
        tracker.update(moved, 1.1);
        const plsh::float2 smoothed = group(tracker.at(1.1)->groups, c.group)[0];
        const plsh::float2 ahead = group(tracker.at(1.1 + c.after)->groups, c.group)[0];
        EXPECT_NEAR(ahead.x - smoothed.x, velocity * direction.x * c.secondsAhead, 1e-3f);
        EXPECT_NEAR(ahead.y - smoothed.y, velocity * direction.y * c.secondsAhead, 1e-3f);
    }
}

// ---- Smoothing --------------------------------------------------------------------------

struct FollowCase {
    const char* name;
    LandmarkGroup group;
    float step;      // pixels moved in 0.1 s on a face 200 pixels wide
    float followed;  // share of the step the smoothed point makes
};

// The cutoff rises by 40 Hz per face size per second of the estimated speed.
const FollowCase kFollowCases[] = {
    {"small step is smoothed hard", LandmarkGroup::FaceOval, 1.0f, 0.5267877f},
    {"larger step is followed more", LandmarkGroup::FaceOval, 10.0f, 0.8456146f},
    {"fast step is followed closely", LandmarkGroup::FaceOval, 40.0f, 0.9524359f},
    {"lid reacts faster", LandmarkGroup::LeftUpperLid, 10.0f, 0.9103983f},
};

TEST(FaceTracker, PointsFollowFasterTheFasterTheyMove) {
    for (const FollowCase& c : kFollowCases) {
        SCOPED_TRACE(c.name);
        Landmarks before, moved;
        before.scale = moved.scale = kScale;
        group(before.groups, c.group) = {{200, 200}};
        group(moved.groups, c.group) = {{200 + c.step, 200}};
        FaceTracker tracker;
        tracker.update(before, 1.0);
        tracker.update(moved, 1.1);
        EXPECT_NEAR(group(tracker.at(1.1)->groups, c.group)[0].x, 200 + c.followed * c.step, 1e-3f);
    }
}

TEST(FaceTracker, FaceSizeIsSmoothedAtHalfAHertz) {
    FaceTracker tracker;
    tracker.update(face({}, 200.0f), 1.0);
    tracker.update(face({}, 300.0f), 1.1);
    EXPECT_NEAR(tracker.at(1.1)->scale, 223.9057f, 1e-3f);
}

// ---- Point count changes ----------------------------------------------------------------

TEST(FaceTracker, GroupWithANewPointCountFollowsItsRawPoints) {
    const std::pair<LandmarkGroup, Points> kChanges[] = {
        {LandmarkGroup::LeftUpperLid, {{140, 170}, {150, 160}, {170, 160}, {180, 170}}},
        {LandmarkGroup::Nose, {{190, 200}, {210, 200}}},
        {LandmarkGroup::LeftUpperLid, {}},
        {LandmarkGroup::RightIris, {{400, 160}, {400, 150}, {410, 160}, {400, 170}, {390, 160}}},
    };
    for (const auto& [changed, points] : kChanges) {
        SCOPED_TRACE(static_cast<int>(changed));
        FaceTracker tracker;
        tracker.update(face(), 1.0);
        Landmarks next = face({20, 0});
        group(next.groups, changed) = points;
        tracker.update(next, 1.5);

        const FaceTracker::Frame frame = *tracker.at(1.5);
        EXPECT_EQ(maxDistance(group(frame.groups, changed), points), 0.0f);
        EXPECT_GT(maxDistance(oval(frame.groups), oval(next.groups)), 0.1f);
    }
}

}  // namespace
}  // namespace plab::face
