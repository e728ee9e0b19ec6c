#!/usr/bin/env bash
# The Wine test environment of a build tree: an isolated WINEPREFIX, a private
# Xvfb display and a persistent wineserver, so that a test program starts in
# a fraction of a second and never touches the user's own Wine set-up.
#
# A build tree may have several such environments ("slots", numbered from 0),
# each with its own prefix, display and server: test programs in different
# slots share no registry, no temporary folder, no window and no atom, so
# CTest runs two of them at once (each test takes a slot as a resource; see
# tests/wine/CMakeLists.txt). Slot 0 is the one every script uses.
#
#   wine-env.sh start BUILD_DIR ARCH [SLOTS]   (ARCH: win32 or win64; SLOTS: how many, default 1)
#                                              prints nothing, idempotent
#   wine-env.sh stop BUILD_DIR
#   source wine-env.sh; wine_env_export BUILD_DIR ARCH [SLOT]   sets WINEPREFIX, DISPLAY ...
set -u

wine_loader() {  # ARCH -> program that runs that kind of Windows program
  if [ "$1" = win64 ]; then
    if command -v wine64 >/dev/null 2>&1; then echo wine64; else echo /usr/lib/wine/wine64; fi
  else
    echo wine
  fi
}

wine_server() {
  if [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64;
  elif command -v wineserver >/dev/null 2>&1; then echo wineserver;
  else echo /usr/lib/wine/wineserver; fi
}

wine_state_dir() {  # BUILD_DIR ARCH SLOT -> the slot's folder
  if [ "${3:-0}" = 0 ]; then echo "$1/wine-$2"; else echo "$1/wine-$2-slot$3"; fi
}

wine_env_export() {  # BUILD_DIR ARCH [SLOT]
  local state
  state=$(wine_state_dir "$1" "$2" "${3:-0}")
  export WINEPREFIX="$state/prefix"
  export WINEARCH="$2"
  export WINEDEBUG="${WINEDEBUG:--all}"
  # No Mono or Gecko prompts; and no menu entries on the host for the Start
  # menu shortcuts that installers under test create (winemenubuilder would
  # write them into the user's home).
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
  if [ -f "$state/display" ]; then export DISPLAY="$(cat "$state/display")"; fi
  WINE_STATE="$state"
}

wine_env_start() {  # BUILD_DIR ARCH [SLOT]
  local slot="${3:-0}"
  wine_env_export "$1" "$2" "$slot"
  mkdir -p "$WINE_STATE"
  exec 9>"$WINE_STATE/lock"
  flock 9
  # A private display for the windows the tests open.
  local pid
  pid=$(cat "$WINE_STATE/xvfb.pid" 2>/dev/null || true)
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    local n=70
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$WINE_STATE/xvfb.pid"
    echo ":$n" >"$WINE_STATE/display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  export DISPLAY="$(cat "$WINE_STATE/display")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    local first
    first="$(wine_state_dir "$1" "$2" 0)/prefix"
    if [ "$slot" != 0 ] && [ -f "$first/system.reg" ]; then
      # A copy of slot 0's finished prefix: a second wineboot would take as
      # long as the first.
      cp -a "$first" "$WINEPREFIX"
    else
      "$(wine_loader "$2")" wineboot -i </dev/null >/dev/null 2>&1 9>&-
      "$(wine_server)" -w
    fi
  fi
  # Window frames draw their buttons with Marlett; Debian's Wine does not
  # find the copy that fonts-wine installs, so the prefix gets its own.
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  # Persistent: stays up between test programs until stopped.
  "$(wine_server)" -p >/dev/null 2>&1 9>&- || true
  # Wine's own service processes start with the first program and live as
  # long as the server. Start them here, detached from any output, or they
  # would hold the first test's output pipe open and CTest would wait for it.
  # A program that finds them running starts at once, so this costs little.
  "$(wine_loader "$2")" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  flock -u 9
}

wine_env_start_slots() {  # BUILD_DIR ARCH SLOTS
  local slot
  for slot in $(seq 0 $((${3:-1} - 1))); do wine_env_start "$1" "$2" "$slot"; done
}

# The slot CTest gave the running test ("wine" resource), else 0.
wine_ctest_slot() {
  local group i
  for i in $(seq 0 $((${CTEST_RESOURCE_GROUP_COUNT:-0} - 1))); do
    group="CTEST_RESOURCE_GROUP_${i}_WINE"
    if [ -n "${!group:-}" ]; then
      group="${!group#id:}"
      echo "${group%%,*}"
      return
    fi
  done
  echo 0
}

wine_env_stop() {  # BUILD_DIR
  local state
  for state in "$1"/wine-win32 "$1"/wine-win64 "$1"/wine-win32-slot* "$1"/wine-win64-slot*; do
    [ -d "$state" ] || continue
    WINEPREFIX="$state/prefix" "$(wine_server)" -k >/dev/null 2>&1 || true
    local pid
    pid=$(cat "$state/xvfb.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -f "$state/xvfb.pid"
  done
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    start) wine_env_start_slots "$2" "$3" "${4:-1}" ;;
    stop) wine_env_stop "$2" ;;
    *) echo "usage: wine-env.sh start BUILD_DIR ARCH [SLOTS] | stop BUILD_DIR" >&2; exit 2 ;;
  esac
fi
