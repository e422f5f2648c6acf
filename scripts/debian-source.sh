#!/usr/bin/env bash
# Unpacks the sources of a Debian source package (with Debian's patches) into build/sources/ once, and
# prints the folder. Debian's source index is switched on first when it is off (the
# machines have Debian's archive, and nothing else, within reach).
#
#   scripts/debian-source.sh PACKAGE      e.g. libyuv, libjpeg-turbo, benchmark
set -euo pipefail
cd "$(dirname "$0")/.."
package="$1"
sources="$(pwd)/build/sources"
mkdir -p "$sources"
existing=$(ls -d "$sources/$package"-*/ 2>/dev/null | head -1 || true)
if [[ -n "$existing" ]]; then
  echo "${existing%/}"
  exit 0
fi
if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
    $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $sudo apt-get update -qq >&2
fi
work=$(mktemp -d "$sources/.$package.XXXXXX")
(cd "$work" && apt-get source --download-only "$package" >&2)
orig=$(ls "$work"/*.orig.tar.* | head -1)
# A stable folder name: PACKAGE-VERSION from the upstream tarball's name.
version=$(basename "$orig" | sed -E "s/^${package}_(.*)\.orig\.tar\..*$/\1/")
# Unpacked with Debian's patches applied: the same code as the Linux build's packages.
dpkg-source --no-check -x "$work"/*.dsc "$work/unpacked" >&2
mv "$work/unpacked" "$sources/$package-$version"
rm -rf "$work"
echo "$sources/$package-$version"
