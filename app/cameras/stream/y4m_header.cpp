#include "app/cameras/stream/y4m_header.h"

#include <array>
#include <cstdio>

#include "app/capture_api/camera_types.h"
#include "app/capture/frame_conversion.h"

namespace lumetra {

namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";
constexpr std::string_view kFrameMagic = "FRAME";

// Digits only, no sign; nothing for an empty text or another character. Values of more
// than 18 digits come out as kHuge, which every limit below rejects.
constexpr std::int64_t kHuge = 1'000'000'000'000'000'000;
std::optional<std::int64_t> parseDigits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value < kHuge / 10 ? value * 10 + (c - '0') : kHuge;
    }
    return value;
}

struct Ratio {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

// "n:d" of two 32-bit counts (rates are 32-bit in the rest of the program).
std::optional<Ratio> parseRatio(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto numerator = parseDigits(text.substr(0, colon));
    const auto denominator = parseDigits(text.substr(colon + 1));
    if (!numerator || !denominator || *numerator > INT32_MAX || *denominator > INT32_MAX) return std::nullopt;
    return Ratio{static_cast<std::int32_t>(*numerator), static_cast<std::int32_t>(*denominator)};
}

constexpr const char* kRatioShape = " is not n:d (two whole numbers up to 2147483647)";

std::optional<Y4mChroma> chromaNamed(std::string_view name) {
    if (name == "420jpeg" || name == "420paldv" || name == "420mpeg2" || name == "420") return Y4mChroma::c420;
    if (name == "422") return Y4mChroma::c422;
    if (name == "444") return Y4mChroma::c444;
    if (name == "mono") return Y4mChroma::mono;
    return std::nullopt;
}

const char* chromaName(Y4mChroma chroma) {
    switch (chroma) {
        case Y4mChroma::c420:
            return "4:2:0";
        case Y4mChroma::c422:
            return "4:2:2";
        case Y4mChroma::c444:
            return "4:4:4";
        case Y4mChroma::mono:
            return "mono";
    }
    return "?";
}

Y4mHeaderResult failure(std::string message) { return {std::nullopt, std::move(message)}; }

std::string quoted(std::string_view text) { return "'" + printableExcerpt(text) + "'"; }

// A text that may not yet be complete matches the start of `whole`, or `whole` followed by
// one of the separators.
bool couldStart(std::string_view start, std::string_view whole) {
    if (start.size() <= whole.size()) return whole.substr(0, start.size()) == start;
    if (start.substr(0, whole.size()) != whole) return false;
    const char next = start[whole.size()];
    return next == ' ' || next == '\n';
}

}  // namespace

PixelFormat Y4mStreamInfo::pixelFormat() const {
    switch (chroma) {
        case Y4mChroma::c422:
            return PixelFormat::i422;
        case Y4mChroma::c444:
            return PixelFormat::i444;
        case Y4mChroma::c420:
        case Y4mChroma::mono:
            break;
    }
    return PixelFormat::i420;
}

YuvMatrix Y4mStreamInfo::matrix() const {
    const bool hd = height >= 720;
    if (fullRange) return hd ? YuvMatrix::bt709Full : YuvMatrix::bt601Full;
    return hd ? YuvMatrix::bt709 : YuvMatrix::bt601;
}

std::size_t Y4mStreamInfo::deliveredFrameBytes() const {
    return frameBytesNeeded(pixelFormat(), width, height, width).value_or(0);
}

std::size_t Y4mStreamInfo::streamFrameBytes() const {
    if (chroma == Y4mChroma::mono) return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return deliveredFrameBytes();
}

NativeType Y4mStreamInfo::nativeType() const {
    return NativeType{pixelFormat(), width, height, fpsNumerator, fpsDenominator, matrix()};
}

