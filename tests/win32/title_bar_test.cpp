// The dark title bar asks the window manager and ignores its answer: it must never fail,
// whatever window it is given.

#include "app/win32/title_bar.h"

#include <gtest/gtest.h>

namespace lumetra::win32shell {
namespace {

TEST(FlatTitleBar, AnyWindowIsAccepted) {
    flatTitleBar(nullptr);
    // A message-only window needs no display; it has no title bar to change.
    const HWND window = CreateWindowExW(0, L"STATIC", L"probe", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    flatTitleBar(window);
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
    flatTitleBar(window);  // gone: DWM refuses it
}

}  // namespace
}  // namespace lumetra::win32shell
