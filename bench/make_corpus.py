#!/usr/bin/env python3
"""Deterministic corpus for benchmarking duplicate finders.

    make_corpus.py PROFILE DEST        # PROFILE: small, 50k, 200k, 1m

Writes DEST/tree (the folder to search) and DEST/linked (a folder reached only
through a symbolic link inside the tree, which no tool follows: its twins of
tree files must not be listed), plus DEST/manifest.txt with the
figures of what was written. The same profile always gives the same names,
sizes and bytes (a fixed start of the random generator), so figures from different days compare.

What the tree holds, chosen to exercise every branch of a duplicate finder:
nested folders; many small files and a tail of large ones (sizes collide by
chance among the small ones, so the first-block and whole-file checks both
run); duplicate groups of 2..6 copies spread over folders; same-size sets that
differ in the first 65521 bytes and others that differ only after them; zero-
byte files; hard links (same inode, no extra copy); hidden files; a linked
folder; names that are not valid UTF-8. No name ends in .dll/.sys/.ocx/.drv and
no name holds a line break, so every tool sees and prints every file.

Contents are slices of one pseudo-random pool with an 8-byte stamp per
distinct content, so writing is bound by the file system, not by Python.
"""
import os
import random
import shutil
import struct
import sys
import time

BLOCK = 65521
POOL_SIZE = 48 << 20

# files: files written under distinct inodes (copies included, hard links not)
# groups: duplicate groups planted (chance duplicates among tiny files add a few)
# small/medium/large: share of unique-content files in each size class
PROFILES = {
    "small": dict(files=3000, folders=80, groups=180, small=0.895, medium=0.10, large_max=4 << 20,
                  zero=20, hardlinks=15, tailsets=12, headsets=12, linked=40, nonutf8=30, hidden=30),
    "50k": dict(files=50000, folders=1100, groups=2785, small=0.895, medium=0.10, large_max=8 << 20,
                zero=250, hardlinks=200, tailsets=150, headsets=150, linked=400, nonutf8=300, hidden=400),
    "200k": dict(files=200000, folders=4200, groups=11600, small=0.895, medium=0.10, large_max=8 << 20,
                 zero=1000, hardlinks=800, tailsets=600, headsets=600, linked=1500, nonutf8=1200, hidden=1600),
    "1m": dict(files=1000000, folders=20000, groups=40000, small=1.0, medium=0.0, large_max=0,
               zero=5000, hardlinks=4000, tailsets=0, headsets=0, linked=5000, nonutf8=5000, hidden=8000,
               small_max=8192),
}


def log_uniform(rng, lo, hi):
    import math
    return int(math.exp(rng.uniform(math.log(lo), math.log(hi))))


