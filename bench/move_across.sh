#!/usr/bin/env bash
# Time of a move across file systems of a 1 GiB sparse file (five 64 KiB
# data blocks, the rest holes; --dense 1: data throughout), between two tmpfs
# mounted for the run (needs root). The source is written anew before each
# run.
#
#   bench/move_across.sh [--size MiB] [--runs 5] [--dense 1] [--build DIR]
#
# Builds the small program bench/move_across_speed.cpp in the perf build
# (build-perf/, or DIR) and prints each run and the median.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-perf"
args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --size|--runs|--dense) args+=("$1" "$2"); shift 2 ;;
        --build) build="$2"; shift 2 ;;
        *) echo "move_across.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$(id -u)" -eq 0 ]] || { echo "move_across.sh: needs root to mount two tmpfs" >&2; exit 2; }
if [[ "$build" == "$root/build-perf" ]]; then
    cmake --preset perf >/dev/null
fi
cmake --build "$build" --target move_across_speed >/dev/null
work="$(mktemp -d)"
cleanup() {
    umount "$work/from" 2>/dev/null || true
    umount "$work/to" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/from" "$work/to"
mount -t tmpfs -o size=2g tmpfs "$work/from"
mount -t tmpfs -o size=2g tmpfs "$work/to"
"$build/bench/move_across_speed" "$work/from" "$work/to" "${args[@]}"
