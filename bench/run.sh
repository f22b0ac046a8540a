#!/usr/bin/env bash
# Benchmarks quorvel-cli against jdupes, rdfind, fdupes and rmlint on a
# generated corpus, warm and cold, and prints one table (see BENCHMARKS.md).
#
#   bench/run.sh [--profile small|50k|200k|1m] [--data DIR] [--cli PATH]
#                [--runs N] [--cold-runs N] [--keep-zero] [--tools LIST] [--no-check] [--no-floor]
#
# The corpus is generated under DIR/PROFILE when missing (never inside the
# repository: the 50k profile is 2.5 GB). Cold runs drop the page cache
# before each run, which needs root; without it they are skipped and the
# table says so. Peers missing from the machine: apt-get install jdupes
# rdfind fdupes rmlint.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
profile=50k
data="${XDG_CACHE_HOME:-$HOME/.cache}/quorvel-bench"
cli="$here/../build-perf/cli/quorvel-cli"
pass=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --profile) profile="$2"; shift 2 ;;
        --data) data="$2"; shift 2 ;;
        --cli) cli="$2"; shift 2 ;;
        --runs|--cold-runs|--tools) pass+=("$1" "$2"); shift 2 ;;
        --keep-zero|--no-check|--no-floor) pass+=("$1"); shift ;;
        *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -x "$cli" ]] || { echo "run.sh: no quorvel-cli at $cli (cmake --preset perf && cmake --build --preset perf, or give --cli)" >&2; exit 2; }
dest="$data/$profile"
if [[ ! -f "$dest/manifest.txt" ]]; then
    mkdir -p "$data"
    python3 "$here/make_corpus.py" "$profile" "$dest"
fi
echo "machine: $(nproc) cores, $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), kernel $(uname -r)"
echo "corpus: $(tr '\n' ' ' < "$dest/manifest.txt")"
exec python3 "$here/bench.py" --tree "$dest/tree" --cli "$cli" "${pass[@]}"
