#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; arguments
# go to ctest (scripts/test.sh -R Walk).
#
# The builds CI adds, one at a time or all (scripts/test.sh --all):
#   --asan  every test with AddressSanitizer and UndefinedBehaviorSanitizer
#   --tsan  the threaded search (the walk on two threads, reading ahead,
#           comparison and grouping, the search driver, their fault cases)
#           and the name collation behind the list under ThreadSanitizer
#   --fuzz  a few seconds of each fuzz target over its seed corpus
#   --package  the Debian package built, checked with lintian, installed,
#           checked and purged again (scripts/package.sh --check: it changes
#           the system, so only here and never in ctest)
# Every sanitizer report fails its test, and every compiler warning fails
# their builds (see the presets' options).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs="$(nproc)"

run_default() {
  cmake --preset default >/dev/null
  cmake --build --preset default
  ctest --preset default -j"$jobs" "$@"
}

run_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan -j"$jobs"
}

run_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan --target quorvel_engine_tests quorvel_results_tests
  ctest --preset tsan -j"$jobs" -L threaded
}

run_fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target quorvel_fuzz
  ctest --preset fuzz -j"$jobs" -L fuzz
}

case "${1:-}" in
  --asan) run_asan ;;
  --tsan) run_tsan ;;
  --fuzz) run_fuzz ;;
  --package) scripts/package.sh --check ;;
  --all)
    run_default
    run_asan
    run_tsan
    run_fuzz
    scripts/package.sh --check
    ;;
  *) run_default "$@" ;;
esac
