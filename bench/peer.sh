#!/usr/bin/env bash
# Peer benchmark: the same content as our setup and as an NSIS installer
# (makensis from Debian's nsis: zlib, not solid), both run silently under the
# same Wine prefix with the same trivial engine, interleaved over several
# rounds: our setup with its usual pauses, the same built with pauses = none
# and NSIS's, in turns; and the same again with LZMA: our compression = lzma,
# solid = yes (built with pauses = none, so that the pair compares the work)
# against NSIS's SetCompressor /SOLID lzma (sizes and build times too).
# Cases: the engine alone, about 200 MB of real files from /usr/lib, and one
# 1 GiB compressible file. For each it prints medians, min-max and the
# ratios of: the whole setup run against NSIS's (either mode); the stub's
# extraction against the inflate limit (the same entries inflated memory to
# memory) and the write floor (the same files written with nothing
# inflated), the three interleaved; the extraction's peak working set with
# 1 MiB and 1 GiB entries of the 1 GiB file; and the checksum pass on a 50 MB
# part.
#   bench/peer.sh [ROUNDS, default 5] [MB of real files, default 200]
# BENCH_REUSE=1 keeps the content and setup files of an earlier run;
# BENCH_LZMA=0 leaves out the LZMA setups (a shorter run). The data lives in
# build/bench-peer, never in the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
rounds=${1:-5}
mb=${2:-200}
lzma=${BENCH_LZMA:-1}
if ! command -v makensis >/dev/null; then
  echo "bench: installing Debian's nsis for makensis" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nsis >/dev/null
fi
source "$root/scripts/common.sh"
source "$root/tests/wine/wine-env.sh"
source "$root/bench/bench-data.sh"
windows_build=$(windows_run_build)
cmake --build "$windows_build" -j2 --target DunvexStub test_engine extract_bench inflate_limit write_limit \
  checksum_bench >/dev/null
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

build_setup() {  # DIR OUTPUT [-D SETTING]...: our setup of DIR's files from DIR/project.dvxproj
  "$pack" build "$1/project.dvxproj" --stub "$build_dir/bin/DunvexStub.exe" --files "$1/files" \
    --output "$1/$2" "${@:3}" >/dev/null
}

