#!/usr/bin/env bash
# Download benchmark: a file served by a private nginx on 127.0.0.1, fetched
# under Wine by a minimal WinINet reader (8 KB reads into a file) and by the
# stub's download code without progress ("plain") and with the bars of a
# shown main window ("window", as the web setup runs it). The three alternate
# in every round, each round in another order. Prints medians and min-max of
# the rates and of the ratios within a round: for the whole call, and for the
# download request alone as nginx timed it (the stub's call also makes its
# warm-up request first).
#   bench/download.sh [ROUNDS, default 5] [MB, default 200]
# BENCH_BUILD=DIR uses that Windows build tree instead of the usual one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source "$root/scripts/common.sh"
source "$root/tests/wine/wine-env.sh"
source "$root/bench/bench-data.sh"
windows_build=${BENCH_BUILD:-}
if [ -z "$windows_build" ]; then
  "$root/scripts/setup.sh"
  windows_build=$(windows_run_build)
fi
cmake --build "$windows_build" --target download_bench download_limit >/dev/null
build_dir=$(cd "$windows_build" && pwd)
arch=win32; case "$build_dir" in *win64*) arch=win64 ;; esac
work="$build_dir/bench-download"
rm -rf "$work" && mkdir -p "$work"
"$root/tests/web/nginx-env.sh" start "$work"
trap '"$root/tests/web/nginx-env.sh" stop "$work"' EXIT
rounds=${1:-5}
size_mb=${2:-200}
head -c $((size_mb * 1000000)) /dev/urandom >"$work/nginx-web/root/bench.bin"
url="http://127.0.0.1:$(cat "$work/nginx-web/main-port")/bench.bin"
wine_env_start "$build_dir" "$arch"
wine=$(wine_loader "$arch")
target="Z:${work//\//\\}\\downloaded.bin"
rate() { sed -n 's/.*: \([0-9.]*\) MB\/s.*/\1/p'; }
# nginx's time for the last request of a user agent: the transfer alone.
served_rate() {  # USER-AGENT
  grep "\"$1\" [0-9.]*\$" "$work/nginx-web/main-access.log" | tail -1 |
    awk -v bytes=$((size_mb * 1000000)) '{ printf "%.3f\n", bytes / 1e6 / ($NF > 0 ? $NF : 0.001) }'
}
run() {  # WHO: appends the whole-call and the served rate to WHO.call and WHO.served
  case "$1" in
  reader)
    "$wine" "$build_dir/bin/bench/download_limit.exe" "$url" "$target" | rate >>"$work/reader.call"
    served_rate download_limit >>"$work/reader.served" ;;
  *)
    "$wine" "$build_dir/bin/bench/download_bench.exe" "$url" "$target" "$1" | rate >>"$work/$1.call"
    served_rate HTTP_Connect_3 >>"$work/$1.served" ;;
  esac
}
# One warm-up of each, not counted: the page cache and the server are warm.
for who in reader plain; do run "$who"; done
rm -f "$work"/*.call "$work"/*.served
orders=("reader plain window" "window reader plain" "plain window reader")
for round in $(seq "$rounds"); do
  for who in ${orders[$(((round - 1) % 3))]}; do run "$who"; done
done
ratios() {  # A B KIND: A / B per round
  paste "$work/$1.$3" "$work/$2.$3" | awk '{ printf "%.3f\n", $1 / $2 }' >"$work/$1-$2.$3.ratio"
  echo "$work/$1-$2.$3.ratio"
}
printf '%d MB from nginx on 127.0.0.1, %s build under Wine, %d rounds\n' "$size_mb" "$arch" "$rounds"
show "reader, whole call" MB/s "$work/reader.call"
show "reader, request alone" MB/s "$work/reader.served"
show "stub plain, whole call" MB/s "$work/plain.call"
show "stub plain, request alone" MB/s "$work/plain.served"
show "stub window, whole call" MB/s "$work/window.call"
show "stub window, request alone" MB/s "$work/window.served"
show "plain / reader, whole call" "" "$(ratios plain reader call)"
show "plain / reader, request alone" "" "$(ratios plain reader served)"
show "window / reader, whole call" "" "$(ratios window reader call)"
show "window / reader, request alone" "" "$(ratios window reader served)"
echo "  (target: window / reader >= 0.8)"
rm -f "$work/nginx-web/root/bench.bin"
