// libmediapipe (.so, .dll) as the program uses it: loaded by its full path from the build's
// bin folder and driven only through its seven C calls, with the option and result records
// built and read byte by byte at their fixed offsets. Real photos: the astronaut portrait, turned, scaled and
// mirrored (the expected points transformed alike), crops without a face, and a face followed
// from one picture into the next; then every kind of bad input, which must give a non-zero
// result and an error text, never a crash.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/face_pictures.h"
#include "tests/support/loaded_library.h"

namespace {

// --- the library's calls, declared as the program declares them ------------------------------

using CreateFn = int (*)(const void* options, void** landmarker, char** error);
using DetectFn = int (*)(void* landmarker, void* image, const void* processing, void* result, char** error);
using CloseFn = int (*)(void* landmarker, char** error);
using CloseResultFn = void (*)(void* result);
using ImageCreateFn = int (*)(int format, int width, int height, const std::uint8_t* pixels, int bytes, void** image,
                              char** error);
using ImageFreeFn = void (*)(void* image);
using ErrorFreeFn = void (*)(char* error);

// Sizes and strides of the library's binary records. They have to match the library's own layout
// exactly: too small a buffer would let a call write past its end, and a wrong stride would read
// every list or landmark after the first from the wrong place.
constexpr std::size_t kOptionsBytes = 88;
constexpr std::size_t kResultBytes = 48;
constexpr std::size_t kListBytes = 16;
constexpr std::size_t kLandmarkBytes = 40;
constexpr int kFormatRgb = 1;

// The type of the argument decides how many bytes are written, so callers spell it out:
// std::int32_t{1} writes four bytes and a pointer writes its full width. Nothing checks that
// offset plus size stays within the record.
template <typename T>
void put(std::uint8_t* record, std::size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Counterpart of put: copying through memcpy reads a value at any byte offset without alignment or
// aliasing trouble. T cannot be deduced from the arguments, so each caller names it.
template <typename T>
T get(const std::uint8_t* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The function pointers are looked up through handle and belong with it, so a fixture keeps the
// whole struct for as long as it makes calls. They stay null until load has bound them.
struct Library {
    std::unique_ptr<lumetra::testing::LoadedLibrary> handle;
    CreateFn create = nullptr;
    DetectFn detect = nullptr;
    CloseFn close = nullptr;
    CloseResultFn closeResult = nullptr;
    ImageCreateFn imageCreate = nullptr;
    ImageFreeFn imageFree = nullptr;
    ErrorFreeFn errorFree = nullptr;

    // A fatal assertion leaves only the function it stands in, so after a missing export load
    // still goes on to bind the remaining names and reports each one that is absent.
    template <typename Fn>
    void bind(Fn& fn, const char* name) {
        // The cast takes the signature on trust: the compiler cannot compare Fn with the real
        // export, so a changed C declaration has to be carried over to the aliases above by hand.
        fn = reinterpret_cast<Fn>(handle->function(name));
        ASSERT_NE(fn, nullptr) << name << " is not exported";
    }

    void load() {
        const std::string path = std::string(LUMETRA_BIN_DIR) + "/" + lumetra::testing::kLandmarkerLibraryFile;
        handle = std::make_unique<lumetra::testing::LoadedLibrary>(path);
        // Stops before any lookup when the library did not open. The pointers then keep their null
        // defaults, which is what the component fixture's SetUp tests for.
        ASSERT_TRUE(handle->opened()) << path << ": " << handle->error();
        bind(create, "MpFaceLandmarkerCreate");
        bind(detect, "MpFaceLandmarkerDetectImage");
        bind(close, "MpFaceLandmarkerClose");
        bind(closeResult, "MpFaceLandmarkerCloseResult");
        bind(imageCreate, "MpImageCreateFromUint8Data");
        bind(imageFree, "MpImageFree");
        bind(errorFree, "MpErrorFree");
    }
};

// A file that cannot be opened gives an empty vector, not an error, so callers have to test for
// that themselves. The braces pick the iterator-range constructor, since a stream iterator does
// not convert to a byte.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The options record as the program fills it.
std::array<std::uint8_t, kOptionsBytes> options(const void* model, std::uint32_t modelBytes) {
    // Zeroed first, so that every field not set below reaches the library as zero or null, among
    // them the model path at offset 16. The record stores only the model's address, so the bytes
    // must outlive the call that reads it.
    alignas(8) std::array<std::uint8_t, kOptionsBytes> record{};
    put(record.data(), 0, model);
    put(record.data(), 8, modelBytes);
    put(record.data(), 56, std::int32_t{1});  // single images
    put(record.data(), 60, std::int32_t{1});  // one face
    // The f suffix matters: a plain 0.5 is a double, and put would write eight bytes and run over
    // the next field.
    put(record.data(), 64, 0.5f);
    put(record.data(), 68, 0.5f);
    put(record.data(), 72, 0.5f);
    return record;
}

namespace lt = lumetra::testing;
using Point = lt::PicturePoint;

// --- photos and where their points should be --------------------------------------------------

lt::Image8 astronaut() { return lt::loadPicture(std::string(LUMETRA_TEST_DATA) + "/astronaut.png"); }

// Measured on the portrait (512 x 512, pixels): eye corners, mouth corners, chin, iris centres.
struct KeyPoint {
    // Landmark numbers go with a side of the face as it appears in the picture. In a mirrored
    // photo the spot measured for 33 is therefore reported as 263, while the chin, 152, lies on
    // the middle line and maps to itself.
    int index;
    int mirrored;  // the same place on the other side of the face
    Point at;
};
constexpr KeyPoint kKeyPoints[] = {
    {33, 263, {194.1, 101.0}},  {133, 362, {213.2, 103.6}}, {362, 133, {237.1, 104.8}},
    {263, 33, {256.3, 104.3}},  {61, 291, {202.7, 139.2}},  {291, 61, {246.2, 142.1}},
    {152, 152, {222.5, 175.2}}, {468, 473, {203.4, 101.1}}, {473, 468, {246.5, 103.4}},
};
// Around the face, hair to chin and ear to ear, with room to spare: every point lies inside.
constexpr Point kFaceBox[] = {{150, 40}, {300, 40}, {300, 215}, {150, 215}};

// Works for either winding, because mirroring a photo reverses the order of the box's corners: the
// signs only have to agree with one another, not be positive.
bool inside(const std::array<Point, 4>& quad, Point p) {
    // Convex quadrilateral: the point is on the same side of all four edges.
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point a = quad[i];
        const Point b = quad[(i + 1) % 4];
        // Cross product of the edge with the line from its start to the point. For the top edge
        // (150, 40) to (300, 40) and the chin (222.5, 175.2) it is 150 * 135.2 - 0 * 72.5 = 20280,
        // so the sign is 1. A product of zero counts as -1.
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// --- the fixture: library, bundle and a landmarker -----------------------------------------

struct Detection {
    // The library's own result code, or -1 from detect when no image could be made. Zero with an
    // empty faces list means the call worked and found nobody.
    int status = 0;
    std::vector<std::vector<Point>> faces;  // pixels
};

// Library and bundle are loaded once for the suite and shared, while each test gets a landmarker
// of its own from SetUp. That keeps a face followed in one test from leaking into the next.
class MediapipeComponent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library_ = new Library;
        library_->load();
        // The program reads the bundle from beside the library.
        bundle_ = new std::vector<std::uint8_t>(readFile(std::string(LUMETRA_BIN_DIR) + "/face_landmarker.task"));
    }

    static void TearDownTestSuite() {
        delete library_;
        delete bundle_;
    }

    void SetUp() override {
        // A library that failed to load leaves create null, and calling through it would crash the
        // run instead of failing the test.
        ASSERT_NE(library_->create, nullptr);
        ASSERT_FALSE(bundle_->empty()) << "face_landmarker.task is missing from " << LUMETRA_BIN_DIR;
        // The record points into bundle_, which stays in place until the suite is torn down, so
        // the address is good for as long as any landmarker of these tests exists.
        const auto record = options(bundle_->data(), static_cast<std::uint32_t>(bundle_->size()));
        char* error = nullptr;
        ASSERT_EQ(library_->create(record.data(), &landmarker_, &error), 0) << (error ? error : "");
        ASSERT_NE(landmarker_, nullptr);
        EXPECT_EQ(error, nullptr);
    }

    // Also called by hand in the middle of a test to get a fresh landmarker. SetUp must follow
    // such a call, because landmarker_ still holds the closed handle until create overwrites it.
    void TearDown() override {
        if (landmarker_ == nullptr) return;
        char* error = nullptr;
        EXPECT_EQ(library_->close(landmarker_, &error), 0);
        if (error != nullptr) library_->errorFree(error);
    }

    // Runs one picture through image creation, detection and release, and copies the points into
    // ordinary vectors so that tests never hold library memory. It uses the fixture's landmarker,
    // so consecutive calls in a test build on one another.
    Detection detect(const lt::Image8& rgb) {
        Detection out;
        void* image = nullptr;
        char* error = nullptr;
        const int bytes = static_cast<int>(rgb.pixels().size());
        EXPECT_EQ(library_->imageCreate(kFormatRgb, rgb.width(), rgb.height(), rgb.data(), bytes, &image, &error), 0);
        if (error != nullptr) library_->errorFree(error);
        // Without an image there is nothing to detect in and nothing to release, so this early
        // return skips both clean-up calls below.
        if (image == nullptr) return {-1, {}};

        // Starts as zeros, so if a failed call leaves the record untouched the face count reads as
        // 0 and the null list pointer is never followed.
        alignas(8) std::array<std::uint8_t, kResultBytes> result{};
        out.status = library_->detect(landmarker_, image, nullptr, result.data(), &error);
        if (error != nullptr) {
            ADD_FAILURE() << error;
            library_->errorFree(error);
        }
        // The result holds a pointer to an array of lists at offset 0 and their number at offset
        // 8. Each list has the same shape, pointing to its landmarks, so the two loops below walk
        // two levels of pointers.
        const auto* lists = get<const std::uint8_t*>(result.data(), 0);
        const auto count = get<std::uint32_t>(result.data(), 8);
        for (std::uint32_t f = 0; f < count; ++f) {
            const std::uint8_t* list = lists + f * kListBytes;
            const auto* landmarks = get<const std::uint8_t*>(list, 0);
            const auto points = get<std::uint32_t>(list, 8);
            std::vector<Point> face;
            for (std::uint32_t i = 0; i < points; ++i) {
                // Landmarks lie 40 bytes apart, so number 33 starts at byte 1320 of its list. Only
                // the two floats at its start, x and y, are read.
                const std::uint8_t* l = landmarks + i * kLandmarkBytes;
                // Coordinates come as fractions of the picture's size and are scaled to pixels
                // here: x = 0.5 in a picture 512 wide becomes 256. Width and height are applied
                // separately, so pictures that are not square work too.
                face.push_back({double{get<float>(l, 0)} * rgb.width(), double{get<float>(l, 4)} * rgb.height()});
            }
            out.faces.push_back(std::move(face));
        }
        // Must come after the loops, since lists and landmarks point into memory that belongs to
        // the result. The image is released last, once nothing uses it.
        library_->closeResult(result.data());
        library_->imageFree(image);
        return out;
    }

    // Static because the suite-level set-up runs before any test object exists. Only landmarker_
    // belongs to a single test.
    static Library* library_;
    static std::vector<std::uint8_t>* bundle_;
    void* landmarker_ = nullptr;
};

Library* MediapipeComponent::library_ = nullptr;
std::vector<std::uint8_t>* MediapipeComponent::bundle_ = nullptr;

TEST_F(MediapipeComponent, FindsTheFaceAndItsKeyPointsInEveryVariantOfThePortrait) {
    for (const lt::PortraitVariant& photo : lt::portraitVariants(astronaut())) {
        SCOPED_TRACE(photo.name);
        // Each variant looked at afresh: a followed face would carry over between pictures of
        // one size.
        TearDown();
        // Gives this variant a new landmarker. The one from the last variant is closed by the
        // framework's own TearDown after the test.
        SetUp();
        const Detection found = detect(photo.image);
        ASSERT_EQ(found.status, 0);
        ASSERT_EQ(found.faces.size(), 1u);
        const std::vector<Point>& points = found.faces[0];
        // Guards the indexing below as well as the model's output: the iris centres are numbers
        // 468 and 473, which a shorter list would not contain.
        ASSERT_EQ(points.size(), 478u);

        std::array<Point, 4> box;
        // The corners go through the same transform as the photo. In a turned variant the box need
        // not be upright, which is why inside tests a general quadrilateral rather than x and y
        // ranges.
        for (std::size_t i = 0; i < 4; ++i) box[i] = photo.toVariant(kFaceBox[i]);
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_TRUE(std::isfinite(points[i].x) && std::isfinite(points[i].y)) << "point " << i;
            EXPECT_TRUE(inside(box, points[i])) << "point " << i << " at " << points[i].x << ", " << points[i].y;
        }

        // A few pixels of the original's size: the network's own spread on this photo is about
        // 2.4 pixels between its variants.
        const double tolerance = 4.5 * std::max(photo.scale, 0.75);
        double sum = 0, worst = 0;
        for (const KeyPoint& k : kKeyPoints) {
            const Point expected = photo.toVariant(k.at);
            // The expected place always comes from the original measurement, and only the landmark
            // number is swapped. Comparing k.index in a mirrored photo would measure the distance
            // to the opposite eye or mouth corner.
            const Point got = points[static_cast<std::size_t>(photo.mirrored ? k.mirrored : k.index)];
            const double distance = std::hypot(got.x - expected.x, got.y - expected.y);
            sum += distance;
            worst = std::max(worst, distance);
            EXPECT_LE(distance, tolerance) << "point " << k.index << " at " << got.x << ", " << got.y << ", expected "
                                           << expected.x << ", " << expected.y;
        }
        std::printf("%-16s key points: mean %.2f px, max %.2f px\n", photo.name.c_str(), sum / std::size(kKeyPoints), worst);
    }
}

// Finding nobody is a successful result, so the status has to be 0 here too. A non-zero status is
// reserved for input the library refuses.
TEST_F(MediapipeComponent, FindsNoFaceWhereThereIsNone) {
    std::vector<lt::NamedPicture> pictures = lt::portraitWithoutFace(astronaut());
    pictures.push_back({"plain_grey", lt::plain(320, 240, 128)});
    for (const lt::NamedPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Detection found = detect(picture.image);
        EXPECT_EQ(found.status, 0);
        EXPECT_TRUE(found.faces.empty());
    }
}

// All four detections share one landmarker and their order is the test: find the face, follow it,
// lose it, find it again. A fresh landmarker in between would leave nothing to follow.
TEST_F(MediapipeComponent, FollowsAFaceIntoTheNextPictureAndLetsItGoWhenItLeaves) {
    const lt::Image8 photo = astronaut();
    const Detection first = detect(photo);
    ASSERT_EQ(first.faces.size(), 1u);
    // The same picture again: the face is followed from its own points and stays put.
    const Detection second = detect(photo);
    ASSERT_EQ(second.faces.size(), 1u);
    // The largest shift of any one point decides, not the mean, so a single landmark that jumps
    // fails the test. A small shift is allowed because the second run starts from the first run's
    // points rather than from a new search.
    double worst = 0;
    for (std::size_t i = 0; i < first.faces[0].size(); ++i) {
        worst = std::max(worst, std::hypot(first.faces[0][i].x - second.faces[0][i].x,
                                           first.faces[0][i].y - second.faces[0][i].y));
    }
    EXPECT_LT(worst, 3.0);
    // A picture of the same size without the face: nothing is left behind.
    EXPECT_TRUE(detect(lt::plain(photo.width(), photo.height(), 40)).faces.empty());
    // Losing the face must not leave the landmarker stuck: the same handle has to pick it up again
    // when it returns.
    EXPECT_EQ(detect(photo).faces.size(), 1u);
}

// --- bad input ----------------------------------------------------------------------------

// Our container's layout (magic, version, named entries with sizes, FNV-1a checksum), written
// out here so that a bundle can be taken apart and put together with one entry spoilt.
using Entries = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// All headers come first and all data after them, in the same order. One entry "readme.txt"
// holding "hi" gives 16 bytes of preamble, 15 of header (1 + 10 + 4), 2 of data and 8 of checksum,
// 41 in all. A name's length is stored in one byte, so names may have at most 255 characters.
std::vector<std::uint8_t> containerWith(const Entries& entries) {
    std::vector<std::uint8_t> out = {'L', 'U', 'M', 'F', 'M', 'E', 'S', 'H'};
    const auto putU32 = [&](std::uint32_t v) {
        // Lowest byte first, whatever the machine's own byte order: 5000, or 0x1388, is written as
        // 88 13 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    putU32(1);
    putU32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, data] : entries) {
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        putU32(static_cast<std::uint32_t>(data.size()));
    }
    for (const auto& entry : entries) out.insert(out.end(), entry.second.begin(), entry.second.end());
    // The hash covers everything written so far, magic and headers included, so it must be
    // computed after the data and before its own eight bytes are appended. The multiplication is
    // meant to wrap at 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : out) hash = (hash ^ b) * 0x100000001b3ull;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(hash >> (8 * i)));
    return out;
}

