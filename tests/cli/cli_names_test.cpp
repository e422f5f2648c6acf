// File names beyond ASCII on the command line: they reach the program intact (on Windows
// through the UTF-16 command line) and name the files it reads and writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/photo/photo_decode.h"
#include "tests/support/run_command.h"

namespace lumetra {
namespace {

using testing::readBytes;
using testing::TempDir;

testing::CommandResult cli(const std::vector<std::string>& arguments, const std::filesystem::path& cwd) {
    return testing::runCommand(LUMETRA_CLI, arguments, cwd);
}

TEST(CliNames, NonAsciiNamesAreReadAndWritten) {
    TempDir dir;
    dir.write("Фото été ✓.png", readBytes(std::string(LUMETRA_TEST_DATA) + "/astronaut.png"));

    const auto graded = cli({"grade", "Фото été ✓.png", "--style", "Amber Room", "-o", "Готово ✓.jpg"}, dir.path());
    ASSERT_EQ(graded.exitCode, 0) << graded.err;
    EXPECT_EQ(decodePhoto(dir / "Готово ✓.jpg").image.width(), 512);

    const auto saved = cli({"style", "set", "208", "contrast=11", "-o", "Мой стиль.json"}, dir.path());
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto read = cli({"style", "get", "Мой стиль.json", "contrast"}, dir.path());
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "11\n");

    const auto missing = cli({"lut", "check", "Нет такого.cube"}, dir.path());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_THAT(missing.err, ::testing::HasSubstr("Нет такого.cube")) << "the name is shown as it was given";
}

}  // namespace
}  // namespace lumetra
