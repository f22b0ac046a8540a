#!/usr/bin/env python3
"""Times quorvel-cli against other duplicate finders on one corpus; see run.sh.

Every tool is run as a whole process under /usr/bin/time (wall seconds and
peak RSS from the kernel's accounting). Warm: one untimed run of each tool,
then the tools in turn, round after round, so that a drift of the machine
hits all of them alike. Cold: the page cache is dropped before every run.
The figure quoted is the median; min and max show how noisy the machine was.

Same groups: each tool's output is reduced to a set of groups, a group being
the set of (device, inode) pairs of its paths. Hard links are one file (some
tools list every name of an inode, some one name, some call hard links
duplicates of each other; none of that is a different answer) and a group with
a single inode left is dropped. Every tool must give the same set as
quorvel-cli's CRC mode.

Floor rows: bench/floor.c, built here, does on two threads only what no
exact method can skip: the walk (every folder listed, every file sized), then
reading, once per inode of a size shared by another inode, the whole file
when it has a duplicate and its first page when it has none (one byte must
differ, and the device reads no less than a page). Cold runs also give the
bytes each process read from the device (read_bytes of /proc/self/io, which
takes in the children waited for), beside that minimum.
"""
import argparse
import shutil
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def blank_line_groups(data):
    groups, cur = [], []
    for line in data.split(b"\n"):
        if line:
            cur.append(line)
        elif cur:
            groups.append(cur)
            cur = []
    if cur:
        groups.append(cur)
    return groups


def rdfind_groups(data):
    by_id = {}
    for line in data.split(b"\n"):
        if not line or line.startswith(b"#"):
            continue
        parts = line.split(b" ", 7)
        by_id.setdefault(abs(int(parts[1])), []).append(parts[7])
    return list(by_id.values())


def canonical(groups):
    out = set()
    for g in groups:
        ids = set()
        for p in g:
            try:
                st = os.stat(p)
            except OSError:
                ids.add(("missing", p))
                continue
            ids.add((st.st_dev, st.st_ino))
        if len(ids) > 1:
            out.add(frozenset(ids))
    return out


class Tool:
    """A command line; OUT in it is replaced by a file for the tool's output."""

    def __init__(self, name, argv, parse, output_file=False):
        self.name, self.argv, self.parse, self.output_file = name, argv, parse, output_file

    def command(self, tree, out):
        return [a.replace("TREE", tree).replace("OUT", out) for a in self.argv]


def tools(cli, keep_zero):
    z = keep_zero
    q = [cli] + (["--keep-zero"] if z else [])
    return [
        Tool("quorvel-cli", q + ["TREE"], blank_line_groups),
        Tool("quorvel-cli --byte-by-byte", q + ["--byte-by-byte", "TREE"], blank_line_groups),
        # Symbolic links are not followed, as quorvel does not (every tool's
        # default); jdupes and fdupes verify byte by byte after hashing.
        Tool("jdupes", ["jdupes", "-q", "-r"] + (["-z"] if z else []) + ["TREE"], blank_line_groups),
        Tool("rdfind", ["rdfind", "-followsymlinks", "false", "-ignoreempty", "false" if z else "true",
                        "-outputname", "OUT", "TREE"], rdfind_groups, output_file=True),
        Tool("fdupes", ["fdupes", "-q", "-r"] + ([] if z else ["-n"]) + ["TREE"], blank_line_groups),
        # rmlint: duplicates only, hidden files too, links ignored; with
        # --size 0 it also counts zero-byte files as duplicates.
        Tool("rmlint", ["rmlint", "-T", "df", "-r", "-F"] + (["--size", "0"] if z else []) +
             ["-o", "fdupes:OUT", "TREE"], blank_line_groups, output_file=True),
        # Not a duplicate finder: the cost of walking the tree and sizing
        # every file, the floor under every tool's figure.
        Tool("find -printf %s (walk only)", ["find", "-L", "TREE", "-printf", "%s\n"], None),
    ]


PAGE = 4096


