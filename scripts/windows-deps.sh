#!/usr/bin/env bash
# The C libraries the Windows build converts camera frames with, cross-built once with the
# mingw-w64 toolchain from Debian's own source packages (the versions the Linux build uses):
# libjpeg-turbo (with its SIMD code, assembled by nasm) and libyuv. Installed into
# build/windows-deps, which the windows preset reads; a second run finds them there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix="$root/build/windows-deps"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
stamp="$prefix/.built-1"
if [[ -f "$stamp" ]]; then
  exit 0
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"

jpeg_source=$(scripts/debian-source.sh libjpeg-turbo)
cmake -S "$jpeg_source" -B build/windows-deps-build/libjpeg-turbo -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DWITH_SIMD=ON \
  -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_CROSSCOMPILING_EMULATOR= -Wno-dev >/dev/null
cmake --build build/windows-deps-build/libjpeg-turbo --target install >/dev/null

yuv_source=$(scripts/debian-source.sh libyuv)
# Only the library: the command-line tools and tests of libyuv are left out.
cmake -S "$yuv_source" -B build/windows-deps-build/libyuv -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -Wno-dev -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
cmake --build build/windows-deps-build/libyuv --target yuv >/dev/null
mkdir -p "$prefix/lib" "$prefix/include"
cp build/windows-deps-build/libyuv/libyuv.a "$prefix/lib/"
cp -R "$yuv_source/include/." "$prefix/include/"

touch "$stamp"
echo "windows-deps.sh: libjpeg-turbo and libyuv for Windows in $prefix"
