// The built-in styles of a Windows program are RCDATA resources of its executable. This
// test program links the file layer as lumetra.exe and lumetra-cli.exe do, so it must carry
// them too, byte for byte the files of resources/styles.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/files/builtin_styles.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using testing::readBytes;

// The repository's root folder: the test data lives in its tests/data.
std::filesystem::path repositoryFile(const std::filesystem::path& relative) {
    return std::filesystem::path(LUMETRA_TEST_DATA).parent_path().parent_path() / relative;
}

// Resource n as Windows finds it in this program, or an empty view when it has none.
std::string_view rcdata(int number) {
    const HMODULE program = GetModuleHandleW(nullptr);
    const HRSRC info = FindResourceW(program, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) return {};
    const void* bytes = LockResource(LoadResource(program, info));
    return {static_cast<const char*>(bytes), SizeofResource(program, info)};
}

const struct {
    int number;
    const char* file;
} kStyles[] = {
    {200, "resources/styles/200-standard.json"},    {201, "resources/styles/201-soft-base.json"},
    {202, "resources/styles/202-dark-chocolate.json"}, {203, "resources/styles/203-kino-303.json"},
    {204, "resources/styles/204-kino-303-makeup.json"}, {205, "resources/styles/205-white-skin.json"},
    {206, "resources/styles/206-kino-soft.json"},   {207, "resources/styles/207-911.json"},
    {208, "resources/styles/208-amber-room.json"},  {209, "resources/styles/209-glacier.json"},
    {210, "resources/styles/210-rose-mist.json"},   {211, "resources/styles/211-silver-screen.json"},
};

TEST(BuiltinStyleResources, EachNumberHoldsItsStyleFile) {
    for (const auto& style : kStyles) {
        const std::string file = readBytes(repositoryFile(style.file));
        ASSERT_FALSE(file.empty()) << style.file;
        // Compared whole, but reported short: a style file is a few kilobytes.
        const std::string_view resource = rcdata(style.number);
        EXPECT_EQ(resource.size(), file.size()) << style.number;
        EXPECT_TRUE(resource == file) << style.number << " differs from " << style.file;
    }
}

TEST(BuiltinStyleResources, NoNumbersBesideTheTwelve) {
    for (int number : {1, 100, 199, 212}) EXPECT_TRUE(rcdata(number).empty()) << number;
}

// The list points into the program's image, which stays mapped while the program runs,
// rather than at copies of its own.
TEST(BuiltinStyleResources, ListIsTheProgramsOwnResources) {
    const auto& resources = builtinStyleResources();
    ASSERT_EQ(resources.size(), std::size(kStyles));
    for (std::size_t i = 0; i < resources.size(); ++i) {
        EXPECT_EQ(resources[i].number, kStyles[i].number);
        EXPECT_EQ(resources[i].text.data(), rcdata(kStyles[i].number).data()) << kStyles[i].number;
        EXPECT_EQ(resources[i].text.size(), rcdata(kStyles[i].number).size()) << kStyles[i].number;
    }
}

}  // namespace
}  // namespace lumetra
