#!/usr/bin/env bash
# Peer benchmark: the same content as our setup and as an NSIS installer
# (makensis from Debian's nsis: zlib, not solid), both run silently under the
# same Wine prefix with the same trivial engine, interleaved over several
# rounds; and the same again with LZMA: our compression = lzma, solid = yes
# against NSIS's SetCompressor /SOLID lzma (sizes and build times too). Cases: the engine alone, about 200 MB of real files from /usr/lib,
# and one 1 GiB compressible file. For each it prints medians, min-max and the
# ratios of: the whole setup run against NSIS's; the stub's extraction against
# the write floor (the same files written with nothing inflated), both also
# interleaved; and the checksum pass on a 50 MB part.
#   bench/peer.sh [ROUNDS, default 5] [MB of real files, default 200]
# BENCH_REUSE=1 keeps the content and setup files of an earlier run. The data
# lives in build/bench-peer, never in the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
rounds=${1:-5}
mb=${2:-200}
if ! command -v makensis >/dev/null; then
  echo "bench: installing Debian's nsis for makensis" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nsis >/dev/null
fi
source "$root/scripts/common.sh"
source "$root/tests/wine/wine-env.sh"
source "$root/bench/bench-data.sh"
windows_build=$(windows_run_build)
cmake --build "$windows_build" -j2 --target DunvexStub test_engine extract_bench write_limit checksum_bench >/dev/null
cmake -S . -B build/tools -DDUNVEX_TESTS=OFF >/dev/null
cmake --build build/tools -j2 --target dunvex-pack >/dev/null
pack=build/tools/tools/pack/dunvex-pack
work="$root/build/bench-peer"
build_dir="$root/$windows_build"
arch=win32; [ "$windows_build" = build/win64 ] && arch=win64
wine_env_start "$build_dir" "$arch"
wine=$(wine_loader "$arch")
win() { echo "Z:${1//\//\\}"; }
engine="$build_dir/bin/test_engine/Engine.exe"

timed() {  # FILE COMMAND...: runs COMMAND, appends its seconds to FILE
  local start
  start=$(date +%s.%N)
  "${@:2}"
  echo "$(date +%s.%N) - $start" | bc -l >>"$1"
}

make_case() {  # NAME: files in $work/NAME/files, Engine.exe among them
  local dir="$work/$1"
  cp "$engine" "$dir/files/Engine.exe"
  printf '[package]\nengine = Engine.exe\n' >"$dir/project.dvxproj"
  printf '[package]\nengine = Engine.exe\ncompression = lzma\nsolid = yes\n' >"$dir/lzma.dvxproj"
  rm -f "$dir"/*.build
  timed "$dir/zlib.build" "$pack" build "$dir/project.dvxproj" --stub "$build_dir/bin/DunvexStub.exe" \
    --files "$dir/files" --output "$dir/setup.exe" >/dev/null
  timed "$dir/lzma.build" "$pack" build "$dir/lzma.dvxproj" --stub "$build_dir/bin/DunvexStub.exe" \
    --files "$dir/files" --output "$dir/setup-lzma.exe" >/dev/null
  # The NSIS counterpart: the same files into a temporary folder, the engine
  # run and waited for, the folder removed, silent.
  cat >"$dir/nsis.nsi" <<NSI
Name "peer"
OutFile "nsis-setup.exe"
SetCompressor zlib
SilentInstall silent
RequestExecutionLevel user
Section
  SetOutPath "\$TEMP\\nsis_peer"
  File /r "files\\*.*"
  ExecWait '"\$TEMP\\nsis_peer\\Engine.exe"'
  SetOutPath "\$TEMP"
  RMDir /r "\$TEMP\\nsis_peer"
SectionEnd
NSI
  sed -e 's/^OutFile .*/OutFile "nsis-solid.exe"/' -e 's/^SetCompressor zlib/SetCompressor \/SOLID lzma/' \
    "$dir/nsis.nsi" >"$dir/nsis-solid.nsi"
  (cd "$dir" && timed nsis_zlib.build makensis -V1 nsis.nsi >/dev/null)
  (cd "$dir" && timed nsis_lzma.build makensis -V1 nsis-solid.nsi >/dev/null)
}

if [ "${BENCH_REUSE:-0}" != 1 ] || [ ! -f "$work/mixed/nsis-solid.exe" ]; then
  rm -rf "$work"
  mkdir -p "$work/engine/files" "$work/compressible/files" "$work/mixed/files"
  make_compressible_file "$work/compressible/files/big.dat"
  copy_real_files "$work/mixed/files" "$mb"
  for c in engine compressible mixed; do make_case "$c"; done
  head -c 52428800 /dev/urandom >"$work/part50.bin"
fi

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
rate() { sed -n 's/.*: \([0-9.]*\) MB\/s.*/\1/p'; }

run_stub() { "$wine" "$1/setup.exe" /hide >/dev/null 2>&1 || true; }
run_nsis() { "$wine" "$1/nsis-setup.exe" /S >/dev/null 2>&1 || true; }
run_lzma() { "$wine" "$1/setup-lzma.exe" /hide >/dev/null 2>&1 || true; }
run_nsislzma() { "$wine" "$1/nsis-solid.exe" /S >/dev/null 2>&1 || true; }
# The stub's extraction of a setup file alone, in MB/s (with its peak working set).
extract() {  # DIR SETUP
  rm -rf "$1/out"
  "$wine" "$build_dir/bin/bench/extract_bench.exe" "$(win "$1/$2")" "$(win "$1/out")"
}

