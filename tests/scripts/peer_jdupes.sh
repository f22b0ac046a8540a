#!/usr/bin/env bash
# The CLI against a duplicate finder nobody here wrote: on a varied generated
# tree, `quorvel-cli --byte-by-byte --keep-zero --no-protect-files` and
# `jdupes -r -z` must report exactly the same set of groups.
set -euo pipefail
cli=$1
command -v jdupes >/dev/null || { echo "jdupes is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

python3 - "$tree" <<'PY'
import os, random, sys
root = os.fsencode(sys.argv[1])
rnd = random.Random(20261212)
folders = [b"", b"a", b"a/b", b"a/b/c", b"with space", "non-ascii 照片".encode(), b"bad\xff\xfename", b"d/e/f/g"]
for f in folders:
    os.makedirs(os.path.join(root, f), exist_ok=True)
def write(name, data):
    with open(os.path.join(root, rnd.choice(folders), name), "wb") as fh:
        fh.write(data)
n = 0
def name():
    global n
    n += 1
    return rnd.choice([b"file %d.bin", "файл %d.txt".encode(), b"x\xe9%d.dat", b"%d"]) % n
sizes = [1, 2, 100, 4095, 4096, 4097, 65520, 65521, 65522, 131042, 200000, 1000000]
for size in sizes:
    base = rnd.randbytes(size)
    for _ in range(rnd.randint(2, 4)):           # a duplicate group across folders
        write(name(), base)
    for _ in range(2):                           # same size, differs early
        b = bytearray(base); b[0] ^= 0xFF; write(name(), bytes(b))
    if size > 65521:                             # same first block, differs after it
        for _ in range(2):
            b = bytearray(base); b[size - 1] ^= 0x55; write(name(), bytes(b))
    write(name(), rnd.randbytes(size))          # a loner of the same size
for i in range(300):                            # many small files, some equal
    write(name(), rnd.choice([b"alpha", b"beta", b"gamma"]) + bytes([rnd.randint(0, 3)]))
for i in range(5):
    write(name(), b"")                          # zero-byte files
PY

"$cli" --byte-by-byte --keep-zero --no-protect-files --no-protect-folders "$tree" > "$work/q.txt"
jdupes -r -z -q "$tree" > "$work/j.txt"

python3 "$(dirname "$0")/same_groups.py" "$work/q.txt" "$work/j.txt" lines 11
