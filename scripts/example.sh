#!/usr/bin/env bash
# Builds the stub, the builder and the example engine, makes the example
# setup file build/example/ExampleSetup.exe from examples/, and runs it under
# Wine: it shows the progress window (a screenshot is kept), the example
# engine installs the application, and the script prints what was installed
# and the exit code that the setup file handed on. Then it shows an update:
# version 2 is published with "dunvex-pack publish", signed with a release
# key the installed agent carries, into a folder that a private nginx
# serves, and the installed agent checks the signature, closes version 1,
# runs the new setup and starts version 2.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
source "$root/scripts/common.sh"
jobs=$(nproc)

cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j "$jobs" --target DunvexStub ExampleEngine dunvex-pack dunvex-trace test_app test_app_v2
cmake -S . -B build/tools -DDUNVEX_TESTS=OFF >/dev/null
cmake --build build/tools -j "$jobs" --target dunvex-pack
pack=build/tools/tools/pack/dunvex-pack

out=build/example
rm -rf "$out" && mkdir -p "$out"
setup_pid=""
app_pid=""
# Whatever happens from here on, what this script started is stopped: the
# setup and the application if they still run, the wineserver with the agent,
# the private display and nginx.
stop_everything() {
  [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  if declare -F wine_env_stop >/dev/null; then wine_env_stop "$root/build/example-wine"; fi
  tests/web/nginx-env.sh stop "$root/$out"
}
trap stop_everything EXIT

# The agents' update folder: a private nginx on a free port. The example
# project is used with that port as its UpdateURL (and its icon found from
# here).
tests/web/nginx-env.sh start "$root/$out"
port=$(cat "$out/nginx-web/main-port")
updates="$out/nginx-web/root/updates"
project="$out/example.dvxproj"
# The publisher's release key (docs/signing.md): made for this run; its
# public half goes into the agents, its private half signs the update.
"$pack" keygen "$out/example-release" >/dev/null
sed -e "s|^UpdateURL = .*|UpdateURL = http://127.0.0.1:$port/updates|" \
  -e "s|^ProductToken = .*|&\nrelease_keys = $root/$out/example-release.pub|" \
  -e "s|^icon = .*|icon = $root/examples/setup.ico|" \
  -e "s|^release_notes = release-notes.txt|release_notes = $root/examples/release-notes.txt|" \
  examples/example.dvxproj >"$project"

# make_setup BUILD OUTPUT [VERSION]: the example setup from BUILD's stub and
# engine, with the example application of that version (1 or 2).
make_setup() {
  local version="${3:-1}" files="$out/files-$(basename "$1")-${3:-1}"
  mkdir -p "$files"
  cp examples/app/* "$files/"
  cp "$1/bin/example/Engine.exe" "$files/"
  if [ "$version" = 1 ]; then
    cp "$1/bin/test_app/TestApp.exe" "$files/ExampleApp.exe"
  else
    cp "$1/bin/test_app_v2/TestApp.exe" "$files/ExampleApp.exe"
    sed -i "s/^VersionOriginal=.*/VersionOriginal=$version/" "$files/ExampleApp.original"
  fi
  "$pack" build "$project" -D "publish.version=$version" --stub "$1/bin/DunvexStub.exe" --files "$files" \
    --output "$2"
}

make_setup build/win32 "$out/ExampleSetup.exe"
echo
"$pack" info "$out/ExampleSetup.exe"
echo
echo "Example setup: $out/ExampleSetup.exe (the builder for Windows: build/win32/tools/pack/dunvex-pack.exe)"

# Run it under Wine. A machine that cannot run 32-bit programs runs the same
# sources built for 64-bit Windows instead.
run_build=$(windows_run_build)
setup="$out/ExampleSetup.exe"
arch=win32
if [ "$run_build" = build/win64 ]; then
  arch=win64
  setup="$out/ExampleSetup64.exe"
  make_setup build/win64 "$setup" >/dev/null
  echo "== this machine cannot run 32-bit programs: running the same setup built for 64-bit Windows"
fi
source tests/wine/wine-env.sh
wine_env_start "$root/build/example-wine" "$arch"
target="$WINEPREFIX/drive_c/Program Files/Dunvex Example"
rm -rf "$target"
# Wine draws the window frame itself (there is no window manager on the display).
"$(wine_loader "$arch")" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup")\\X11 Driver" \
  /v Managed /d N /f >/dev/null 2>&1 || true

echo "== running $setup under Wine"
"$(wine_loader "$arch")" "$setup" >"$out/wine.log" 2>&1 &
setup_pid=$!
# The progress window shows while the files are extracted.
window=$(find_window "Example Application Setup")
if [ -n "$window" ]; then
  sleep 0.5
  save_window "$window" "$out/progress-window.png" && echo "progress window: $out/progress-window.png"
fi
set +e
wait "$setup_pid"
code=$?
set -e
echo "setup exit code: $code"
echo "installed into C:\\Program Files\\Dunvex Example ($target):"
ls -l "$target"
echo "-- install.log"
cat "$target/install.log"
setup_pid=""
[ "$code" = 0 ]
source scripts/update-demo.sh
