// Feeds arbitrary bytes through the YUV4MPEG2 stream parser twice: whole, and in pieces
// whose size follows from the input, so that header lines and frames split anywhere. Both
// readings must agree, every frame must be exactly one delivered frame long, and nothing
// may read past a buffer (AddressSanitizer checks every byte of each frame).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/cameras/stream/y4m_stream_parser.h"

namespace {

struct Outcome {
    bool header = false;
    bool invalid = false;
    std::vector<std::uint64_t> frames;  // a checksum of each frame

    bool operator==(const Outcome&) const = default;
};

std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t sum = 1469598103934665603ull;
    for (const std::uint8_t byte : bytes) sum = (sum ^ byte) * 1099511628211ull;
    return sum;
}

Outcome parse(std::span<const std::uint8_t> input, std::size_t piece) {
    lumetra::Y4mStreamParser parser;
    Outcome outcome;
    while (!input.empty() && !outcome.invalid) {
        std::span<const std::uint8_t> chunk = input.first(std::min(piece, input.size()));
        input = input.subspan(chunk.size());
        while (!chunk.empty()) {
            std::size_t used = 0;
            const auto event = parser.consume(chunk, used);
            if (used > chunk.size()) std::abort();
            chunk = chunk.subspan(used);
            if (event == lumetra::Y4mStreamParser::Event::header) {
                const lumetra::Y4mStreamInfo& info = parser.info();
                if (info.width < 1 || info.height < 1 || info.streamFrameBytes() > lumetra::kY4mMaxFrameBytes) {
                    std::abort();
                }
                outcome.header = true;
            } else if (event == lumetra::Y4mStreamParser::Event::frame) {
                if (parser.frame().size() != parser.info().deliveredFrameBytes()) std::abort();
                outcome.frames.push_back(checksum(parser.frame()));
            } else if (event == lumetra::Y4mStreamParser::Event::invalid) {
                if (parser.error().empty()) std::abort();
                outcome.invalid = true;
                break;
            } else if (!chunk.empty()) {
                std::abort();  // needMore must mean that every byte was taken
            }
        }
    }
    if (!outcome.invalid) (void)parser.unfinished();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const Outcome whole = parse(input, input.size() + 1);
    const Outcome pieces = parse(input, 1 + size % 61);
    if (!(whole == pieces)) std::abort();
    return 0;
}
