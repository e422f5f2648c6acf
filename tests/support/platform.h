#pragma once
// What a test may need to know about the system it runs on.

#if defined(_WIN32)
#include <windows.h>
// The 16-bit era's pointer qualifiers, empty macros that would rename the tests' near().
#undef near
#undef far
#endif

namespace lumetra::testing {

// True inside Wine, whose Windows components leave out some of what Windows does; a test
// that needs one of those says so when it skips.
inline bool runningUnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

}  // namespace lumetra::testing