// Inverse of containerWith for an intact bundle. Magic, version and checksum are skipped without a
// check, so this is no test of validity.
Entries entriesOf(const std::vector<std::uint8_t>& bundle) {
    std::size_t pos = 8;
    // Each call moves pos on by four bytes, so the order of the calls is the order of the fields.
    // The byte is widened before the shift so that the top one lands in bits 24 to 31 of an
    // unsigned value.
    const auto u32 = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{bundle.at(pos++)} << (8 * i);
        return v;
    };
    u32();  // version
    Entries entries(u32());
    // The data begins only after the last header, so the sizes are kept from the first pass and
    // used in the second to cut it into entries.
    std::vector<std::uint32_t> sizes;
    for (auto& entry : entries) {
        const std::size_t length = bundle.at(pos++);
        entry.first.assign(bundle.begin() + static_cast<long>(pos), bundle.begin() + static_cast<long>(pos + length));
        pos += length;
        sizes.push_back(u32());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].second.assign(bundle.begin() + static_cast<long>(pos), bundle.begin() + static_cast<long>(pos + sizes[i]));
        pos += sizes[i];
    }
    return entries;
}

// The C++ standard fixes the sequence of mt19937 for a given seed, so a failing case sees the same
// bytes on each run and platform. Each byte is the low eight bits of one draw.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Needs no landmarker, since each test expects a create call to be refused. It loads its own
// Library, independent of the other fixture's.
class MediapipeBadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library_ = new Library;
        library_->load();
    }
    static void TearDownTestSuite() {
        delete library_;
    }

    // A failed call: non-zero, an error text with something in it, handle left empty.
    void expectFailure(int status, char* error, void* handle) {
        EXPECT_NE(status, 0);
        // Callers set the handle to null before the call, so this checks that a refused call did
        // not hand out an object that nobody would release.
        EXPECT_EQ(handle, nullptr);
        // Fatal, because strlen on a null pointer would crash the test. The text belongs to the
        // caller after a failed call and is given back with errorFree.
        ASSERT_NE(error, nullptr);
        EXPECT_GT(std::strlen(error), 0u);
        library_->errorFree(error);
    }

    static Library* library_;
};

