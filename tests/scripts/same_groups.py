"""Whether two duplicate finders' outputs hold the same groups.

Usage: same_groups.py FIRST SECOND SEPARATOR MIN_GROUPS
SEPARATOR is "lines" (one path a line, groups split by an empty line, as
quorvel-cli and jdupes print them by default) or "nul" (each path ended by
NUL, each group by one more, as their -0 / --null forms). Exits 0 when both
hold exactly the same groups, at least MIN_GROUPS of them, and prints the
counts and a few groups only one of them found.
"""
import sys


def groups(path, separator):
    data = open(path, "rb").read()
    end, gap = (b"\0", b"\0\0") if separator == "nul" else (b"\n", b"\n\n")
    out = set()
    for block in data.split(gap):
        names = [n for n in block.split(end) if n]
        if names:
            out.add(frozenset(names))
    return out


first, second, separator, least = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
q, j = groups(first, separator), groups(second, separator)
print(f"quorvel-cli: {len(q)} groups, peer: {len(j)} groups")
for g in list(q - j)[:5]:
    print("only quorvel-cli:", sorted(g))
for g in list(j - q)[:5]:
    print("only the peer:", sorted(g))
sys.exit(0 if q == j and len(q) >= least else 1)
