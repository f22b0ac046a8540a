#!/usr/bin/env bash
# Peak memory and time on one large set of files of the same size, the case
# where a comparison that kept something per file would grow with the set.
#
#   bench/same_size.sh [--files 20000] [--size 102400] [--data DIR]
#                      [--cli PATH] [--runs 3] [--tools LIST]
#
# The set is written once under DIR (default ~/.cache/quorvel-bench): FILES files
# of SIZE bytes in 20 folders, one in ten with a twin. All share their first
# 65,521 bytes (the first block), so no file drops out before the whole
# comparison: every file of the set is a candidate in both modes. Each tool runs warm under /usr/bin/time; the table
# gives the median wall seconds and the largest peak RSS of the runs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
files=20000
size=102400
data="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel-bench"
cli="$here/../build-perf/cli/quorvel-cli"
runs=3
tools="quorvel-cli,quorvel-cli --byte-by-byte,jdupes"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --files) files="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --data) data="$2"; shift 2 ;;
        --cli) cli="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --tools) tools="$2"; shift 2 ;;
        *) echo "same_size.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -x "$cli" ]] || { echo "same_size.sh: no quorvel-cli at $cli (cmake --preset perf && cmake --build --preset perf, or give --cli)" >&2; exit 2; }
set_dir="$data/same-head-${files}x${size}"
if [[ ! -f "$set_dir/.done" ]]; then
    mkdir -p "$set_dir"
    python3 - "$set_dir" "$files" "$size" <<'PY'
import os, random, sys
dest, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
head = random.Random(20000).randbytes(min(size, 65521))
for i in range(files):
    folder = os.path.join(dest, "d%02d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    variant = i - 1 if i % 10 == 1 else i  # every tenth file has a twin
    data = head + random.Random(variant).randbytes(size - len(head))
    with open(os.path.join(folder, "f%06d" % i), "wb") as f:
        f.write(data)
PY
    touch "$set_dir/.done"
fi
echo "set: $files files of $size bytes in $set_dir"
printf '| tool | groups | wall s, median | peak RSS MiB |\n|---|---|---|---|\n'
IFS=',' read -ra list <<< "$tools"
for tool in "${list[@]}"; do
    case "$tool" in
        quorvel-cli*) cmd=("$cli" ${tool#quorvel-cli} "$set_dir") ;;
        jdupes) cmd=(jdupes -q -r "$set_dir") ;;
        *) cmd=($tool "$set_dir") ;;
    esac
    "${cmd[@]}" > /dev/null 2>&1 || true # warm the cache
    walls=(); peak=0; groups=0
    for ((r = 0; r < runs; r++)); do
        out=$(mktemp)
        /usr/bin/time -f "%e %M" -o "$out.time" "${cmd[@]}" > "$out" 2>/dev/null || true
        read -r wall rss < "$out.time"
        walls+=("$wall")
        (( rss > peak )) && peak=$rss
        groups=$(awk 'NF==0{if(n)g++;n=0;next}{n++}END{if(n)g++;print g+0}' "$out")
        rm -f "$out" "$out.time"
    done
    median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1}END{print a[int((NR+1)/2)]}')
    printf '| %s | %s | %s | %.1f |\n' "$tool" "$groups" "$median" "$(echo "$peak / 1024" | bc -l)"
done
