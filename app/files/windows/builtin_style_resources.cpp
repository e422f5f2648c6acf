// On Windows the built-in styles are RCDATA resources of the running program (see
// cmake/windows_resources.cmake), where Windows keeps them under their numbers; the text
// is read in place from the program's image, which stays mapped while the program runs.
#include "app/files/builtin_styles.h"

#include <windows.h>

namespace lumetra {

namespace {

// RT_RCDATA in its wide form, which the header gives only when UNICODE is defined.
const LPCWSTR kRcData = MAKEINTRESOURCEW(10);

}  // namespace

const std::vector<BuiltinStyleResource>& builtinStyleResources() {
    static const std::vector<BuiltinStyleResource> resources = [] {
        std::vector<BuiltinStyleResource> found;
        const HMODULE program = GetModuleHandleW(nullptr);
        for (int number = kFirstBuiltinStyle; number <= kLastBuiltinStyle; ++number) {
            // A missing resource is left out, and loadBuiltinStyle reports it as unknown.
            const HRSRC info = FindResourceW(program, MAKEINTRESOURCEW(number), kRcData);
            const HGLOBAL loaded = info ? LoadResource(program, info) : nullptr;
            const void* bytes = loaded ? LockResource(loaded) : nullptr;
            if (bytes) found.push_back({number, {static_cast<const char*>(bytes), SizeofResource(program, info)}});
        }
        return found;
    }();
    return resources;
}

}  // namespace lumetra
