#!/usr/bin/env bash
# Builds bench/list_sort_speed.cpp against the engine of the perf build
# (cmake --preset perf && cmake --build --preset perf) and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-perf"
[[ -f "$build/engine/libquorvel_engine.a" ]] || { echo "list_sort_speed.sh: build the perf preset first" >&2; exit 2; }
out="${TMPDIR:-/tmp}/quorvel-list-sort-speed"
g++ -std=c++20 -O2 -I"$root" "$root/bench/list_sort_speed.cpp" \
    "$build/engine/libquorvel_engine.a" "$build/platform/libquorvel_platform.a" \
    $(pkg-config --libs icu-i18n icu-uc) -lxxhash -pthread -o "$out"
exec "$out" "$@"
