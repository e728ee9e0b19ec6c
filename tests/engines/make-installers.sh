#!/usr/bin/env bash
# Builds the installers the engine tests carry as setup engines, into
# BUILD_DIR/engines/{nsis,inno}: the example installers of engines/ with
# version 1 and version 2 of the test application, and the switch-reporting
# test installers. The compilers are installed when missing (engines/tools.sh);
# a tool that cannot be had leaves NAME.unavailable with the reason, which
# the tests report when they skip. Installers newer than their inputs are
# kept.
#
#   make-installers.sh BUILD_DIR ARCH      (ARCH: win32 or win64)
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
arch="$2"
out="$build/engines"
source "$root/engines/tools.sh"
source "$root/tests/wine/wine-env.sh"
mkdir -p "$out/nsis" "$out/inno"
rm -f "$out/nsis.unavailable" "$out/inno.unavailable"

unavailable() {  # TOOL REASON
  echo "$2" >"$out/$1.unavailable"
  echo "engines: $1 installers not built: $2" >&2
}

# The application's tree for version V (1 or 2), as the examples expect it.
app_tree() {
  local version="$1" tree="$out/app-v$1"
  local exe="$build/bin/test_app/TestApp.exe"
  [ "$version" = 2 ] && exe="$build/bin/test_app_v2/TestApp.exe"
  rm -rf "$tree" && mkdir -p "$tree/docs/guide"
  cp "$exe" "$tree/ExampleApp.exe"
  cp "$root/examples/app/example.ico" "$root/examples/app/ExampleApp.original" "$tree/"
  cp "$root/examples/app/readme.txt" "$tree/docs/readme.txt"
  printf 'The guide of version %s.\r\n' "$version" >"$tree/docs/guide/index.txt"
  echo "$tree"
}

# up_to_date OUTPUT INPUTS...: the output exists and is newer than each input.
up_to_date() {
  local output="$1" input
  shift
  [ -f "$output" ] || return 1
  for input in "$@"; do [ "$output" -nt "$input" ] || return 1; done
}

if [ "$arch" != win32 ] || ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  # NSIS and Inno Setup write 32-bit installers; this machine runs the
  # 64-bit build because it cannot run 32-bit programs.
  unavailable nsis "the installers are 32-bit programs and this machine runs no 32-bit Windows programs"
  unavailable inno "the installers are 32-bit programs and this machine runs no 32-bit Windows programs"
  exit 0
fi

nsis_inputs=("$root/engines/nsis/DunvexEngine.nsh" "$root/engines/nsis/Example.nsi" "$here/Switches.nsi"
  "$here/make-installers.sh" "$build/bin/test_app/TestApp.exe" "$build/bin/test_app_v2/TestApp.exe")
inno_inputs=("$root/engines/inno/DunvexEngine.iss" "$root/engines/inno/Example.iss" "$here/Switches.iss"
  "$here/make-installers.sh" "$build/bin/test_app/TestApp.exe" "$build/bin/test_app_v2/TestApp.exe")

status=0
if makensis=$(engine_makensis); then
  if ! up_to_date "$out/nsis/Switches.exe" "${nsis_inputs[@]}"; then
    for version in 1 2; do
      tree=$(app_tree "$version")
      "$makensis" -V2 -DAPP_FILES="$tree" -DOUTFILE="$out/nsis/ExampleNsis$version.exe" \
        -DAGENT_EXE=AppAgent.exe -DAPP_VERSION="$version.0" "$root/engines/nsis/Example.nsi" || status=1
    done
    "$makensis" -V2 -DOUTFILE="$out/nsis/Switches.exe" "$here/Switches.nsi" || status=1
  fi
else
  unavailable nsis "$engine_tools_reason"
fi

if iscc=$(engine_iscc "$build"); then
  if ! up_to_date "$out/inno/Switches.exe" "${inno_inputs[@]}"; then
    # ISCC.exe needs no display; it runs in the build tree's Wine prefix.
    wine_env_start "$build" win32
    for version in 1 2; do
      tree=$(app_tree "$version")
      wine "$iscc" /Q "/DAppFiles=$(engine_windows_path "$tree")" "/DOutputDir=$(engine_windows_path "$out/inno")" \
        "/DOutputName=ExampleInno$version" /DAgentExe=AppAgent.exe "/DAppVersion=$version.0" \
        "$(engine_windows_path "$root/engines/inno/Example.iss")" </dev/null || status=1
    done
    wine "$iscc" /Q "/DOutputDir=$(engine_windows_path "$out/inno")" \
      "$(engine_windows_path "$here/Switches.iss")" </dev/null || status=1
  fi
else
  unavailable inno "$engine_tools_reason"
fi
exit $status