class Corpus:
    def __init__(self, name, p):
        self.rng = random.Random(f"quorvel-bench-{name}")
        self.p = p
        self.pool = random.Random(7331).randbytes(POOL_SIZE)
        self.next_key = 1

    def new_key(self):
        k = self.next_key
        self.next_key += 1
        return k

    def size_for_class(self):
        r = self.rng.random()
        p = self.p
        small_max = p.get("small_max", BLOCK + 15)
        if r < p["small"]:
            return log_uniform(self.rng, 64, small_max)
        if r < p["small"] + p["medium"]:
            return log_uniform(self.rng, BLOCK + 16, 512 << 10)
        return log_uniform(self.rng, 512 << 10, p["large_max"])

    # A content recipe is (head key, tail key): bytes [0, BLOCK) come from the
    # head key, bytes [BLOCK, size) from the tail key (None = same as head).
    def content(self, recipe, size):
        head, tail = recipe
        parts = [self._slice(head, 0, min(size, BLOCK))]
        if size > BLOCK:
            parts.append(self._slice(tail if tail is not None else head, BLOCK, size - BLOCK))
        return parts

    def _slice(self, key, at, length):
        # The stamp sits at the start of the part, so two keys never give
        # equal bytes, and a tail key changes the bytes right after the block.
        if length <= 0:
            return b""
        off = (key * 2654435761 + at * 40503) % (POOL_SIZE - length - 16)
        stamp = struct.pack("<Q", key)[: min(8, length)]
        return memoryview(self.pool)[off: off + length - len(stamp)], stamp

    def plan(self):
        p, rng = self.p, self.rng
        parents = [-1]
        depth = [0]
        for _ in range(p["folders"] - 1):
            while True:
                par = rng.randrange(len(parents))
                if depth[par] < 6:
                    break
            parents.append(par)
            depth.append(depth[par] + 1)
        self.parents = parents
        nfold = len(parents)

        def name(i, ext=".dat"):
            r = rng.random()
            if r < p["nonutf8"] / p["files"]:
                return b"caf\xe9-\xff%06d" % i + ext.encode()
            if r < (p["nonutf8"] + p["hidden"]) / p["files"]:
                return b".hidden %06d" % i + ext.encode()
            return b"f%06d%s" % (i, ext.encode())

        files = []  # (folder, name, size, recipe)
        i = 0
        # Duplicate groups: 2..6 copies, mostly in different folders.
        for _ in range(p["groups"]):
            size = self.size_for_class()
            recipe = (self.new_key(), None)
            copies = 2 + min(4, int(rng.expovariate(1.2)))
            for _ in range(copies):
                files.append((rng.randrange(nfold), name(i), size, recipe))
                i += 1
        # Same size, equal first block, different tails (differ only after it);
        # one set in three also holds a pair of true copies.
        for s in range(p["tailsets"]):
            size = log_uniform(rng, BLOCK + 1, 1 << 20)
            head = self.new_key()
            members = [(head, self.new_key()) for _ in range(2 + s % 3)]
            if s % 3 == 0:
                members.append(members[0])
            for recipe in members:
                files.append((rng.randrange(nfold), name(i), size, recipe))
                i += 1
        # Same size, different first blocks.
        for _ in range(p["headsets"]):
            size = log_uniform(rng, BLOCK + 1, 1 << 20)
            for _ in range(3):
                files.append((rng.randrange(nfold), name(i), size, (self.new_key(), None)))
                i += 1
        for _ in range(p["zero"]):
            files.append((rng.randrange(nfold), name(i, ".empty"), 0, None))
            i += 1
        while len(files) < p["files"] - p["linked"]:
            files.append((rng.randrange(nfold), name(i), self.size_for_class(), (self.new_key(), None)))
            i += 1
        # The linked folder: fresh files and copies of files in the tree.
        linked = []
        for j in range(p["linked"]):
            if j % 4 == 0:
                src = files[rng.randrange(len(files))]
                linked.append((-2, name(i), src[2], src[3]))
            else:
                linked.append((-2, name(i), self.size_for_class(), (self.new_key(), None)))
            i += 1
        rng.shuffle(files)
        self.files = files + linked
        # Hard links: extra names for files already planned.
        self.hardlinks = []
        for j in range(p["hardlinks"]):
            src = rng.randrange(len(files))
            self.hardlinks.append((src, rng.randrange(nfold), b"link%06d.dat" % j))

    def folder_path(self, root, idx, cache={}):
        if idx == -2:
            return os.path.join(root, b"linked")
        if idx in cache:
            return cache[idx]
        parts = []
        k = idx
        while k > 0:
            parts.append(b"d%04d" % k)
            k = self.parents[k]
        path = os.path.join(root, b"tree", *reversed(parts))
        cache[idx] = path
        return path

    def write(self, root):
        root = os.fsencode(root)
        for idx in range(len(self.parents)):
            os.makedirs(self.folder_path(root, idx), exist_ok=True)
        os.makedirs(self.folder_path(root, -2), exist_ok=True)
        total = 0
        paths = []
        for folder, fname, size, recipe in self.files:
            path = os.path.join(self.folder_path(root, folder), fname)
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            try:
                if size:
                    for body, stamp in self.content(recipe, size):
                        os.write(fd, stamp)
                        os.write(fd, body)
            finally:
                os.close(fd)
            total += size
            paths.append(path)
        for src, folder, fname in self.hardlinks:
            os.link(paths[src], os.path.join(self.folder_path(root, folder), fname))
        # The link sits two levels down so that a walk meets it mid-tree.
        deep = max(range(len(self.parents)), key=lambda k: (self._depth(k) == 2, -k))
        link_at = os.path.join(self.folder_path(root, deep), b"to-linked")
        os.symlink(os.path.relpath(os.path.join(root, b"linked"), os.path.dirname(link_at)), link_at)
        return total

    def _depth(self, k):
        d = 0
        while k > 0:
            k = self.parents[k]
            d += 1
        return d


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PROFILES:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(PROFILES)}}} DEST")
    profile, dest = sys.argv[1], sys.argv[2]
    if os.path.exists(dest):
        shutil.rmtree(dest)
    t0 = time.time()
    c = Corpus(profile, PROFILES[profile])
    c.plan()
    total = c.write(dest)
    with open(os.path.join(dest, "manifest.txt"), "w") as m:
        m.write(f"profile {profile}\nfiles {len(c.files)}\nhardlinks {len(c.hardlinks)}\n"
                f"folders {len(c.parents)}\nbytes {total}\nplanted_groups {PROFILES[profile]['groups']}\n")
    print(f"{profile}: {len(c.files)} files + {len(c.hardlinks)} hard links, {total / 1e9:.2f} GB "
          f"in {time.time() - t0:.1f} s -> {dest}")


if __name__ == "__main__":
    main()
