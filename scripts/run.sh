#!/usr/bin/env bash
# Installs what is missing, builds and starts Quorvel.
#   scripts/run.sh                 the window
#   scripts/run.sh --cli FOLDER... the command-line search
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ "${1:-}" = "--cli" ]; then
  shift
  exec build/cli/quorvel-cli "$@"
fi
exec build/ui/quorvel "$@"
