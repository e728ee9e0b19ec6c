#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian 12, as
# root or with sudo). Does nothing when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config zlib1g-dev python3 zip unzip bc
  # The builder's release keys and signatures (OpenSSL's libcrypto).
  libssl-dev
  mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 wine32:i386
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  # Marlett and the other fonts Wine draws window frames with (without it the
  # close button shows an "r").
  fonts-wine
  # Signing setup files (the builder's and the signature tests sign them; the
  # signature tests trust their test CA through update-ca-certificates).
  osslsigncode openssl ca-certificates
  nginx-light
  googletest
  clang libclang-rt-14-dev
  # The locales the tests of file names outside ASCII run under.
  locales
  # makensis, for the NSIS engine example and its tests (engines/nsis). Inno
  # Setup's compiler comes from the npm registry into the build tree
  # (engines/tools.sh).
  nsis
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# German (code page 1252) and Russian (1251): Wine takes the Windows code
# page from the locale, which must exist on the machine.
for locale in de_DE ru_RU; do
  if ! locale -a 2>/dev/null | grep -qix "$locale.utf8"; then
    echo "setup: making the locale $locale.UTF-8"
    $sudo localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  fi
done