def must_read(tree, dup_ids, keep_zero):
    """Lines "BYTES PATH" for the floor, in inode order, and the bytes a
    device must give at least (every read rounded up to whole pages)."""
    by_id = {}
    for folder, dirs, names in os.walk(os.fsencode(tree)):
        for n in names:
            p = os.path.join(folder, n)
            try:
                st = os.lstat(p)
            except OSError:
                continue
            if not os.path.stat.S_ISREG(st.st_mode) or (st.st_size == 0 and not keep_zero):
                continue
            by_id.setdefault((st.st_dev, st.st_ino), (st.st_size, p))
    per_size = {}
    for ident, (size, _) in by_id.items():
        per_size[size] = per_size.get(size, 0) + 1
    lines, device = [], 0
    for ident in sorted(by_id, key=lambda i: i[1]):
        size, p = by_id[ident]
        if per_size[size] < 2 or size == 0:
            continue
        want = size if ident in dup_ids else min(size, PAGE)
        lines.append(b"%d %s" % (want, p))
        device += -(-want // PAGE) * PAGE
    return lines, device


def build_floor(tmp):
    exe = os.path.join(tmp, "floor")
    subprocess.run(["cc", "-O2", "-pthread", "-o", exe, os.path.join(HERE, "floor.c")], check=True)
    return exe


def read_bytes():
    with open("/proc/self/io") as f:
        for line in f:
            if line.startswith("read_bytes:"):
                return int(line.split()[1])
    return 0


def drop_caches():
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def run_once(tool, tree, cold, keep_output=False):
    with tempfile.TemporaryDirectory(prefix="qbench-") as tmp:
        out = os.path.join(tmp, "out.txt")
        stats = os.path.join(tmp, "time.txt")
        cmd = ["/usr/bin/time", "-o", stats, "-f", "%e %M %U %S"] + tool.command(tree, out)
        if cold and not drop_caches():
            raise RuntimeError("cannot drop the page cache")
        # rmlint and rdfind write side files in the current folder.
        before = read_bytes()
        res = subprocess.run(cmd, cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        device = read_bytes() - before
        with open(stats) as f:
            last = f.read().strip().splitlines()[-1].split()
        wall, rss_kib, user, sys_ = float(last[0]), int(last[1]), float(last[2]), float(last[3])
        data = None
        if keep_output:
            data = res.stdout
            if tool.output_file:
                with open(out, "rb") as f:
                    data = f.read()
        return dict(wall=wall, rss=rss_kib / 1024.0, user=user, sys=sys_, rc=res.returncode, data=data,
                    device=device)


def summarise(values):
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(s, unit=""):
    if s is None:
        return "-"
    med, lo, hi = s
    return f"{med:.2f}{unit} ({lo:.2f}-{hi:.2f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=3)
    ap.add_argument("--tools", default="quorvel-cli,quorvel-cli --byte-by-byte,jdupes,rdfind,fdupes,rmlint,"
                                       "find -printf %s (walk only)")
    ap.add_argument("--keep-zero", action="store_true")
    ap.add_argument("--no-check", action="store_true", help="skip the comparison of groups")
    ap.add_argument("--no-floor", action="store_true", help="skip the floor rows")
    args = ap.parse_args()

    wanted = [t.strip() for t in args.tools.split(",") if t.strip()]
    all_tools = {t.name: t for t in tools(os.path.abspath(args.cli), args.keep_zero)}
    chosen = [all_tools[n] for n in wanted if n in all_tools]
    for n in wanted:
        if n not in all_tools:
            sys.exit(f"unknown tool {n!r}; known: {', '.join(all_tools)}")
    tree = os.path.abspath(args.tree)

    notes = []
    floor_tmp = tempfile.mkdtemp(prefix="qbench-floor-")
    try:
        return measure(args, chosen, tree, notes, floor_tmp)
    finally:
        shutil.rmtree(floor_tmp, ignore_errors=True)


FLOOR_WALK = "floor: walk, 2 threads"
FLOOR_ALL = "floor: walk + must-read bytes, 2 threads"


def measure(args, chosen, tree, notes, floor_tmp):
    load_before = os.getloadavg()[0]
    # Warm-up, which also gives the outputs to compare.
    groups = {}
    for t in chosen:
        r = run_once(t, tree, cold=False, keep_output=not args.no_check)
        if r["rc"] != 0:
            notes.append(f"{t.name} exited with {r['rc']} in the warm-up")
        if not args.no_check and t.parse:
            groups[t.name] = canonical(t.parse(r["data"]))
    ref = groups.get("quorvel-cli")

    minimum = None
    if not args.no_floor and ref is not None:
        need = os.path.join(floor_tmp, "need.txt")
        dup_ids = set().union(*ref) if ref else set()
        lines, minimum = must_read(tree, dup_ids, args.keep_zero)
        with open(need, "wb") as f:
            f.write(b"".join(line + b"\n" for line in lines))
        exe = build_floor(floor_tmp)
        floors = [Tool(FLOOR_WALK, [exe, "TREE"], None), Tool(FLOOR_ALL, [exe, "TREE", need], None)]
        for t in floors:
            run_once(t, tree, cold=False)
        chosen = chosen + floors
        notes.append(f"must-read bytes: {len(lines)} inodes, {sum(int(x.split(b' ', 1)[0]) for x in lines)} bytes; "
                     f"a device must give at least {minimum / 1048576:.1f} MiB")
    results = {t.name: dict(warm=[], cold=[], rss=[], device=[]) for t in chosen}

    for _ in range(args.runs):
        for t in chosen:
            r = run_once(t, tree, cold=False)
            results[t.name]["warm"].append(r["wall"])
            results[t.name]["rss"].append(r["rss"])

    cold_ok = args.cold_runs > 0 and drop_caches()
    if args.cold_runs > 0 and not cold_ok:
        notes.append("cold runs skipped: writing /proc/sys/vm/drop_caches is not permitted (run as root)")
    if cold_ok:
        for _ in range(args.cold_runs):
            for t in chosen:
                r = run_once(t, tree, cold=True)
                results[t.name]["cold"].append(r["wall"])
                results[t.name]["rss"].append(r["rss"])
                results[t.name]["device"].append(r["device"])

    def median_of(name, key):
        r = results.get(name)
        return statistics.median(r[key]) if r and r[key] else None

    jd_warm, jd_cold = median_of("jdupes", "warm"), median_of("jdupes", "cold")
    fl_warm, fl_cold = median_of(FLOOR_ALL, "warm"), median_of(FLOOR_ALL, "cold")
    jd = results.get("jdupes")
    jd_rss = max(jd["rss"]) if jd and jd["rss"] else None

    def ratio(value, base):
        return f"{value / base:.2f}" if value and base else "-"

    print(f"tree: {tree}  warm runs: {args.runs}  cold runs: {args.cold_runs if cold_ok else 0}  "
          f"zero-byte files: {'kept' if args.keep_zero else 'skipped'}  load before: {load_before:.1f}")
    head = ("| tool | groups | same groups | warm wall s, median (min-max) | cold wall s, median (min-max) "
            "| peak RSS MiB | cold MiB from device | warm / jdupes | cold / jdupes | warm / floor | cold / floor |")
    print(head)
    print("|" + "---|" * 11)
    for t in chosen:
        r = results[t.name]
        g = groups.get(t.name)
        same = "-" if g is None or ref is None else ("yes" if g == ref else
                                                     f"NO ({len(g - ref)} extra, {len(ref - g)} missing)")
        w, c = summarise(r["warm"]), summarise(r["cold"])
        dev = f"{statistics.median(r['device']) / 1048576:.1f}" if r["device"] else "-"
        rss = max(r["rss"]) if r["rss"] else 0
        print(f"| {t.name} | {len(g) if g is not None else '-'} | {same} | {fmt(w)} | {fmt(c)} | {rss:.1f} | {dev} | "
              f"{ratio(w and w[0], jd_warm)} | {ratio(c and c[0], jd_cold)} | "
              f"{ratio(w and w[0], fl_warm)} | {ratio(c and c[0], fl_cold)} |")
    print(f"load after: {os.getloadavg()[0]:.1f}")
    if jd_rss:
        q = results.get("quorvel-cli")
        if q and q["rss"]:
            print(f"\npeak RSS quorvel-cli / jdupes: {max(q['rss']) / jd_rss:.2f}")
    q = results.get("quorvel-cli")
    if minimum and q and q["device"]:
        got = statistics.median(q["device"])
        print(f"cold bytes from the device, quorvel-cli / minimum of the contents: {got / minimum:.2f}")
        # The walk's own reads (folders, inodes) are due from any method too.
        walk = results.get(FLOOR_WALK)
        if walk and walk["device"]:
            print(f"cold bytes from the device, quorvel-cli / (floor walk's + minimum of the contents): "
                  f"{got / (statistics.median(walk['device']) + minimum):.2f}")
    for n in notes:
        print(f"note: {n}")
    bad = [t.name for t in chosen if t.name in groups and ref is not None and groups[t.name] != ref]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
