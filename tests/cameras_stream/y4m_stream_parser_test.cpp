#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/cameras/stream/y4m_stream_parser.h"
#include "tests/cameras_stream/y4m_test_streams.h"

namespace lumetra {
namespace {

using testing::framePixels;
using ::testing::HasSubstr;
using ::testing::Optional;
using testing::y4mStream;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a parser made of a whole input handed over in pieces of `piece` bytes.
struct Parsed {
    bool header = false;
    std::vector<std::string> frames;
    std::string error;  // set when the parser found the stream invalid
};

Parsed parseInPieces(Y4mStreamParser& parser, std::string_view input, std::size_t piece) {
    Parsed parsed;
    for (std::size_t at = 0; at < input.size() && parsed.error.empty();) {
        std::string_view chunk = input.substr(at, piece);
        at += chunk.size();
        while (!chunk.empty()) {
            std::size_t used = 0;
            const auto event = parser.consume(bytesOf(chunk), used);
            EXPECT_LE(used, chunk.size());
            chunk.remove_prefix(used);
            if (event == Y4mStreamParser::Event::header) parsed.header = true;
            if (event == Y4mStreamParser::Event::frame) parsed.frames.push_back(textOf(parser.frame()));
            if (event == Y4mStreamParser::Event::invalid) {
                parsed.error = parser.error();
                break;
            }
            if (event == Y4mStreamParser::Event::needMore) {
                EXPECT_TRUE(chunk.empty());
            }
        }
    }
    return parsed;
}

TEST(Y4mStreamParser, FramesComeOutWholeWhateverPiecesTheBytesArriveIn) {
    const std::size_t frameBytes = 6 * 4 + 2 * 3 * 2;  // 6x4 4:2:0
    const std::string stream = y4mStream("YUV4MPEG2 W6 H4 F25:1 C420jpeg", frameBytes, 3);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{7}, std::size_t{31},
                              frameBytes + 6, stream.size()}) {
        Y4mStreamParser parser;
        const Parsed parsed = parseInPieces(parser, stream, piece);
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        EXPECT_TRUE(parsed.header);
        ASSERT_EQ(parsed.frames.size(), 3u) << "pieces of " << piece;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(parsed.frames[i], framePixels(frameBytes, i)) << "frame " << i;
        EXPECT_EQ(parser.frames(), 3u);
        EXPECT_EQ(parser.unfinished(), std::nullopt);
    }
}

TEST(Y4mStreamParser, StopsAfterTheHeaderAndAfterEachFrame) {
    const std::string header = "YUV4MPEG2 W2 H2 C444";
    const std::string stream = y4mStream(header, 12, 2);
    Y4mStreamParser parser;
    std::size_t used = 0;
    std::span<const std::uint8_t> rest = bytesOf(stream);

    EXPECT_EQ(parser.consume(rest, used), Y4mStreamParser::Event::header);
    EXPECT_EQ(used, header.size() + 1);
    EXPECT_TRUE(parser.hasHeader());
    EXPECT_EQ(parser.info().chroma, Y4mChroma::c444);
    rest = rest.subspan(used);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parser.consume(rest, used), Y4mStreamParser::Event::frame);
        EXPECT_EQ(used, 6u + 12u);
        EXPECT_EQ(textOf(parser.frame()), framePixels(12, i));
        rest = rest.subspan(used);
    }
    EXPECT_EQ(parser.consume(rest, used), Y4mStreamParser::Event::needMore);
    EXPECT_EQ(used, 0u);
}

TEST(Y4mStreamParser, FrameParametersAreIgnored) {
    Y4mStreamParser parser;
    const Parsed parsed = parseInPieces(parser, "YUV4MPEG2 W1 H1 C444 Im\nFRAME Itb XFOO=1\nabc", 4);
    ASSERT_EQ(parsed.frames.size(), 1u);
    EXPECT_EQ(parsed.frames[0], "abc");
}

TEST(Y4mStreamParser, MonoFramesGetNeutralChroma) {
    Y4mStreamParser parser;
    const std::string luma = framePixels(5 * 3, 4);
    const Parsed parsed = parseInPieces(parser, "YUV4MPEG2 W5 H3 Cmono\nFRAME\n" + luma + "FRAME\n" + luma, 3);
    ASSERT_EQ(parsed.frames.size(), 2u);
    for (const std::string& frame : parsed.frames) {
        ASSERT_EQ(frame.size(), 15u + 2 * 3 * 2);  // luma, then 3x2 Cb and Cr
        EXPECT_EQ(frame.substr(0, 15), luma);
        EXPECT_EQ(frame.substr(15), std::string(12, '\x80'));
    }
}

struct Damaged {
    std::string input;
    std::size_t frames;   // whole frames before the damage
    std::string message;  // the parser's error, in part
};

class DamagedStreams : public ::testing::TestWithParam<Damaged> {};

