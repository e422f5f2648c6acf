# Cross build for Windows x64 with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
# The posix flavour brings std::thread and std::mutex; everything the runtime needs
# (libstdc++, libgcc, winpthread) is linked statically, so the .exe files run on a bare
# Windows, and under Wine, without DLLs of their own beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_NM ${mingw_prefix}-nm)

# Libraries and headers come from the mingw-w64 tree only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# binmode.o opens standard input, output and error in binary mode, as on Linux: lines end
# in "\n" rather than "\r\n", so the test list that CTest reads from each test program and
# everything the programs print are the same bytes on both systems.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static /usr/${mingw_prefix}/lib/binmode.o")

# Windows aligns the stack to 16 bytes only, and GCC cannot realign it for the 32-byte
# AVX2 values it spills there (GCC bug 54412): an aligned move to such a slot faults. The
# assembler writes every aligned vector move as an unaligned one, which costs nothing on
# the processors that have AVX2 and keeps the renderer's AVX2 path working.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Test programs run under Wine, through a wrapper that keeps a private prefix in the build
# folder and stays quiet and headless.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
