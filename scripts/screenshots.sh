#!/usr/bin/env bash
# Takes the README's screenshots of the windows (docs/*.png) from the demo
# programs of the Windows build, under a private display and Wine prefix
# (build/screens-wine). Run after a build of build/win32 (or build/win64 on a
# machine without 32-bit Wine); the example setup's own screenshot comes
# from scripts/example.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source "$root/scripts/common.sh"
run_build=$(windows_run_build)
arch=win32
[ "$run_build" = build/win64 ] && arch=win64
cmake --build "$run_build" -j "$(nproc)" --target message_box_demo progress_window_demo >/dev/null
source tests/wine/wine-env.sh
trap 'wine_env_stop "$root/build/screens-wine"' EXIT
wine_env_start "$root/build/screens-wine" "$arch"
loader=$(wine_loader "$arch")
for program in message_box_demo.exe progress_window_demo.exe; do
  "$loader" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /d N /f \
    >/dev/null 2>&1 || true
done

# shot OUTPUT WINDOW_TITLE PROGRAM ARGS...: starts the program, waits for its
# window, keeps the window's picture and ends the program.
shot() {
  local output="$1" title="$2"
  shift 2
  "$loader" "$run_build/bin/$1" "${@:2}" >/dev/null 2>&1 &
  local pid=$! window
  window=$(find_window "^$title\$" 150)
  if [ -z "$window" ]; then
    echo "no window \"$title\" for $output" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 1
  save_window "$window" "docs/$output"
  echo "docs/$output"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

shot progress-window.png "Example Application Setup" progress_window_demo.exe
shot progress-window-rtl.png "Example Application Setup" progress_window_demo.exe 177
shot msgbox-error.png "Error" message_box_demo.exe error
shot msgbox-confirm.png "Confirm" message_box_demo.exe confirm
shot msgbox-rtl.png "Attention" message_box_demo.exe rtl
shot notice-window.png "New version" message_box_demo.exe notice
shot update-notes.png "Confirm" message_box_demo.exe notes
