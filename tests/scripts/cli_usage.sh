#!/usr/bin/env bash
# quorvel-cli's contract with scripts: exit statuses, messages, output layout.
set -uo pipefail
cli=$1
# Without links in its path, so that the full paths printed for relative
# folders can be compared with it.
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # expect STATUS DESCRIPTION -- COMMAND...
    local want=$1 what=$2; shift 3
    "$@" >"$work/out" 2>"$work/err"; local got=$?
    if [ "$got" -ne "$want" ]; then echo "FAIL: $what: exit $got, wanted $want"; cat "$work/err"; fail=1; fi
}
said() {  # said FILE LINE: the command wrote exactly this line
    grep -qxF -- "$2" "$1" || { echo "FAIL: no line \"$2\" in $(basename "$1"), which ends:"; tail -n 12 "$1"; fail=1; }
}
printf 'same' >"$work/a"; printf 'same' >"$work/b"; printf 'diff' >"$work/c"
mkdir "$work/sub"; printf 'twin!' >"$work/sub/d"; printf 'twin!' >"$work/sub/e"

expect 0 "help" -- "$cli" --help
grep -q "Usage: quorvel-cli" "$work/out" || { echo "FAIL: help text"; fail=1; }
# The version is the one the build was configured with.
build=$(cd "$(dirname "$cli")/.." && pwd)
expect 0 "version" -- "$cli" --version
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$version" ]; then
    [ "$(cat "$work/out")" = "quorvel-cli $version" ] || { echo "FAIL: --version: $(cat "$work/out"), wanted $version"; fail=1; }
else
    grep -qx 'quorvel-cli [0-9][0-9.]*' "$work/out" || { echo "FAIL: --version: $(cat "$work/out")"; fail=1; }
fi