// Every piece size must give the same verdict (the excerpt quoted may be shorter when the
// wrong byte arrives alone): a stream is not judged by how it was read.
TEST_P(DamagedStreams, AreInvalidAfterTheirWholeFrames) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        Y4mStreamParser parser;
        const Parsed parsed = parseInPieces(parser, GetParam().input, piece);
        EXPECT_EQ(parsed.frames.size(), GetParam().frames) << "pieces of " << piece;
        EXPECT_THAT(parsed.error, HasSubstr(GetParam().message)) << "pieces of " << piece;
        // Once invalid, it stays so and takes nothing more.
        std::size_t used = 1;
        EXPECT_EQ(parser.consume(bytesOf("FRAME\n"), used), Y4mStreamParser::Event::invalid);
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(parser.unfinished(), std::nullopt);
    }
}

const std::string kTiny = "YUV4MPEG2 W2 H2 C420\n";  // 6 bytes a frame
const std::string kTinyFrame = "FRAME\nabcdef";

INSTANTIATE_TEST_SUITE_P(
    Y4mStreamParser, DamagedStreams,
    ::testing::Values(Damaged{"GIF89a", 0, "not a YUV4MPEG2 stream: it starts with 'G"},
                      Damaged{"YUV4MPEG2 W0 H2\n", 0, "frame size 0x2 is outside"},
                      Damaged{"YUV4MPEG2 W2 H2 " + std::string(1100, 'X'), 0,
                              "the stream header has no end of line within its first 1024 bytes"},
                      Damaged{kTiny + "FRAMX\n", 0, "the header of frame 1 is 'FRAMX', not a FRAME line"},
                      Damaged{kTiny + kTinyFrame + kTinyFrame + "FRAMES\n", 2, "the header of frame 3 is 'FRAMES'"},
                      Damaged{kTiny + kTinyFrame + "abcdef", 1, "the header of frame 2 is 'a"},
                      Damaged{kTiny + "FRAME " + std::string(1100, 'X'), 0,
                              "the header of frame 1 is 'FRAME XXXXXXXXXXXXXXXXXX...'"}));

TEST(Y4mStreamParser, HeaderLinesMayUseTheirWholeLengthButNoMore) {
    const std::string start = "YUV4MPEG2 W2 H2 X";
    const std::string longest = start + std::string(kY4mMaxLine - 1 - start.size(), 'x') + "\n";
    ASSERT_EQ(longest.size(), kY4mMaxLine);
    Y4mStreamParser fits;
    EXPECT_TRUE(parseInPieces(fits, longest, 100).header);
    Y4mStreamParser tooLong;
    const Parsed parsed = parseInPieces(tooLong, start + "x" + longest.substr(start.size()), 100);
    EXPECT_FALSE(parsed.header);
    EXPECT_THAT(parsed.error, HasSubstr("no end of line"));
}

TEST(Y4mStreamParser, WrongStreamsAreRejectedAtTheFirstWrongByte) {
    // No newline arrives, yet the parser need not wait for one.
    Y4mStreamParser parser;
    std::size_t used = 0;
    EXPECT_EQ(parser.consume(bytesOf("YUV4"), used), Y4mStreamParser::Event::needMore);
    EXPECT_EQ(parser.consume(bytesOf("JPEG"), used), Y4mStreamParser::Event::invalid);
    EXPECT_THAT(parser.error(), HasSubstr("it starts with 'YUV4JPEG'"));
}

struct CutOff {
    std::string input;
    std::optional<std::string> unfinished;
};

class CutOffStreams : public ::testing::TestWithParam<CutOff> {};

TEST_P(CutOffStreams, SayWhatWasCutOff) {
    Y4mStreamParser parser;
    const Parsed parsed = parseInPieces(parser, GetParam().input, 5);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parser.unfinished(), GetParam().unfinished);
}

INSTANTIATE_TEST_SUITE_P(
    Y4mStreamParser, CutOffStreams,
    ::testing::Values(CutOff{"", "the stream is empty: it has no YUV4MPEG2 header"},
                      CutOff{"YUV4MPEG2 W2", "the stream ended inside its header"}, CutOff{kTiny, std::nullopt},
                      CutOff{kTiny + kTinyFrame + kTinyFrame, std::nullopt},
                      CutOff{kTiny + kTinyFrame + kTinyFrame + "FRA",
                             "the stream ended inside the header of frame 3 (after 2 whole frames)"},
                      CutOff{kTiny + kTinyFrame + "FRAME\n",
                             "the stream ended inside frame 2 (after 1 whole frames): 0 of 6 bytes"},
                      CutOff{kTiny + kTinyFrame + kTinyFrame + "FRAME\nabcd",
                             "the stream ended inside frame 3 (after 2 whole frames): 4 of 6 bytes"}));

TEST(Y4mStreamParser, EachFrameReplacesTheLast) {
    // frame() is the newest frame only; its size never grows past one frame.
    const std::string stream = y4mStream("YUV4MPEG2 W4 H4 C420", 24, 4);
    Y4mStreamParser parser;
    std::span<const std::uint8_t> rest = bytesOf(stream);
    std::size_t used = 0;
    int frames = 0;
    while (!rest.empty()) {
        if (parser.consume(rest, used) == Y4mStreamParser::Event::frame) {
            EXPECT_EQ(textOf(parser.frame()), framePixels(24, frames));
            ++frames;
        }
        rest = rest.subspan(used);
    }
    EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace lumetra
