#!/usr/bin/env bash
# Builds bench/crc_speed.cpp with the engine's CRC sources and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${TMPDIR:-/tmp}/quorvel-crc-speed"
g++ -std=c++20 -O2 -I"$root" "$root/bench/crc_speed.cpp" "$root/engine/Crc32.cpp" "$root/engine/Crc32Clmul.cpp" -o "$out"
exec "$out"
