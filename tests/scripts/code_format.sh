#!/usr/bin/env bash
# Every C and C++ file of the repository is laid out as .clang-format says.
# Layouts differ between clang-format's major versions, so the check holds
# for the version the tree was laid out with and is skipped (77) under any
# other rather than failing on a layout nobody chose.
# Usage: code_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
wanted=14
command -v clang-format >/dev/null || { echo "clang-format is not installed: skipped"; exit 77; }
have=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
[ "$have" = "$wanted" ] || { echo "clang-format $have, the layout is that of $wanted: skipped"; exit 77; }
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "not a git checkout: skipped"; exit 77; }
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
