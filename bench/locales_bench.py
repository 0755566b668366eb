#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times `locale -a` and `locale -a -v` over synthetic locale trees.

Builds fixture roots in a temporary directory, each with an archive of
N locales (N = 1,000 and 10,000) and 1,000 locale directories (and, to show the
archive's own growth, the same archives alone), runs the
fixture-rooted binary on each (LOCALE_FIXTURE_ROOT), and prints the best
wall time of several runs. The 10,000 case must stay within 12 times the
1,000 case (growth no faster than n log n); the script exits with status 1
otherwise. With strace available it also counts the files each mode opens
under the fixture root: the archive, the locale directory and the alias
file, plus, with -v only, two category files per directory locale.

Usage: locales_bench.py FIXTURE_BINARY [RUNS]
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

IDENTIFICATION_MAGIC = 0x20031119
CTYPE_MAGIC = 0x20090720
DIRECTORY_LOCALES = 1000
LIMIT = 12.0


def category(magic, items):
    """Compiled category data: magic, count, offsets, zero-ended texts."""
    table_end = 8 + 4 * len(items)
    offsets, texts, at = [], b"", table_end
    for item in items:
        offsets.append(at)
        texts += item + b"\0"
        at += len(item) + 1
    return struct.pack("=II%dI" % len(items), magic, len(items), *offsets) + texts


def identification(name):
    fields = [b"Synthetic locale " + name, b"bench", b"", b"", b"bench@example.org",
              b"", b"", b"Benchish", b"Benchland", b"", b"", b"BL", b"1.0",
              b"2026-12-23", b"", b""]
    return category(IDENTIFICATION_MAGIC, fields)


def ctype():
    items = [b""] * 20
    items[14] = b"UTF-8"
    return category(CTYPE_MAGIC, items)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def archive(names):
    """An archive in the layout the listing reads, slots in hash-like order."""
    n = len(names)
    slots = 2 * n + 1
    table = 56
    strings = table + 12 * slots
    string_area = pad4(b"".join(name + b"\0" for name in names))
    records = strings + len(string_area)
    data = records + 108 * n
    name_offsets, at = [], strings
    for name in names:
        name_offsets.append(at)
        at += len(name) + 1
    record_area, data_area = bytearray(), bytearray()
    ct = pad4(ctype())
    for i, name in enumerate(names):
        ident = pad4(identification(name))
        ident_at = data + len(data_area)
        data_area += ident
        ctype_at = data + len(data_area)
        data_area += ct
        locations = [0] * 26
        locations[0], locations[1] = ctype_at, len(ct)
        locations[24], locations[25] = ident_at, len(ident)
        record_area += struct.pack("=I26I", 1, *locations)
    slot_words = [0] * (3 * slots)
    order = list(range(slots))
    random.Random(n).shuffle(order)
    for i in range(n):
        s = order[i]
        slot_words[3 * s:3 * s + 3] = [i + 1, name_offsets[i], records + 108 * i]
    header = struct.pack("=14I", 0xDE020109, 0, table, n, slots,
                         strings, 0, len(string_area), records, 0, len(record_area),
                         data, 0, len(data_area))
    return (header + struct.pack("=%dI" % len(slot_words), *slot_words) + string_area
            + record_area + data_area)


def locale_name(i, prefix):
    languages = ["aa", "de", "en", "fr", "ja", "pt", "ru", "zh", "sv", "tr"]
    return ("%s%s_%03d.%s" % (prefix, languages[i % 10], i // 10,
                              "utf8" if i % 3 else "iso88591")).encode()


def build_root(root, archive_count, directory_count=DIRECTORY_LOCALES):
    locale_dir = os.path.join(root, "usr/lib/locale")
    os.makedirs(locale_dir)
    names = [locale_name(i, "a") for i in range(archive_count)]
    with open(os.path.join(locale_dir, "locale-archive"), "wb") as out:
        out.write(archive(names))
    ct = ctype()
    for i in range(directory_count):
        name = locale_name(i, "d")
        path = os.path.join(locale_dir, name.decode())
        os.mkdir(path)
        with open(os.path.join(path, "LC_IDENTIFICATION"), "wb") as out:
            out.write(identification(name))
        with open(os.path.join(path, "LC_CTYPE"), "wb") as out:
            out.write(ct)
    alias_dir = os.path.join(root, "usr/share/locale")
    os.makedirs(alias_dir)
    with open(os.path.join(alias_dir, "locale.alias"), "w") as out:
        for i in range(0, archive_count, 10):
            out.write("alias%d %s\n" % (i, names[i].decode()))


def best_time(binary, root, args, runs):
    env = {"LOCALE_FIXTURE_ROOT": root, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run([binary] + args, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit("%s %s failed: %s" % (binary, " ".join(args), result.stderr.decode()))
        best = elapsed if best is None else min(best, elapsed)
    return best


def opened_under(binary, root, args):
    """Files opened below root, by strace, or None without strace."""
    if shutil.which("strace") is None:
        return None
    env = {"LOCALE_FIXTURE_ROOT": root, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat", "--",
                             binary] + args, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return sum(1 for line in result.stderr.splitlines() if '"' + root in line)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp(prefix="locale-bench-")
    try:
        print("%-40s %12s %12s" % ("fixture", "-a (ms)", "-a -v (ms)"))
        ratios = []
        for directories in (DIRECTORY_LOCALES, 0):
            figures = {}
            for count in (1000, 10000):
                root = os.path.join(work, "root%d_%d" % (count, directories))
                build_root(root, count, directories)
                plain = best_time(binary, root, ["-a"], runs)
                verbose = best_time(binary, root, ["-a", "-v"], runs)
                figures[count] = (plain, verbose)
                if directories:
                    label = "%d archive + %d directory locales" % (count, directories)
                else:
                    label = "%d archive locales only" % count
                print("%-40s %12.2f %12.2f" % (label, plain * 1000, verbose * 1000))
            pair = [figures[10000][k] / figures[1000][k] for k in (0, 1)]
            ratios += pair
            print("%-40s %12.2f %12.2f  (limit %.0f)" % ("  ratio 10,000 / 1,000", pair[0],
                                                        pair[1], LIMIT))
        root = os.path.join(work, "root1000_%d" % DIRECTORY_LOCALES)
        plain_opens = opened_under(binary, root, ["-a"])
        if plain_opens is not None:
            verbose_opens = opened_under(binary, root, ["-a", "-v"])
            print("files opened under the root: -a %d, -a -v %d (expected 3 and %d)"
                  % (plain_opens, verbose_opens, 3 + 2 * DIRECTORY_LOCALES))
        if plain_opens is not None and (plain_opens, verbose_opens) != (3, 3 + 2 * DIRECTORY_LOCALES):
            print("FAIL: the listing opened other files than those it needs")
            return 1
        if max(ratios) > LIMIT:
            print("FAIL: the 10,000 case costs more than %.0f times the 1,000 case" % LIMIT)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
