#!/usr/bin/env bash
# Builds Lumetra for Windows x64 and packs it into build/lumetra-windows-x64.zip: the desktop
# program lumetra.exe and lumetra-cli.exe, with the face landmarker beside them
# (libmediapipe.dll and the networks' bundle), a README and the licence texts of what is
# built into them (the C++ runtime, the mingw-w64 runtime and winpthreads, nlohmann JSON,
# libjpeg-turbo, libyuv) and of the face networks. Everything runs from the unpacked folder.
#
#   scripts/package-windows.sh              sets up the machine, builds and packs
#   scripts/package-windows.sh --no-setup   only brings the windows build up to date and
#                                           packs, for a caller that has just set up and
#                                           built it (the test command)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") scripts/setup.sh
      scripts/windows-deps.sh
      cmake --preset windows >/dev/null ;;
  --no-setup) ;;
  *) echo "usage: scripts/package-windows.sh [--no-setup]" >&2; exit 2 ;;
esac
cmake --build --preset windows --target lumetra lumetra-cli mediapipe face_landmarker_bundle

name=lumetra-windows-x64
stage=build/package/$name
rm -rf build/package "build/$name.zip"
mkdir -p "$stage/licenses"
bin=build/windows/bin
cp "$bin/lumetra.exe" "$bin/lumetra-cli.exe" "$bin/libmediapipe.dll" "$bin/face_landmarker.task" "$stage/"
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
