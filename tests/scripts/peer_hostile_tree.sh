#!/usr/bin/env bash
# The CLI against jdupes on a hostile tree: names with line feeds, carriage
# returns, tabs, backslashes, leading dashes, bytes that are not UTF-8 and
# 255 bytes, in folders named as badly; a FIFO, a socket and (as root)
# device nodes that never end, all matching the masks; links that loop,
# dangle or lead to a device. Both must report the same groups (NUL-separated
# output, so every name survives), and the CLI must finish in bounded time.
set -euo pipefail
cli=$1
command -v jdupes >/dev/null || { echo "jdupes is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

python3 - "$tree" <<'PY'
import os, random, socket, stat, sys
root = os.fsencode(sys.argv[1])
rnd = random.Random(20261213)
odd = [b"new\nline", b"car\rriage", b"tab\there", b"back\\slash", b"-leading", b"-", b"--",
       b"bad\xff\xfe", b"\xc3", b"*?[a]", b" blank ", b"n" * 255]
folders = [b""] + [name + b"-dir" if len(name) < 250 else name for name in odd[:6]] + [b"-d/\xff\xfe/" + b"f" * 255]
for f in folders:
    os.makedirs(os.path.join(root, f), exist_ok=True)
sizes = [1, 100, 65520, 65521, 65522, 200000]
contents = []
for size in sizes:
    base = rnd.randbytes(size)
    tail = bytearray(base); tail[-1] ^= 0x55          # same first block, differs at the end
    contents += [base, bytes(tail)]
n = 0
for folder in folders:
    for name in odd:
        n += 1
        data = contents[n % len(contents)] if n % 5 else rnd.randbytes(rnd.choice(sizes))
        with open(os.path.join(root, folder, name), "wb") as fh:
            fh.write(data)
os.mkfifo(os.path.join(root, b"fifo"))
sock = socket.socket(socket.AF_UNIX)
sock.bind(os.path.join(root, b"sock"))
if os.geteuid() == 0:
    for name, minor in ((b"zero", 5), (b"urandom", 9), (b"null", 3)):
        os.mknod(os.path.join(root, name), 0o666 | stat.S_IFCHR, os.makedev(1, minor))
os.symlink(b"loop", os.path.join(root, b"loop"))
os.symlink(b"..", os.path.join(root, folders[1], b"up"))
os.symlink(b"/dev/zero", os.path.join(root, b"to-zero"))
os.symlink(b"missing", os.path.join(root, b"dangling"))
PY

timeout 60 "$cli" --byte-by-byte --keep-zero --no-protect-files --no-protect-folders --mask '*' --null "$tree" \
    > "$work/q.bin"
timeout 60 jdupes -r -z -q -0 "$tree" > "$work/j.bin"

python3 "$(dirname "$0")/same_groups.py" "$work/q.bin" "$work/j.bin" nul 8