Library* MediapipeBadInput::library_ = nullptr;

TEST_F(MediapipeBadInput, RefusesBundlesThatAreNotOursOrDamaged) {
    const std::vector<std::uint8_t> real = readFile(std::string(LUMETRA_BIN_DIR) + "/face_landmarker.task");
    ASSERT_FALSE(real.empty());
    std::vector<std::uint8_t> flipped = real;
    // Flips exactly one bit in the middle of the file and keeps the length, so the stored checksum
    // no longer agrees with the contents.
    flipped[flipped.size() / 2] ^= 0x40;
    std::vector<std::uint8_t> oversized = real;
    // The real bundle followed by zeros up to 33 MiB, which is 34603008 bytes. The front still
    // looks like a proper container.
    oversized.resize(33u << 20);
    // One real byte gives the zero-length case a pointer that is not null. An empty vector's
    // data() may be null, which would test the null-pointer refusal instead.
    const std::vector<std::uint8_t> aByte(1, 0);
    const auto size = [](const std::vector<std::uint8_t>& v) { return static_cast<std::uint32_t>(v.size()); };
    const std::vector<std::uint8_t> random = randomBytes(4096, 7);
    // Our container, intact, around one network or description that is not what it should be.
    const auto spoilt = [&](const char* entry, std::vector<std::uint8_t> replacement) {
        Entries entries = entriesOf(real);
        bool replaced = false;
        for (auto& e : entries) {
            if (e.first == entry) {
                e.second = replacement;
                replaced = true;
            }
        }
        // Without a matching name the rebuilt bundle would be a good one, and the case would fail
        // for a misleading reason.
        EXPECT_TRUE(replaced) << entry;
        return containerWith(entries);
    };
    const Entries realEntries = entriesOf(real);
    // Taken by position: the first entry is used as the detector and the second as the landmark
    // network. Both are references into realEntries, which must stay alive while they are used.
    const std::vector<std::uint8_t>& detectorBytes = realEntries.at(0).second;
    const std::vector<std::uint8_t>& landmarkBytes = realEntries.at(1).second;
    const std::vector<std::uint8_t> badDetector = spoilt("face_detection_short_range.tflite", randomBytes(5000, 1));
    const std::vector<std::uint8_t> badLandmarks = spoilt("face_landmark_with_attention.tflite", randomBytes(5000, 2));
    const std::vector<std::uint8_t> cutLandmarks = spoilt(
        "face_landmark_with_attention.tflite", {landmarkBytes.begin(), landmarkBytes.begin() + landmarkBytes.size() / 2});
    // The next two bundles hold networks that are intact but in the wrong place, so loading them
    // is not enough to notice: the library has to check that a network suits its role.
    const std::vector<std::uint8_t> landmarksAreTheDetector = spoilt("face_landmark_with_attention.tflite", detectorBytes);
    const std::vector<std::uint8_t> detectorIsTheLandmarks = spoilt("face_detection_short_range.tflite", landmarkBytes);
    const std::vector<std::uint8_t> empty = containerWith({{"readme.txt", {'h', 'i'}}});

    const struct {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        // Kept apart from the vector so that a case can pass a different length. The truncated one
        // uses the real bytes with one fewer, which cuts off the last byte of the checksum.
        std::uint32_t count;  // the byte count passed with them
    } cases[] = {
        {"zero_bytes", aByte, 0},
        {"33_mib", oversized, size(oversized)},
        {"random_bytes", random, size(random)},
        {"truncated", real, size(real) - 1},
        {"one_bit_flipped", flipped, size(flipped)},
        {"detector_that_does_not_load", badDetector, size(badDetector)},
        {"landmarks_that_do_not_load", badLandmarks, size(badLandmarks)},
        {"landmarks_cut_in_half", cutLandmarks, size(cutLandmarks)},
        {"landmarks_that_are_the_detector", landmarksAreTheDetector, size(landmarksAreTheDetector)},
        {"detector_that_is_the_landmarks", detectorIsTheLandmarks, size(detectorIsTheLandmarks)},
        {"no_networks", empty, size(empty)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = options(c.bytes.data(), c.count);
        void* landmarker = nullptr;
        char* error = nullptr;
        const int status = library_->create(record.data(), &landmarker, &error);
        expectFailure(status, error, landmarker);
    }
}

TEST_F(MediapipeBadInput, RefusesANullModelPointer) {
    // The count is plausible and not zero, so only the null pointer can be the reason for the
    // refusal.
    const auto record = options(nullptr, 1000);
    void* landmarker = nullptr;
    char* error = nullptr;
    const int status = library_->create(record.data(), &landmarker, &error);
    expectFailure(status, error, landmarker);
}

TEST_F(MediapipeBadInput, RefusesOptionsItDoesNotSupport) {
    const std::vector<std::uint8_t> bundle = readFile(std::string(LUMETRA_BIN_DIR) + "/face_landmarker.task");
    const char* path = "face_landmarker.task";
    const struct {
        const char* name;
        std::size_t offset;
        // Raw bytes, lowest first, since the fields differ in type. Four bytes of 0xff read as the
        // integer -1, and 0, 0, 0xc0, 0x7f is the float pattern 0x7fc00000, a NaN. A NaN compares
        // false with everything, so a check that only asks for values below 0 or above 1 would let
        // it through.
        std::array<std::uint8_t, 8> value;  // the bytes written there
        std::size_t bytes;
    } cases[] = {
        {"video_running_mode", 56, {2}, 4},
        {"no_faces", 60, {0}, 4},
        {"negative_faces", 60, {0xff, 0xff, 0xff, 0xff}, 4},
        {"detection_confidence_above_1", 64, {0, 0, 0xc0, 0x3f}, 4},  // 1.5f
        {"presence_confidence_nan", 68, {0, 0, 0xc0, 0x7f}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a complete set of options and overwrites one field, so the refusal
        // can be put down to that field alone.
        auto record = options(bundle.data(), static_cast<std::uint32_t>(bundle.size()));
        std::memcpy(record.data() + c.offset, c.value.data(), c.bytes);
        void* landmarker = nullptr;
        char* error = nullptr;
        const int status = library_->create(record.data(), &landmarker, &error);
        expectFailure(status, error, landmarker);
    }
    // A model path instead of the bytes.
    auto record = options(nullptr, 0);
    // The path is stored as a pointer at offset 16, with the model pointer and byte count left at
    // zero, so the path is the only source of a model the library is offered.
    put(record.data(), 16, path);
    void* landmarker = nullptr;
    char* error = nullptr;
    const int status = library_->create(record.data(), &landmarker, &error);
    expectFailure(status, error, landmarker);
}

TEST_F(MediapipeBadInput, RefusesImagesItCannotRead) {
    // Large enough for the greediest case, 64 * 48 * 4 = 12288 bytes, so the other cases with this
    // pointer stay within the buffer even if the library reads all it was promised.
    const std::vector<std::uint8_t> pixels(64 * 48 * 4, 100);
    const struct {
        const char* name;
        int format, width, height;
        const std::uint8_t* data;
        int bytes;
    } cases[] = {
        {"four_channels", 2, 64, 48, pixels.data(), 64 * 48 * 4},
        {"grey", 3, 64, 48, pixels.data(), 64 * 48},
        {"format_zero", 0, 64, 48, pixels.data(), 64 * 48 * 3},
        {"too_few_bytes", kFormatRgb, 64, 48, pixels.data(), 64 * 48 * 3 - 1},
        {"zero_width", kFormatRgb, 0, 48, pixels.data(), 0},
        {"negative_height", kFormatRgb, 64, -48, pixels.data(), 64 * 48 * 3},
        {"null_pixels", kFormatRgb, 64, 48, nullptr, 64 * 48 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* image = nullptr;
        char* error = nullptr;
        const int status = library_->imageCreate(c.format, c.width, c.height, c.data, c.bytes, &image, &error);
        expectFailure(status, error, image);
    }
}

}  // namespace
