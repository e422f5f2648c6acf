#!/usr/bin/env bash
# Runs a Windows program under Wine as the tests need it: headless (console programs need
# no display), quiet, and in a private prefix under build/ so that nothing of the user's own
# Wine setup is used or changed. The prefix is made once, under a lock, because the first
# start of a prefix takes a while and parallel test runs would otherwise all make it.
# LUMETRA_WINEPREFIX puts the prefix elsewhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${LUMETRA_WINEPREFIX:-$root/build/wine}"
export WINEDEBUG=-all
# Console programs only: no Mono or Gecko installer, no menu entries, no desktop window.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
ready="$WINEPREFIX/.lumetra-prefix-ready"
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$ready" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 9>&- || true
    "$wineserver" -w 9>&-
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
    touch "$ready"
  fi
  # One Wine session for a whole test run. By default the server stops three seconds after
  # its last program, and a program starting just then loses its connection ("recvmsg:
  # Connection reset by peer"); so it is kept for 30 idle seconds. Wine's own background
  # programs start with the session's first program and keep its output open while the
  # session lasts: a quiet first program gives them nothing of a caller's to hold (CTest
  # waits for the end of a test program's output), and neither gets the lock's descriptor,
  # which would keep the lock held for as long as they live.
  # The server's socket: server-DEVICE-INODE of the prefix, in Wine's folder under /tmp.
  server="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  if ! compgen -G "/tmp/*wine*/$server/socket" >/dev/null; then
    "$wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
