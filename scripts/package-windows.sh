#!/usr/bin/env bash
# Builds lumetra-cli for Windows x64 and packs it, with the face landmarker beside it
# (libmediapipe.dll and the networks' bundle), a short README and the licence texts of what
# is built into it (the C++ runtime, the mingw-w64 runtime and winpthreads, nlohmann JSON,
# libjpeg-turbo, libyuv) and of the face networks, into build/lumetra-cli-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target lumetra-cli

name=lumetra-cli-windows-x64
stage=build/package/$name
rm -rf build/package "build/$name.zip"
mkdir -p "$stage/licenses"
cp build/windows/bin/lumetra-cli.exe build/windows/bin/libmediapipe.dll build/windows/bin/face_landmarker.task "$stage/"
cp THIRD_PARTY_NOTICES.md "$stage/"
cp LICENSES/Apache-2.0.txt "$stage/licenses/face-mesh-networks-Apache-2.0.txt"
cp resources/windows/README.txt "$stage/"
# Debian's copyright files hold each library's licence text.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime-libstdc++.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime-winpthreads.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licenses/nlohmann-json.txt"
# The frame codecs, cross-built from Debian's sources by scripts/windows-deps.sh.
jpeg_source=$(scripts/debian-source.sh libjpeg-turbo)
cat "$jpeg_source/LICENSE.md" "$jpeg_source/README.ijg" >"$stage/licenses/libjpeg-turbo.txt"
cp "$(scripts/debian-source.sh libyuv)/LICENSE" "$stage/licenses/libyuv.txt"
(cd build/package && zip -qr "../$name.zip" "$name")
echo "build/$name.zip"
