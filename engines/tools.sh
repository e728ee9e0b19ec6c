# The installer compilers that the NSIS and Inno Setup engines are built
# with, found or installed when missing. Sourced by the engine examples'
# script and the engine tests:
#
#   source engines/tools.sh
#   makensis=$(engine_makensis) || echo "no makensis: $engine_tools_reason"
#   iscc=$(engine_iscc BUILD_DIR) || echo "no ISCC.exe: $engine_tools_reason"
#
# makensis comes from Debian's nsis package. Inno Setup's compiler ISCC.exe
# (a Windows program, run under Wine) comes from the npm registry's
# innosetup package, installed into the build tree, never globally.

# The innosetup package's version: ISCC.exe of Inno Setup 6.4.1.
engine_innosetup_version=6.4.1
engine_tools_reason=""

engine_tools_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null 2>&1; then sudo -n "$@"; else return 1; fi
}

# engine_tools_apt PACKAGE: installs a Debian package; quiet unless it fails.
engine_tools_apt() {
  local log
  log=$(mktemp)
  if DEBIAN_FRONTEND=noninteractive engine_tools_sudo apt-get install -y -q --no-install-recommends "$1" \
    >"$log" 2>&1 ||
    { engine_tools_sudo apt-get update -q >>"$log" 2>&1 &&
      DEBIAN_FRONTEND=noninteractive engine_tools_sudo apt-get install -y -q --no-install-recommends "$1" \
        >>"$log" 2>&1; }; then
    rm -f "$log"
    return 0
  fi
  engine_tools_reason="apt-get install $1 failed: $(tail -n 3 "$log" | tr '\n' ' ')"
  rm -f "$log"
  return 1
}

# Prints the path of makensis, installing Debian's nsis when it is missing.
engine_makensis() {
  if ! command -v makensis >/dev/null 2>&1; then
    echo "engines: installing Debian's nsis" >&2
    engine_tools_apt nsis || return 1
  fi
  command -v makensis
}

# engine_iscc BUILD_DIR: prints the path of ISCC.exe, installing the npm
# package into BUILD_DIR/innosetup when it is missing.
engine_iscc() {
  local prefix="$1/innosetup"
  local iscc="$prefix/node_modules/innosetup/bin/ISCC.exe"
  if [ ! -f "$iscc" ]; then
    if ! command -v npm >/dev/null 2>&1; then
      echo "engines: installing Debian's npm" >&2
      engine_tools_apt npm || return 1
    fi
    echo "engines: installing innosetup $engine_innosetup_version from the npm registry into $prefix" >&2
    mkdir -p "$prefix"
    local log
    log=$(mktemp)
    if ! npm install --prefix "$prefix" --no-audit --no-fund --no-save "innosetup@$engine_innosetup_version" \
      >"$log" 2>&1 || [ ! -f "$iscc" ]; then
      engine_tools_reason="npm install innosetup failed: $(tail -n 3 "$log" | tr '\n' ' ')"
      rm -f "$log"
      return 1
    fi
    rm -f "$log"
  fi
  echo "$iscc"
}

# engine_windows_path PATH: the path as Wine's Z: drive shows it.
engine_windows_path() {
  echo "Z:$1" | tr '/' '\\'
}
