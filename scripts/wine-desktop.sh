#!/usr/bin/env bash
# A private Windows desktop for Lumetra's window programs: an Xvfb display of its own
# (1920x1080x24, the first free number from :70 up), the openbox window manager (without
# one, Wine's windows take seconds to close) and a Wine prefix of its own, build/wine-desktop,
# apart from build/wine that the console tests use headless.
#
#   scripts/wine-desktop.sh start [--dpi N]
#       Starts the desktop, or reuses the running one, and prints the environment to reach
#       it, for example:  eval "$(scripts/wine-desktop.sh start)"
#       then "$WINE" program.exe ...; xdotool, import and xwininfo see $DISPLAY.
#       --dpi sets the screen's dots per inch that Windows programs see: 96 (the default),
#       144 (150 %) or 192 (200 %). Changing it ends every Windows program of the desktop.
#   scripts/wine-desktop.sh run PROGRAM [ARGS...]
#       Runs a Windows program on the desktop (starting it, at the dpi it was last given,
#       when it is not running) and returns its exit code; put it in the background with &
#       to drive its windows.
#   scripts/wine-desktop.sh stop
#       Ends the desktop's Windows programs, openbox and the display.
#
# The prefix is made once, under a lock: Wine's own fonts are copied into it (Debian's Wine
# does not find them by itself, and GDI+ cannot draw text without them), and the faces
# Windows programs ask for are mapped onto the ones at hand: "Segoe UI" and "Segoe UI
# Semibold" onto Tahoma, "Consolas" onto the system's DejaVu Sans Mono (Wine's own Courier
# is a bitmap face that GDI+ cannot use). LUMETRA_WINE_DESKTOP puts the prefix elsewhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${LUMETRA_WINE_DESKTOP:-$root/build/wine-desktop}"
session="$prefix.session"  # the running desktop: display number, process ids, logs
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer, no menu entries for the programs it runs.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY

# The value in single quotes for a shell, a quote inside written as '\''.
single_quoted() {
  local quote="'\\''"
  printf "'%s'" "${1//\'/$quote}"
}

usage() {
  awk '/^#   scripts\/wine-desktop.sh start/ {shown = 1} /^#$/ && shown {exit} shown' "$0" >&2
  exit 2
}

# True when the process with this id is still the named program (ids are reused), and
# running: an ended one may wait long to be reaped.
alive() {
  local state name
  [[ -n "$1" ]] && read -r state name < <(ps -o stat=,comm= -p "$1" 2>/dev/null) &&
    [[ "$state" != Z* && "$name" == "$2" ]]
}

session_alive() {
  [[ -f "$session/display" ]] || return 1
  alive "$(cat "$session/xvfb.pid" 2>/dev/null)" Xvfb &&
    xdpyinfo -display ":$(cat "$session/display")" >/dev/null 2>&1
}