make_case() {  # NAME: files in $work/NAME/files, Engine.exe among them
  local dir="$work/$1"
  cp "$engine" "$dir/files/Engine.exe"
  printf '[package]\nengine = Engine.exe\n' >"$dir/project.dvxproj"
  printf '[package]\nengine = Engine.exe\ncompression = lzma\nsolid = yes\npauses = none\n' >"$dir/lzma.dvxproj"
  rm -f "$dir"/*.build
  timed "$dir/zlib.build" build_setup "$dir" setup.exe
  build_setup "$dir" setup-fast.exe -D package.pauses=none
  if [ "$lzma" = 1 ]; then
    timed "$dir/lzma.build" "$pack" build "$dir/lzma.dvxproj" --stub "$build_dir/bin/DunvexStub.exe" \
      --files "$dir/files" --output "$dir/setup-lzma.exe" >/dev/null
  fi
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
  if [ "$lzma" = 1 ]; then (cd "$dir" && timed nsis_lzma.build makensis -V1 nsis-solid.nsi >/dev/null); fi
}

if [ "${BENCH_REUSE:-0}" != 1 ] || [ ! -f "$work/mixed/nsis-setup.exe" ] ||
  { [ "$lzma" = 1 ] && [ ! -f "$work/mixed/nsis-solid.exe" ]; }; then
  rm -rf "$work"
  mkdir -p "$work/engine/files" "$work/compressible/files" "$work/mixed/files"
  make_compressible_file "$work/compressible/files/big.dat"
  copy_real_files "$work/mixed/files" "$mb"
  for c in engine compressible mixed; do make_case "$c"; done
  # The 1 GiB file in entries of 1 MiB and of 1 GiB, for the extraction's
  # peak working set (the default is 8 MiB).
  build_setup "$work/compressible" entries-1m.exe -D package.entry_size=1048576
  build_setup "$work/compressible" entries-1g.exe -D package.entry_size=1073741824
  head -c 52428800 /dev/urandom >"$work/part50.bin"
fi

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
rate() { sed -n 's/.*: \([0-9.]*\) MB\/s.*/\1/p'; }

run_stub() { "$wine" "$1/setup.exe" /hide >/dev/null 2>&1 || true; }
run_fast() { "$wine" "$1/setup-fast.exe" /hide >/dev/null 2>&1 || true; }
run_nsis() { "$wine" "$1/nsis-setup.exe" /S >/dev/null 2>&1 || true; }
run_lzma() { "$wine" "$1/setup-lzma.exe" /hide >/dev/null 2>&1 || true; }
run_nsislzma() { "$wine" "$1/nsis-solid.exe" /S >/dev/null 2>&1 || true; }
# The stub's extraction of a setup file alone, in MB/s (with its peak working set).
extract() {  # DIR SETUP
  rm -rf "$1/out"
  "$wine" "$build_dir/bin/bench/extract_bench.exe" "$(win "$1/$2")" "$(win "$1/out")"
}

# The words rotated by ROUND places, so that in turns each goes first and
# none always gets the warm cache or the quieter moment.
rotated() {  # ROUND WORD...
  local words=("${@:2}") i
  for ((i = 0; i < ${#words[@]}; ++i)); do echo "${words[(i + $1) % ${#words[@]}]}"; done
}

run_pair() {  # DIR ROUND OURS THEIRS RATIO: one whole silent run of each, in turns
  local who start
  for who in $(rotated "$2" "$3" "$4"); do
    sync
    start=$(now)
    "run_$who" "$1"
    elapsed "$start" "$(now)" >>"$1/$who.times"
  done
  paste -d' ' <(tail -1 "$1/$3.times") <(tail -1 "$1/$4.times") |
    awk '{printf "%.4f\n", $1 / $2}' >>"$1/$5.times"
}

# Our setup with its usual pauses, the same without pauses and NSIS's, in
# turns; each of ours per round against NSIS's of the same round.
run_three() {  # DIR ROUND
  local who start
  for who in $(rotated "$2" stub fast nsis); do
    sync
    start=$(now)
    "run_$who" "$1"
    elapsed "$start" "$(now)" >>"$1/$who.times"
  done
  for who in stub fast; do
    paste -d' ' <(tail -1 "$1/$who.times") <(tail -1 "$1/nsis.times") |
      awk '{printf "%.4f\n", $1 / $2}' >>"$1/$who-ratio.times"
  done
}

# One extraction with the stub's code into DIR/out: its rate and peak
# working set appended to DIR/NAME.times and DIR/NAME-peak.times.
extract_into() {  # DIR SETUP NAME
  local out
  rm -rf "$1/out"
  out=$("$wine" "$build_dir/bin/bench/extract_bench.exe" "$(win "$1/$2")" "$(win "$1/out")")
  echo "$out" | rate >>"$1/$3.times"
  echo "$out" | sed -n 's/.*peak working set \([0-9.]*\) MiB.*/\1/p' >>"$1/$3-peak.times"
}

for case in engine mixed compressible; do
  dir="$work/$case"
  bytes=$(du -sb "$dir/files" | cut -f1)
  files=$(find "$dir/files" -type f | wc -l)
  rm -f "$dir"/*.times
  for round in $(seq "$rounds"); do
    run_three "$dir" "$round"
    if [ "$lzma" = 1 ]; then
      # The LZMA pair, and our LZMA extraction alone, in the same order swap.
      run_pair "$dir" "$round" lzma nsislzma lzmaratio
      if [ "$case" != engine ]; then
        sync
        extract "$dir" setup-lzma.exe >"$dir/lzma-extract.txt"
        rate <"$dir/lzma-extract.txt" >>"$dir/lzma-extract.times"
        sed -n 's/.*peak working set \([0-9.]*\) MiB.*/\1/p' "$dir/lzma-extract.txt" >>"$dir/lzma-peak.times"
      fi
    fi
    [ "$case" = engine ] && continue
    # Extraction alone, the inflate limit and the write floor, interleaved.
    for what in $(rotated "$round" extract limit floor); do
      sync
      case "$what" in
        extract) extract_into "$dir" setup.exe extract ;;
        limit)
          "$wine" "$build_dir/bin/bench/inflate_limit.exe" "$(win "$dir/setup.exe")" | rate >>"$dir/limit.times"
          ;;
        floor)
          [ -d "$dir/out" ] || extract_into "$dir" setup.exe warmup
          rm -rf "$dir/written"
          "$wine" "$build_dir/bin/bench/write_limit.exe" "$(win "$dir/out")" "$(win "$dir/written")" |
            rate >>"$dir/floor.times"
          rm -rf "$dir/written"
          ;;
      esac
    done
    # Against the slower of the two limits of the same round.
    paste -d' ' <(tail -1 "$dir/extract.times") <(tail -1 "$dir/limit.times") <(tail -1 "$dir/floor.times") |
      awk '{printf "%.4f\n", $1 / ($2 < $3 ? $2 : $3)}' >>"$dir/xratio.times"
    if [ "$case" = compressible ]; then
      # Peak working set with the smallest and the largest entries, in turns.
      for size in $(rotated "$round" 1m 1g); do
        sync
        extract_into "$dir" "entries-$size.exe" "entries-$size"
      done
    fi
  done
  rm -rf "$dir/out" "$dir/written"
  printf '%s: %d files, %d bytes (%s build under Wine; setup %d bytes, NSIS %d bytes)\n' "$case" "$files" \
    "$bytes" "$arch" "$(stat -c %s "$dir/setup.exe")" "$(stat -c %s "$dir/nsis-setup.exe")"
  show "our setup run" s "$dir/stub.times"
  show "our setup run, pauses = none" s "$dir/fast.times"
  show "NSIS setup run" s "$dir/nsis.times"
  show "ratio ours/NSIS (per round)" x "$dir/stub-ratio.times"
  show "ratio ours/NSIS, pauses = none" x "$dir/fast-ratio.times"
  if [ "$lzma" = 1 ]; then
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
  fi
  if [ "$case" != engine ]; then
    show "our extraction" MB/s "$dir/extract.times"
    show "its peak working set" MiB "$dir/extract-peak.times"
    show "inflate limit" MB/s "$dir/limit.times"
    show "write floor" MB/s "$dir/floor.times"
    show "ratio extraction/slower limit" x "$dir/xratio.times"
  fi
  if [ "$case" = compressible ]; then
    show "peak working set, 1 MiB entries" MiB "$dir/entries-1m-peak.times"
    show "peak working set, 1 GiB entries" MiB "$dir/entries-1g-peak.times"
  fi
done

"$wine" "$build_dir/bin/bench/checksum_bench.exe" "$(win "$work/part50.bin")" "$((rounds * 2))" | rate >"$work/checksum.times"
echo "checksum pass: 52428800-byte part"
show "checksum" MB/s "$work/checksum.times"
printf 'stub: %d bytes (NSIS zlib stub: %d bytes)\n' "$(stat -c %s "$build_dir/bin/DunvexStub.exe")" \
  "$(stat -c %s /usr/share/nsis/Stubs/zlib-x86-unicode 2>/dev/null || echo 0)"
