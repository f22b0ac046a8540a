#!/usr/bin/env bash
# Time of a walk down one chain of nested folders, the case where a walk that
# opened each folder by its whole path would grow with the square of the
# depth (the deepest paths run past PATH_MAX and are opened in pieces).
#
#   bench/deep_walk.sh [--depth 4096] [--data DIR] [--cli PATH] [--runs 5]
#
# The chain is written once under DIR (default ~/.cache/quorvel-bench):
# DEPTH folders named "d", one small file at the top
# and its twin at the bottom. quorvel-cli runs warm; the median and the range
# of the wall seconds are printed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
depth=4096
data="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel-bench"
cli="$here/../build-perf/cli/quorvel-cli"
runs=5
while [[ $# -gt 0 ]]; do
    case "$1" in
        --depth) depth="$2"; shift 2 ;;
        --data) data="$2"; shift 2 ;;
        --cli) cli="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        *) echo "deep_walk.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -x "$cli" ]] || { echo "deep_walk.sh: no quorvel-cli at $cli (cmake --preset perf && cmake --build --preset perf, or give --cli)" >&2; exit 2; }
chain="$data/chain-$depth"
if [[ ! -f "$chain/.done" ]]; then
    mkdir -p "$chain"
    # Level by level relative to a descriptor: mkdir refuses a whole path
    # past PATH_MAX.
    python3 - "$chain" "$depth" <<'PY'
import os, sys
top, depth = sys.argv[1], int(sys.argv[2])
with open(os.path.join(top, "top"), "wb") as f:
    f.write(b"twin" * 256)
fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
for _ in range(depth):
    os.mkdir("d", dir_fd=fd)
    nxt = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = nxt
out = os.open("bottom", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
os.write(out, b"twin" * 256)
os.close(out)
os.close(fd)
PY
    touch "$chain/.done"
fi
echo "chain: $depth folders in $chain"
"$cli" "$chain" >/dev/null # warm
python3 - "$cli" "$chain" "$runs" <<'PY'
import statistics, subprocess, sys, time
cli, chain, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for _ in range(runs):
    start = time.monotonic()
    out = subprocess.run([cli, chain], stdout=subprocess.PIPE, check=True).stdout
    times.append(time.monotonic() - start)
    if out.count(b"\n") < 2:
        sys.exit("deep_walk.sh: the twins at the top and the bottom were not found")
print("quorvel-cli: median %.3f s (min %.3f, max %.3f) over %d runs"
      % (statistics.median(times), min(times), max(times), runs))
PY
