// The interface language as the system reports it for the user. tests/CMakeLists.txt runs
// this program under a Russian and under an English locale and names the language that each
// must give in LUMETRA_EXPECTED_LANGUAGE (Wine, too, takes the user's interface language
// from the locale variables).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/runtime/ui_language.h"

namespace lumetra {
namespace {

TEST(UserInterfaceLanguage, FollowsTheUsersSetting) {
    const char* expected = std::getenv("LUMETRA_EXPECTED_LANGUAGE");
    if (!expected) GTEST_SKIP() << "run by CTest with a locale and LUMETRA_EXPECTED_LANGUAGE";
    EXPECT_EQ(userInterfaceLanguage(), std::string(expected) == "russian" ? Language::russian : Language::english)
        << "expected " << expected;
}

}  // namespace
}  // namespace lumetra