# A usage error is one line that says what was wrong and where the options
# are told, not the whole help.
usage_error() {  # usage_error DESCRIPTION MESSAGE -- ARGUMENTS...
    local what=$1 message=$2; shift 3
    expect 2 "$what" -- "$cli" "$@"
    [ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL: $what: more than one line on stderr"; cat "$work/err"; fail=1; }
    said "$work/err" "quorvel-cli: $message (see quorvel-cli --help)"
    [ ! -s "$work/out" ] || { echo "FAIL: $what: output on stdout"; fail=1; }
}
usage_error "unknown option" "unknown option --frobnicate" -- --frobnicate "$work"
usage_error "bad size" "--min: not a size: 12XB" -- --min 12XB "$work"
usage_error "unit without number" "--max: not a size: GB" -- --max GB "$work"
usage_error "missing value" "--mask needs a value" -- "$work" --mask
usage_error "two machine forms" "--null and --json exclude each other" -- --null --json "$work"
# An empty folder would be the current one, taking in every other as nested.
usage_error "empty folder" "an empty folder name" -- "$work" ""
usage_error "empty folder after --" "an empty folder name" -- -- ""
# The engine's refusals, in its order: crossed bounds, no folder, no mask.
toobig="quorvel-cli: Min File Size is bigger than Max File Size. Please, fix this."
expect 1 "min above max" -- "$cli" --min 2KB --max 1KB "$work"
said "$work/err" "$toobig"
expect 1 "min above max, no folder" -- "$cli" --min 2KB --max 1KB
said "$work/err" "$toobig"
expect 1 "no folder" -- "$cli"
said "$work/err" "quorvel-cli: Please, add one or more directories to search."
expect 1 "blank mask" -- "$cli" --mask "  " "$work"
said "$work/err" "quorvel-cli: Please, add one or more file masks."

expect 0 "search" -- "$cli" --summary "$work"
# Groups by falling size, a blank line between them, then the outcome; files
# inside a group come in listing order, so each group is compared as a set.
python3 - "$work/out" "$work" <<'PY' || fail=1
import sys
text, w = open(sys.argv[1]).read(), sys.argv[2]
groups, summary = text.split("\n\nSearch finished.\n\n")
got = [sorted(g.split("\n")) for g in groups.split("\n\n")]
want = [[w + "/sub/d", w + "/sub/e"], [w + "/a", w + "/b"]]
lines = "Scanned: 5 files\nFound: 4 files\n    Original files: 2\n    Duplicate files: 2\n"
if got != want or summary != lines:
    print("FAIL: output", got, repr(summary)); sys.exit(1)
PY
expect 0 "mask and size bounds" -- "$cli" --mask "*.none|d|e" --min 5B --max 5B "$work"
[ "$(wc -l <"$work/out")" -eq 2 ] || { echo "FAIL: masks/bounds output"; cat "$work/out"; fail=1; }
# An empty bound is an empty edit box in the window: no bound at all.
expect 0 "empty bounds" -- "$cli" --min "" --max "" "$work/sub"
[ "$(wc -l <"$work/out")" -eq 2 ] || { echo "FAIL: empty bounds output"; cat "$work/out"; fail=1; }

# A missing folder is named, and the others are still searched.
expect 0 "missing folder" -- "$cli" "$work/none" "$work/sub"
said "$work/err" "quorvel-cli: no such folder: $work/none"
said "$work/out" "$work/sub/d"

# Output that is lost must not pass for a finished search.
if [ -w /dev/full ]; then
    "$cli" "$work/sub" >/dev/full 2>"$work/err"; got=$?
    [ "$got" -eq 1 ] || { echo "FAIL: full disk: exit $got, wanted 1"; fail=1; }
    said "$work/err" "quorvel-cli: cannot write the output: No space left on device"
else
    echo "SKIP: no /dev/full to stage a write error"
fi

# Every count of the summary is grouped, also where the locale defines no
# grouping, as in the window: 1,001 pairs.
mkdir "$work/many"
(cd "$work/many" && for i in $(seq 1 1001); do printf '%s' "$i" >"a$i"; printf '%s' "$i" >"b$i"; done)
for locale in C POSIX; do
    expect 0 "summary in $locale" -- env LC_ALL=$locale "$cli" --min 1B --summary "$work/many"
    said "$work/out" "Scanned: 2,002 files"
    said "$work/out" "Found: 2,002 files"
    said "$work/out" "    Original files: 1,001"
    said "$work/out" "    Duplicate files: 1,001"
done
# On stderr, a file here: the same lines and nothing else, no blank at a line's end.
expect 0 "summary on stderr" -- "$cli" --min 1B --null --summary "$work/sub"
printf 'Search finished.\n\nScanned: 2 files\nFound: 2 files\n    Original files: 1\n    Duplicate files: 1\n' >"$work/want"
cmp -s "$work/err" "$work/want" || { echo "FAIL: summary on stderr:"; cat -A "$work/err"; fail=1; }
expect 0 "summary without duplicates" -- "$cli" --summary "$work/none" "$work/sub/d"
said "$work/out" "Duplicates Found: 0"
! grep -q ' $' "$work/out" || { echo "FAIL: a blank at a line's end:"; cat -A "$work/out"; fail=1; }

# Sizes take GB and any letter case. The files are sparse and differ in
# their first bytes, so the search reads almost nothing of them; which files
# the size bounds let in shows in the count of scanned files.
mkdir "$work/sizes"
printf 'a' >"$work/sizes/gib"; truncate -s 1073741824 "$work/sizes/gib"
printf 'b' >"$work/sizes/over"; truncate -s 1073741825 "$work/sizes/over"
printf 'small' >"$work/sizes/small"
scanned() {  # scanned COUNT BOUNDS...
    local count=$1; shift
    expect 0 "sizes $*" -- "$cli" "$@" --summary "$work/sizes"
    said "$work/out" "Scanned: $count files"
}
scanned 2 --max 1GB
scanned 2 --max 1gb
scanned 2 --min 1Gb
scanned 0 --min 1.5GB
scanned 1 --max 500kb
scanned 1 --min "0.5 GB" --max "1 GB"

# Relative folders print as full paths: taken from the current folder, with
# "." and leading ".." resolved. A ".." after a link stays: it leads back
# from the link's target, not to the folder holding the link.
for folder in sub ./sub/ "../$(basename "$work")/sub" .; do
    (cd "$work" && "$cli" --mask 'd|e' "$folder") >"$work/out" 2>"$work/err"
    said "$work/out" "$work/sub/d"
done
(cd "$work" && "$cli" "none") >"$work/out" 2>"$work/err"
said "$work/err" "quorvel-cli: no such folder: $work/none"
mkdir -p "$work/deep/inner" "$work/deep/twins"
printf 'deep' >"$work/deep/twins/f"; printf 'deep' >"$work/deep/twins/g"
ln -s deep/inner "$work/in"
(cd "$work" && "$cli" "in/../twins") >"$work/out" 2>"$work/err"
said "$work/out" "$work/in/../twins/f"

# The forms for scripts keep names whole: a line break, a quote, a backslash,
# a control character, and a name that is not UTF-8.
mkdir "$work/names"
python3 - "$work/names" <<'PY'
import os, sys
root = os.fsencode(sys.argv[1])
for name, data in [(b'new\nline "q" \\ \x01', b"one"), (b"plain", b"one"), (b"bad\xff\xfe", b"twin"), (b"good", b"twin")]:
    with open(os.path.join(root, name), "wb") as f:
        f.write(data)
PY
expect 0 "null output" -- "$cli" --min 1B --null "$work/names"
cp "$work/out" "$work/null"
expect 0 "json output" -- "$cli" --min 1B --json --summary "$work/names"
said "$work/err" "Scanned: 4 files"
python3 - "$work/null" "$work/out" "$work/names" <<'PY' || fail=1
import json, os, sys
root = os.fsencode(sys.argv[3]) + b"/"
want = {frozenset([root + b'new\nline "q" \\ \x01', root + b"plain"]), frozenset([root + b"bad\xff\xfe", root + b"good"])}
raw = open(sys.argv[1], "rb").read()
ok = raw.endswith(b"\0\0")
null = {frozenset(g.split(b"\0")) for g in raw[:-2].split(b"\0\0")}
doc = json.load(open(sys.argv[2], encoding="utf-8"))
path = lambda p: bytes(p) if isinstance(p, list) else os.fsencode(p)
groups = {frozenset(map(path, g["paths"])) for g in doc}
sizes = [g["size"] for g in doc]
if not ok or null != want or groups != want or sizes != [4, 3]:
    print("FAIL: machine output", repr(raw), doc); sys.exit(1)
PY
# A trash met inside a chosen folder is not searched; chosen, it is.
mkdir -p "$work/data/Trash/files"
printf 'twin!' >"$work/data/Trash/files/d"
expect 0 "trash met inside" -- env XDG_DATA_HOME="$work/data" "$cli" "$work/sub" "$work/data"
[ "$(wc -l <"$work/out")" -eq 2 ] || { echo "FAIL: the trash was searched"; cat "$work/out"; fail=1; }
expect 0 "trash chosen" -- env XDG_DATA_HOME="$work/data" "$cli" "$work/sub" "$work/data/Trash"
said "$work/out" "$work/data/Trash/files/d"

# Reference folders: searched, their files flagged; a group of nothing else
# left out and counted. Excluded folders: never entered, by name or by path.
mkdir -p "$work/r/orig" "$work/r/work/node_modules" "$work/r/work/skip"
for f in orig/a work/a work/node_modules/a work/skip/a; do printf 'ref!' >"$work/r/$f"; done
printf 'only' >"$work/r/orig/b1"; printf 'only' >"$work/r/orig/b2"
expect 0 "reference and exclude" -- "$cli" --json --summary --reference "$work/r/orig" \
    --exclude 'node_*' --exclude "$work/r/work/skip" "$work/r/work"
python3 - "$work/out" "$work/err" "$work/r" <<'PY' || fail=1
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
r = sys.argv[3]
want = [{"size": 4, "paths": [r + "/orig/a", r + "/work/a"], "reference": [True, False]}]
if doc != want:
    print("FAIL: reference output", doc); sys.exit(1)
if "Groups of reference files only, not listed: 1" not in open(sys.argv[2]).read():
    print("FAIL: the left-out group is not told"); sys.exit(1)
PY
usage_error "reference without a folder" "--reference needs a folder" -- --reference

# Remembered checksums: nothing is written without --cache, nor byte by
# byte; with it, the same groups the first time and the next.
expect 0 "no cache asked" -- env XDG_CACHE_HOME="$work/xc" "$cli" "$work/sub"
[ ! -e "$work/xc" ] || { echo "FAIL: a cache was made unasked"; fail=1; }
expect 0 "cache byte by byte" -- env XDG_CACHE_HOME="$work/xc" "$cli" --cache --byte-by-byte "$work/sub"
[ ! -e "$work/xc/Quorvel/checksums.sqlite" ] || { echo "FAIL: byte by byte wrote the cache"; fail=1; }
"$cli" "$work/sub" "$work/r" >"$work/plain" 2>/dev/null
for run in first second; do
    expect 0 "cache, $run search" -- env XDG_CACHE_HOME="$work/xc" "$cli" --cache "$work/sub" "$work/r"
    cmp -s "$work/out" "$work/plain" || { echo "FAIL: cache, $run search: other groups"; fail=1; }
done
[ -s "$work/xc/Quorvel/checksums.sqlite" ] || { echo "FAIL: no cache file"; fail=1; }
usage_error "cache limit not a size" "--cache-limit: not a size: lots" -- --cache-limit lots
exit $fail
