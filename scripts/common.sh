# Shared by the scripts: which Windows build runs under Wine on this machine.
# The product is 32-bit; a machine whose kernel cannot run 32-bit programs
# cannot run 32-bit Wine either, and then runs the same sources built for
# 64-bit Windows under wine64.

# Prints build/win32 or build/win64 and makes sure it is configured and built.
windows_run_build() {
  local jobs
  jobs=$(nproc)
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo build/win32
    return
  fi
  cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
  cmake --build build/win64 -j "$jobs" >&2
  echo build/win64
}

# Screenshots under the private display (xdotool, ImageMagick).
# find_window TITLE_REGEX [TENTHS]: prints the id of a shown window whose
# title matches, waiting up to TENTHS tenths of a second (default 100);
# prints nothing when none shows.
find_window() {
  local window
  for _ in $(seq 1 "${2:-100}"); do
    window=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
}

# save_window WINDOW OUTPUT: keeps the window's picture as OUTPUT (a PNG).
save_window() {
  local screen X Y WIDTH HEIGHT
  screen=$(mktemp --suffix=.png)
  import -window root "$screen" 2>/dev/null || { rm -f "$screen"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert "$screen" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2" 2>/dev/null
  local code=$?
  rm -f "$screen"
  return $code
}
