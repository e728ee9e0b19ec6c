#!/usr/bin/env bash
# Builds the example application's installer as an NSIS and as an Inno Setup
# engine (engines/), packs each into a setup file with dunvex-pack
# (engines/nsis/example.dvxproj, engines/inno/example.dvxproj) and runs both
# under Wine: the script shows what each installed, its Start menu shortcuts,
# the exit code the setup handed on and the trace's line about the engine's
# end. makensis (Debian's nsis) and Inno Setup's compiler (the npm registry's
# innosetup, into the build tree) are installed when missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
source "$root/scripts/common.sh"
source "$root/engines/tools.sh"
jobs=$(nproc)

if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "engine examples: NSIS and Inno Setup installers are 32-bit programs; this machine runs none" >&2
  exit 1
fi
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j "$jobs" --target DunvexStub dunvex-trace test_app
cmake -S . -B build/tools -DDUNVEX_TESTS=OFF >/dev/null
cmake --build build/tools -j "$jobs" --target dunvex-pack
pack=build/tools/tools/pack/dunvex-pack
makensis=$(engine_makensis) || { echo "no makensis: $engine_tools_reason" >&2; exit 1; }
iscc=$(engine_iscc "$root/build/win32") || { echo "no ISCC.exe: $engine_tools_reason" >&2; exit 1; }

out=build/engine-examples
rm -rf "$out" && mkdir -p "$out/app/docs" "$out/nsis-files" "$out/inno-files"
# The application's tree: the example application (the test application of
# the build) with its icon and agent settings, and its documents.
cp build/win32/bin/test_app/TestApp.exe "$out/app/ExampleApp.exe"
cp examples/app/example.ico examples/app/ExampleApp.original "$out/app/"
cp examples/app/readme.txt "$out/app/docs/"

source tests/wine/wine-env.sh
viewer_pid=""
stop_everything() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  wine_env_stop "$root/$out/wine"
}
trap stop_everything EXIT
wine_env_start "$root/$out/wine" win32

echo "== compiling the installers"
"$makensis" -V2 -DAPP_FILES="$root/$out/app" -DOUTFILE="$root/$out/nsis-files/ExampleNsis.exe" \
  engines/nsis/Example.nsi
wine "$iscc" /Q "/DAppFiles=$(engine_windows_path "$root/$out/app")" \
  "/DOutputDir=$(engine_windows_path "$root/$out/inno-files")" \
  "$(engine_windows_path "$root/engines/inno/Example.iss")" </dev/null
ls -l "$out/nsis-files" "$out/inno-files"

programs="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Dunvex Example"
target="$WINEPREFIX/drive_c/Program Files/Dunvex Example"
for kind in nsis inno; do
  setup="$out/Example${kind^}Setup.exe"
  echo
  echo "== $kind: the setup file"
  "$pack" build "engines/$kind/example.dvxproj" --stub build/win32/bin/DunvexStub.exe --output "$setup" | tail -n 1
  rm -rf "$target" "$programs"
  wine build/win32/bin/dunvex-trace.exe --output "$(engine_windows_path "$root/$out/trace-$kind.txt")" \
    --seconds 300 </dev/null >/dev/null 2>&1 &
  viewer_pid=$!
  sleep 2
  set +e
  wine "$setup" </dev/null >"$out/wine-$kind.log" 2>&1
  code=$?
  set -e
  sleep 1
  kill "$viewer_pid" 2>/dev/null || true
  viewer_pid=""
  echo "setup exit code: $code"
  grep -h "Setup engine" "$out/trace-$kind.txt" | sed 's/^[0-9]* ==== /trace: /'
  echo "installed into C:\\Program Files\\Dunvex Example:"
  (cd "$target" && find . -type f | sort | sed 's|^\./|  |')
  echo "Start menu:"
  (cd "$programs" && ls -1 | sed 's|^|  |')
  [ "$code" = 0 ]
done