Y4mHeaderResult parseY4mHeader(std::string_view line) {
    if (!couldStart(line.substr(0, kMagic.size() + 1), kMagic) || line.size() < kMagic.size()) {
        return failure("not a YUV4MPEG2 stream: it starts with " + quoted(line) + " instead of 'YUV4MPEG2'");
    }
    Y4mStreamInfo info;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::string_view widthText;
    std::string_view heightText;
    std::string_view rest = line.substr(kMagic.size());
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        if (token.empty()) continue;  // doubled spaces
        const std::string_view value = token.substr(1);
        switch (token[0]) {
            case 'W':
            case 'H': {
                const bool isWidth = token[0] == 'W';
                const auto count = parseDigits(value);
                if (!count) {
                    return failure(std::string("the stream header's ") + (isWidth ? "width " : "height ") +
                                   quoted(token) + " is not a whole number");
                }
                (isWidth ? width : height) = *count;
                (isWidth ? widthText : heightText) = value;
                break;
            }
            case 'F': {
                const auto rate = parseRatio(value);
                if (!rate) return failure("the stream header's frame rate " + quoted(token) + kRatioShape);
                // 0:0 means unknown; a rate with a zero part is no more usable than that.
                const bool usable = rate->numerator > 0 && rate->denominator > 0;
                info.fpsNumerator = usable ? rate->numerator : 0;
                info.fpsDenominator = usable ? rate->denominator : 0;
                break;
            }
            case 'I':
                if (value.size() != 1 || std::string_view("ptbm?").find(value[0]) == std::string_view::npos) {
                    return failure("the stream header's interlacing " + quoted(token) +
                                   " is not one of Ip, It, Ib, Im, I?");
                }
                break;
            case 'A':
                if (!parseRatio(value)) {
                    return failure("the stream header's pixel aspect ratio " + quoted(token) + kRatioShape);
                }
                break;
            case 'C': {
                const auto chroma = chromaNamed(value);
                if (!chroma) {
                    return failure("the stream's colour space " + quoted(token) +
                                   " is not supported (C420jpeg, C420paldv, C420mpeg2, C420, C422, C444 and Cmono "
                                   "are, all with 8-bit samples)");
                }
                info.chroma = *chroma;
                break;
            }
            case 'X':
                if (value == "COLORRANGE=FULL") info.fullRange = true;
                if (value == "COLORRANGE=LIMITED") info.fullRange = false;
                break;
            default:
                break;  // a parameter of a later version of the format
        }
    }
    if (!width || !height) {
        return failure(std::string("the stream header gives no ") + (!width ? "width (W)" : "height (H)"));
    }
    if (!validFrameSize(*width, *height)) {
        return failure("the stream's frame size " + printableExcerpt(widthText) + "x" + printableExcerpt(heightText) +
                       " is outside 1.." + std::to_string(kMaxFrameSide) + " on a side");
    }
    info.width = static_cast<std::int32_t>(*width);
    info.height = static_cast<std::int32_t>(*height);
    if (info.streamFrameBytes() > kY4mMaxFrameBytes) {
        return failure("a " + std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
                       chromaName(info.chroma) + " frame needs " + std::to_string(info.streamFrameBytes()) +
                       " bytes, more than the " + std::to_string(kY4mMaxFrameBytes >> 20) + " MiB a stream may use");
    }
    return {info, {}};
}

bool isY4mFrameHeader(std::string_view line) {
    return line == kFrameMagic ||
           (line.size() > kFrameMagic.size() && line.substr(0, kFrameMagic.size()) == kFrameMagic &&
            line[kFrameMagic.size()] == ' ');
}

bool couldStartY4mHeader(std::string_view start) { return couldStart(start, kMagic); }

bool couldStartY4mFrameHeader(std::string_view start) { return couldStart(start, kFrameMagic); }

std::string printableExcerpt(std::string_view bytes, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", c);
            text += escaped.data();
        }
    }
    if (bytes.size() > limit) text += "...";
    return text;
}

}  // namespace lumetra
