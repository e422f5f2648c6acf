/*
 * Checks the scan that looks through a PNG's chunk headers before decoding, for lengths the file
 * cannot hold and for too much text, profile and metadata. Files are strings put together from
 * pngHeaderOnly, pngChunk and claimedChunk, and problemOf feeds them to pngChunkProblem through a
 * read callback. The result is a message or nullopt, and messages are compared word for word.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/photo/png_chunks.h"
#include "tests/photo/photo_fixtures.h"

namespace lumetra {
namespace {

using testing::appendBigEndian32;
using testing::pngChunk;
using testing::pngHeaderOnly;

// After the signature and IHDR: where the chunks before the pixel data go.
constexpr std::size_t kAfterHeader = 8 + 25;

// IHDR takes 25 bytes: length 4, type 4, data 13, CRC 4. In nested calls the outer chunk ends up
// first, as each one is inserted directly after IHDR.
std::string withChunk(std::string png, const std::string& chunk) { return png.insert(kAfterHeader, chunk); }

// A chunk header claiming length bytes, followed by only the bytes given.
std::string claimedChunk(std::uint32_t length, const char* type, const std::string& bytes) {
    // Adds no CRC, so a chunk meant to be whole needs four more bytes than it claims.
    std::string chunk;
    appendBigEndian32(chunk, length);
    return chunk + type + bytes;
}

std::optional<std::string> problemOf(const std::string& file) {
    // Reads all count bytes or reports failure. Checking offset first keeps the subtraction from
    // wrapping, whereas offset + count could overflow.
    return pngChunkProblem(file.size(), [&file](std::uint64_t offset, unsigned char* out, std::size_t count) {
        if (offset > file.size() || count > file.size() - offset) return false;
        std::memcpy(out, file.data() + offset, count);
        return true;
    });
}

TEST(PngChunks, AncillaryChunksMustLieInTheFileAndStayWithinTheSideDataLimit) {
    const std::string png = pngHeaderOnly(4, 4);
    const std::string header = png.substr(0, kAfterHeader);
    // Two of these reach the limit exactly, which shows that the chunks are added up and that the
    // limit itself is still allowed.
    const std::string half(kMaxPngSideData / 2, 'a');
    // Claims of 20 bytes need 24 in the file, data plus CRC, hence the pair with 24 and 23. The
    // scan leaves IDAT lengths alone, and ends without a problem at IEND or at a type that is not
    // made of letters.
    const struct {
        const char* name;
        std::string file;
        std::optional<std::string> problem;
    } cases[] = {
        {"plain", png, std::nullopt},
        {"text and profile",
         withChunk(withChunk(png, pngChunk("tEXt", std::string("Comment\0hi", 10))), pngChunk("iCCP", "x")),
         std::nullopt},
        // 51 bytes whose text chunk claims 2 GB: the decoder would allocate it all.
        {"tEXt claiming 2 GB", header + claimedChunk(0x7FFFFFF0, "tEXt", "aaaaaaaaaa"),
         "the tEXt chunk claims 2147483632 bytes, more than the file holds"},
        {"zTXt claiming 2 GB", header + claimedChunk(0x7FFFFFF0, "zTXt", "aaaaaaaaaa"),
         "the zTXt chunk claims 2147483632 bytes, more than the file holds"},
        {"length beyond 31 bits", header + claimedChunk(0xFFFFFFFF, "iTXt", ""),
         "the iTXt chunk claims 4294967295 bytes, more than the file holds"},
        {"at the end, whole", header + claimedChunk(20, "eXIf", std::string(24, 'x')), std::nullopt},
        {"at the end, one byte short", header + claimedChunk(20, "eXIf", std::string(23, 'x')),
         "the eXIf chunk claims 20 bytes, more than the file holds"},
        {"side data exactly at the limit", withChunk(withChunk(png, pngChunk("tEXt", half)), pngChunk("zTXt", half)),
         std::nullopt},
        {"side data one byte over", withChunk(withChunk(png, pngChunk("tEXt", half)), pngChunk("zTXt", half + "a")),
         "its text, profile and metadata chunks hold more than 8000000 bytes"},
        // Cut short in its pixel data: the decoder streams those and says so itself.
        {"pixel data cut short", header + claimedChunk(0x7FFFFFF0, "IDAT", "xx"), std::nullopt},
        {"after IEND", png + claimedChunk(0x7FFFFFF0, "tEXt", ""), std::nullopt},
        {"no valid type", header + claimedChunk(0x7FFFFFF0, "t\x1bXt", ""), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(problemOf(c.file), c.problem) << c.name;
}

TEST(PngChunks, SignatureIsTheEightBytesOfAPng) {
    const std::string png = pngHeaderOnly(1, 1);
    EXPECT_TRUE(isPngSignature(reinterpret_cast<const unsigned char*>(png.data())));
    // Differs from the signature only in its last byte, so comparing fewer than eight would accept
    // it.
    EXPECT_FALSE(isPngSignature(reinterpret_cast<const unsigned char*>("\x89PNG\r\n\x1A\r")));
}

}  // namespace
}  // namespace lumetra
