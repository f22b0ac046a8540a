#!/usr/bin/env bash
# Builds bench/NAME.cpp against the libraries of the perf build
# (cmake --preset perf && cmake --build --preset perf) and runs it with ARGS.
#
#   bench/perf_program.sh NAME [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-perf"
name="$1"
shift
[[ -f "$build/results/rules/libquorvel_rules.a" ]] || { echo "$name: build the perf preset first" >&2; exit 2; }
out="${TMPDIR:-/tmp}/quorvel-$name"
g++ -std=c++20 -O2 -I"$root" "$root/bench/$name.cpp" \
    "$build/results/rules/libquorvel_rules.a" \
    "$build/engine/libquorvel_engine.a" "$build/platform/libquorvel_platform.a" \
    $(pkg-config --libs icu-i18n icu-uc liburing) -lxxhash -pthread -o "$out"
exec "$out" "$@"
