#!/usr/bin/env bash
# Installs the Debian 12 packages that Lumetra builds and tests with. Safe to run again:
# it asks apt only for packages that are missing, so a second run takes a moment.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-image-formats-plugins
  libyuv-dev libturbojpeg0-dev
  ffmpeg  # ffmpeg and ffprobe: the other end in the stream camera and writer tests
  python3-numpy  # the reference interpreter the face networks are checked against
  librsvg2-bin  # renders the application icon's sizes from its SVG
  xvfb libx11-dev xdotool imagemagick  # the desktop program on a private X server: tests, screenshots
  desktop-file-utils appstream  # validating the desktop entry and the AppStream metadata
  # The Windows build: mingw-w64 with POSIX threads, GoogleTest's sources to build it with,
  # Wine to run its tests, zip for the package; for its desktop program on a private X
  # server, Wine's own fonts (GDI+ draws no text without them), a window manager and xwininfo.
  g++-mingw-w64-x86-64-posix googletest wine64 zip
  fonts-wine openbox x11-utils
  # Debian's sources of libjpeg-turbo and libyuv, cross-built for Windows (nasm for the SIMD code).
  dpkg-dev nasm
)
# The face-mesh networks come from npm; a Node.js that already brings npm is kept as it is.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The face-landmarker's networks, fetched once into build/models (a cached no-op afterwards).
"$(dirname "$0")/fetch-face-models.sh"
