#!/usr/bin/env bash
# What checking a signed update costs the agent: the SHA-256 of a 200 MB
# update file through the system's provider (CNG, the stub's own code),
# against a plain read of the same file, interleaved round by round, under
# Wine. The file is random (an update compresses badly) and stays in the page
# cache, so the figures are the hashing's own.
#   bench/verify.sh [ROUNDS] [MB]     default 8 rounds of 200 MB
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
source "$root/scripts/common.sh"
source "$root/tests/wine/wine-env.sh"
source "$root/bench/bench-data.sh"
rounds="${1:-8}"
size_mb="${2:-200}"
windows_build=$(windows_run_build)
cmake --build "$windows_build" --target verify_bench >/dev/null
build_dir="$root/$windows_build"
arch=win32; [ "$windows_build" = build/win64 ] && arch=win64
wine_env_start "$build_dir" "$arch"
wine=$(wine_loader "$arch")
work="$root/build/bench-verify"
rm -rf "$work" && mkdir -p "$work"
head -c $((size_mb * 1000000)) /dev/urandom >"$work/update.exe"
file="Z:${work//\//\\}\\update.exe"
run() {  # hash|read: seconds to $work/$1
  "$wine" "$build_dir/bin/bench/verify_bench.exe" "$file" "$1" | awk '{ print $2 }' >>"$work/$1"
}
# One of each to warm the cache, not counted.
run hash && run read && rm -f "$work/hash" "$work/read"
for round in $(seq "$rounds"); do
  if [ $((round % 2)) = 1 ]; then run hash; run read; else run read; run hash; fi
done
paste "$work/hash" "$work/read" | awk '{ printf "%.3f\n", $1 / $2 }' >"$work/ratio"
printf '%d MB update file, %s build under Wine, %d rounds\n' "$size_mb" "$arch" "$rounds"
show "SHA-256 of the file (the check)" s "$work/hash"
show "plain read of the file" s "$work/read"
show "check / read" "" "$work/ratio"
rm -f "$work/update.exe"
