# Shared by the benchmark scripts: the data sets they install and the
# summary of repeated measurements. Sourced.

# Prints "median min max" of the numbers on stdin.
stats() {
  sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2;
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR]}'
}
show() {  # LABEL UNIT FILE
  read -r m lo hi < <(stats <"$3")
  printf '  %-34s median %9.3f %-5s (min %.3f, max %.3f, %d rounds)\n' "$1" "$m" "$2" "$lo" "$hi" "$(wc -l <"$3")"
}

# Writes FILE: 1 GiB of one repeated text line (highly compressible).
make_compressible_file() {  # FILE
  # yes ends on SIGPIPE when head has enough: not a failure here.
  (set +o pipefail
   yes "Dunvex benchmark line: the quick brown fox jumps over the lazy dog 0123456789" |
     head -c 1073741824 >"$1")
}

# Copies real files from /usr/lib (over 4 KB each) into DIR, flattened, until
# about MB megabytes are there.
copy_real_files() {  # DIR MB
  local limit=$(($2 * 1000000)) total=0 f size name
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    name=$(echo "${f#/usr/lib/}" | tr '/' '_')
    cp "$f" "$1/$name" 2>/dev/null || continue
    total=$((total + size))
    [ "$total" -ge "$limit" ] && break
  done < <(find /usr/lib -type f -size +4k -print0 2>/dev/null)
}