run_pair() {  # DIR ROUND OURS THEIRS RATIO: one whole silent run of each, in turns
  local who start
  # Alternate which installer goes first, so that neither always gets the
  # warm cache or the quieter moment.
  for who in $([ $(($2 % 2)) = 1 ] && echo "$3 $4" || echo "$4 $3"); do
    sync
    start=$(now)
    "run_$who" "$1"
    elapsed "$start" "$(now)" >>"$1/$who.times"
  done
  paste -d' ' <(tail -1 "$1/$3.times") <(tail -1 "$1/$4.times") |
    awk '{printf "%.4f\n", $1 / $2}' >>"$1/$5.times"
}

for case in engine mixed compressible; do
  dir="$work/$case"
  bytes=$(du -sb "$dir/files" | cut -f1)
  files=$(find "$dir/files" -type f | wc -l)
  rm -f "$dir"/*.times
  for round in $(seq "$rounds"); do
    run_pair "$dir" "$round" stub nsis ratio
    # The LZMA pair, and our LZMA extraction alone, in the same order swap.
    run_pair "$dir" "$round" lzma nsislzma lzmaratio
    [ "$case" = engine ] && continue
    sync
    extract "$dir" setup-lzma.exe >"$dir/lzma-extract.txt"
    rate <"$dir/lzma-extract.txt" >>"$dir/lzma-extract.times"
    sed -n 's/.*peak working set \([0-9.]*\) MiB.*/\1/p' "$dir/lzma-extract.txt" >>"$dir/lzma-peak.times"
    # Extraction alone and its floor, interleaved in the same order swap.
    for what in $([ $((round % 2)) = 1 ] && echo "extract floor" || echo "floor extract"); do
      sync
      if [ "$what" = extract ]; then
        rm -rf "$dir/out"
        "$wine" "$build_dir/bin/bench/extract_bench.exe" "$(win "$dir/setup.exe")" "$(win "$dir/out")" |
          rate >>"$dir/extract.times"
      else
        [ -d "$dir/out" ] || "$wine" "$build_dir/bin/bench/extract_bench.exe" "$(win "$dir/setup.exe")" \
          "$(win "$dir/out")" >/dev/null
        rm -rf "$dir/written"
        "$wine" "$build_dir/bin/bench/write_limit.exe" "$(win "$dir/out")" "$(win "$dir/written")" |
          rate >>"$dir/floor.times"
        rm -rf "$dir/written"
      fi
    done
    paste -d' ' <(tail -1 "$dir/extract.times") <(tail -1 "$dir/floor.times") |
      awk '{printf "%.4f\n", $1 / $2}' >>"$dir/xratio.times"
  done
  rm -rf "$dir/out" "$dir/written"
  printf '%s: %d files, %d bytes (%s build under Wine; setup %d bytes, NSIS %d bytes)\n' "$case" "$files" \
    "$bytes" "$arch" "$(stat -c %s "$dir/setup.exe")" "$(stat -c %s "$dir/nsis-setup.exe")"
  show "our setup run" s "$dir/stub.times"
  show "NSIS setup run" s "$dir/nsis.times"
  show "ratio ours/NSIS (per round)" x "$dir/ratio.times"
  printf '  LZMA: setup %d bytes (built in %.1f s), NSIS /SOLID lzma %d bytes (built in %.1f s): size ratio %.4f\n' \
    "$(stat -c %s "$dir/setup-lzma.exe")" "$(cat "$dir/lzma.build")" "$(stat -c %s "$dir/nsis-solid.exe")" \
    "$(cat "$dir/nsis_lzma.build")" \
    "$(echo "$(stat -c %s "$dir/setup-lzma.exe") / $(stat -c %s "$dir/nsis-solid.exe")" | bc -l)"
  show "our LZMA setup run" s "$dir/lzma.times"
  show "NSIS /SOLID lzma setup run" s "$dir/nsislzma.times"
  show "ratio ours/NSIS, LZMA (per round)" x "$dir/lzmaratio.times"
  if [ "$case" != engine ]; then
    show "our LZMA extraction" MB/s "$dir/lzma-extract.times"
    show "its peak working set" MiB "$dir/lzma-peak.times"
  fi
  if [ "$case" != engine ]; then
    show "our extraction" MB/s "$dir/extract.times"
    show "write floor" MB/s "$dir/floor.times"
    show "ratio extraction/floor (per round)" x "$dir/xratio.times"
  fi
done

"$wine" "$build_dir/bin/bench/checksum_bench.exe" "$(win "$work/part50.bin")" "$((rounds * 2))" | rate >"$work/checksum.times"
echo "checksum pass: 52428800-byte part"
show "checksum" MB/s "$work/checksum.times"
printf 'stub: %d bytes (NSIS zlib stub: %d bytes)\n' "$(stat -c %s "$build_dir/bin/DunvexStub.exe")" \
  "$(stat -c %s /usr/share/nsis/Stubs/zlib-x86-unicode 2>/dev/null || echo 0)"
