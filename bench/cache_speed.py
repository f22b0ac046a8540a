#!/usr/bin/env python3
"""Remembered checksums: quorvel-cli cold without the cache, cold with it the
first time (the cache empty, so it is filled), and cold again with it (the
tree unchanged), round after round; warm too. Prints one table with the
ratios, peak memory and the database's size.

    bench/cache_speed.py [--profile 50k] [--data DIR] [--cli PATH] [--runs N]

Cold runs drop the page cache before each run (root only). Every run gets the
same groups or the table says so.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def run(cli, tree, cache_home, cache, cold):
    with tempfile.TemporaryDirectory(prefix="qcache-") as tmp:
        stats = os.path.join(tmp, "time.txt")
        program = ["find", tree, "-printf", "%s\n"] if cli is None else [cli] + (["--cache"] if cache else []) + [tree]
        cmd = ["/usr/bin/time", "-o", stats, "-f", "%e %M"] + program
        env = dict(os.environ, XDG_CACHE_HOME=cache_home)
        if cold:
            drop_caches()
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, check=True)
        with open(stats) as f:
            wall, rss = f.read().split()[-2:]
        groups = sorted(tuple(sorted(g.split(b"\n"))) for g in res.stdout.split(b"\n\n") if g.strip())
        return float(wall), int(rss) / 1024.0, groups


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--profile", default="50k")
    ap.add_argument("--data", default=os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                                                   "quorvel-bench"))
    ap.add_argument("--cli", default=os.path.join(here, "..", "build-perf", "cli", "quorvel-cli"))
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    tree = os.path.join(args.data, args.profile, "tree")
    if not os.path.isdir(tree):
        sys.exit(f"cache_speed.py: no corpus at {tree} (bench/run.sh --profile {args.profile} makes it)")
    plan = [("cold, no cache", False, True, "a"), ("cold, cache empty (first)", True, True, "a"),
            ("cold, cache filled (second)", True, True, "a"), ("cold, walk only (find -printf %s)", None, True, "a"),
            ("warm, no cache", False, False, "b"), ("warm, cache empty (first)", True, False, "b"),
            ("warm, cache filled (second)", True, False, "b"), ("warm, walk only (find -printf %s)", None, False, "b")]
    rows = {name: dict(wall=[], rss=[]) for name, *_ in plan}
    sizes, same = [], True
    reference = None
    for _ in range(args.runs):
        with tempfile.TemporaryDirectory(prefix="qcache-home-") as a, \
                tempfile.TemporaryDirectory(prefix="qcache-home-") as b:
            for name, cache, cold, home in plan:
                home = a if home == "a" else b
                if name == "warm, no cache":
                    run(args.cli, tree, home, False, False)  # untimed: the bytes into the page cache
                wall, rss, groups = run(None if cache is None else args.cli, tree, home, cache, cold)
                rows[name]["wall"].append(wall)
                rows[name]["rss"].append(rss)
                if cache is not None:
                    reference = reference or groups
                    same = same and groups == reference
            sizes.append(os.path.getsize(os.path.join(a, "Quorvel", "checksums.sqlite")))
    base = statistics.median(rows["cold, no cache"]["wall"])
    warm = statistics.median(rows["warm, no cache"]["wall"])
    print(f"tree: {tree}  runs: {args.runs}  groups: {len(reference)}  same groups in every run: "
          f"{'yes' if same else 'NO'}")
    print("| run | wall s, median (min-max) | peak RSS MiB, median | / same without cache |")
    print("|---|---|---|---|")
    for name, r in rows.items():
        med = statistics.median(r["wall"])
        ref = warm if name.startswith("warm") else base
        print(f"| {name} | {med:.2f} ({min(r['wall']):.2f}-{max(r['wall']):.2f}) | "
              f"{statistics.median(r['rss']):.1f} | {med / ref:.2f} |")
    print(f"database: {statistics.median(sizes) / 1048576:.1f} MiB")


if __name__ == "__main__":
    main()