# Starts Xvfb on the first display number from 70 up that nobody holds, and openbox on it.
start_display() {
  local tool
  for tool in Xvfb openbox xdpyinfo xprop; do
    command -v "$tool" >/dev/null || { echo "wine-desktop: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  rm -rf "$session"
  mkdir -p "$session"
  local number pid
  for number in $(seq 70 199); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    setsid Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp </dev/null >"$session/xvfb.log" 2>&1 9>&- &
    pid=$!
    for _ in $(seq 100); do
      xdpyinfo -display ":$number" >/dev/null 2>&1 && break
      alive "$pid" Xvfb || break
      sleep 0.1
    done
    if alive "$pid" Xvfb && xdpyinfo -display ":$number" >/dev/null 2>&1; then
      echo "$number" >"$session/display"
      echo "$pid" >"$session/xvfb.pid"
      DISPLAY=":$number" setsid openbox --sm-disable </dev/null >"$session/openbox.log" 2>&1 9>&- &
      echo $! >"$session/openbox.pid"
      # openbox owns the screen once it has set _NET_SUPPORTING_WM_CHECK on the root window.
      for _ in $(seq 50); do
        xprop -display ":$number" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
      done
      return 0
    fi
    # Somebody took the number in between: try the next one.
    kill "$pid" 2>/dev/null || true
  done
  echo "wine-desktop: no free X display between :70 and :199" >&2
  exit 1
}

# A Windows registry file, written in the UTF-16 that reg.exe expects.
import_registry() {
  local file="$session/settings.reg"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n%s' "$1" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$file"
  "$wine" reg import "$(winepath_of "$file")" >/dev/null 2>&1 9>&-
}

# Wine sees the Linux root as drive Z:.
winepath_of() {
  echo "Z:${1//\//\\}"
}

make_prefix() {
  "$wine" wineboot --init >/dev/null 2>&1 9>&- || true
  "$wineserver" -w 9>&-
  [[ -f "$prefix/system.reg" ]] || { echo "wine-desktop: could not make the Wine prefix $prefix" >&2; exit 1; }
  local fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  if ! compgen -G "/usr/share/wine/fonts/*.ttf" >/dev/null; then
    echo "wine-desktop: Wine's fonts are missing: install fonts-wine (scripts/setup.sh)" >&2
    exit 1
  fi
  cp /usr/share/wine/fonts/*.ttf "$fonts/"
  local mono
  mono=$(fc-match -f '%{file}' 'DejaVu Sans Mono' 2>/dev/null || true)
  [[ -f "$mono" ]] && cp "$mono" "$fonts/"
  import_registry '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Segoe UI"="Tahoma"
"Segoe UI Semibold"="Tahoma"
"Consolas"="DejaVu Sans Mono"
'
  touch "$prefix/.lumetra-prefix-ready"
}

# Windows programs read the dpi when they start, and Wine's programs keep it for the whole
# session: a change ends the session so that the next program starts with the new value.
set_dpi() {
  local dpi=$1
  [[ "$(cat "$prefix/.lumetra-dpi" 2>/dev/null)" == "$dpi" ]] && return 0
  import_registry "[HKEY_CURRENT_USER\\Control Panel\\Desktop]
\"LogPixels\"=dword:$(printf %08x "$dpi")
"
  "$wineserver" -k 9>&- 2>/dev/null || true
  "$wineserver" -w 9>&-
  echo "$dpi" >"$prefix/.lumetra-dpi"
}

# The Wine server of the prefix listens on server-DEVICE-INODE/socket in a folder of
# Wine's under /tmp.
server_running() {
  local name
  name="server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")"
  compgen -G "/tmp/*wine*/$name/socket" >/dev/null
}

# Starts (or reuses) the display and the prefix; dpi empty keeps the running desktop's.
start() {
  local dpi=$1
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    session_alive || start_display
    DISPLAY=":$(cat "$session/display")"
    export DISPLAY
    [[ -f "$prefix/.lumetra-prefix-ready" ]] || make_prefix
    [[ -n "$dpi" ]] || dpi=$(cat "$prefix/.lumetra-dpi" 2>/dev/null || echo 96)
    set_dpi "$dpi"
    # One Wine session for as long as the desktop runs: later programs start in a fraction
    # of a second. Wine's background programs start with a session's first program and
    # keep its output open while the session lasts, so a quiet program starts it: a
    # caller's pipe would otherwise never end. Neither holds the lock's descriptor.
    if ! server_running; then
      "$wineserver" -p </dev/null >/dev/null 2>&1 9>&-
      "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$prefix.lock"
}

stop() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ -f "$session/display" ]]; then
      DISPLAY=":$(cat "$session/display")" "$wineserver" -k 9>&- 2>/dev/null || true
      local pid
      pid=$(cat "$session/openbox.pid" 2>/dev/null || true)
      alive "$pid" openbox && kill "$pid"
      pid=$(cat "$session/xvfb.pid" 2>/dev/null || true)
      if alive "$pid" Xvfb; then
        kill "$pid"
        # Gone, and its display number free again, when stop returns.
        for _ in $(seq 50); do
          alive "$pid" Xvfb || break
          sleep 0.1
        done
      fi
    fi
    rm -rf "$session"
  ) 9>"$prefix.lock"
}

command=${1:-}
[[ -n "$command" ]] || usage
shift
case "$command" in
  start)
    dpi=96
    while (($#)); do
      case "$1" in
        --dpi) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; dpi=$2; shift 2 ;;
        *) usage ;;
      esac
    done
    start "$dpi"
    # One NAME='value' a line: for eval, and simple to read for a program.
    display=":$(cat "$session/display")"
    for setting in "DISPLAY=$display" "WINEPREFIX=$WINEPREFIX" "WINEDEBUG=$WINEDEBUG" "WINEARCH=$WINEARCH" \
                   "WINEDLLOVERRIDES=$WINEDLLOVERRIDES" "WINE=$wine"; do
      echo "export ${setting%%=*}=$(single_quoted "${setting#*=}")"
    done
    ;;
  run)
    (($#)) || usage
    start ""
    DISPLAY=":$(cat "$session/display")"
    export DISPLAY
    exec "$wine" "$@"
    ;;
  stop)
    stop
    ;;
  *) usage ;;
esac
