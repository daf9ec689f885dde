#!/usr/bin/env python3
"""Compares two builds of qe6 on start-up and the readers of a long history, by turns.

Each round runs every command once with each binary, one after the other,
so that a machine whose speed drifts (a virtual machine, a busy host) slows
both alike; the medians of the rounds are compared. The history is the one
bench/history_bench.py generates (and caches), or any data directory given
with --home.

    bench/compare_bench.py --a build/qe6 --b /tmp/other/qe6 --sessions 36500
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import history_bench  # noqa: E402  (its run() and the cached histories)

COMMANDS = [
    ("start-up", "", None),
    ("set view", "2\n1\n", None),
    ("overview", "2\n0\n", None),
    ("weight-worst draw", "0\n1\n", b" Starting in 5"),
]
# Entries that a build before them does not have: run with --b alone (with
# --new), and set against its overview, which reads the same fold.
NEW_COMMANDS = [
    ("kana chart", "4\n", None),
    ("review of what is due", "0\n3\n", b" Starting in 5"),
    ("look-alike drill", "0\n4\n", b" Starting in 5"),
]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--a", required=True, help="the first binary")
    p.add_argument("--b", required=True, help="the second binary")
    p.add_argument("--sessions", type=int, default=36500)
    p.add_argument("--home", help="a home whose .local/share/qe6 holds the history")
    p.add_argument("--rounds", type=int, default=9)
    p.add_argument("--cache", default="/tmp/qe6-bench")
    p.add_argument("--daily", action="store_true",
                   help="on the history of a learner who played every day up to today")
    p.add_argument("--new", action="store_true",
                   help="time the newer entries of --b too, against its overview")
    args = p.parse_args()
    if args.home:
        home, data = args.home, os.path.join(args.home, ".local", "share", "qe6")
    else:
        home, data = history_bench.history_home(
            args.sessions, args.cache, os.path.join(ROOT, "bench", "gen_history.py"), args.daily)
    with open(os.path.join(data, "settings.json"), "w") as f:
        f.write('{"advanced":false,"infini_practice":false,"weight_worst":true,'
                '"ascii_art":0,"enabled_sets":["hiragana"]}')
    env = {"HOME": home, "TZ": "UTC", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    binaries = {"a": args.a, "b": args.b}
    runs = [(name, text, marker, which) for name, text, marker in COMMANDS for which in binaries]
    if args.new:
        runs += [(name, text, marker, "b") for name, text, marker in NEW_COMMANDS]
    times = {(name, which): [] for name, _, _, which in runs}
    for name, text, marker, which in runs:  # warm the page cache and the binaries
        history_bench.run([binaries[which]], text, env, marker)
    for _ in range(args.rounds):
        for name, text, marker, which in runs:
            times[name, which].append(history_bench.run([binaries[which]], text, env, marker))
    print(f"{data}: {args.rounds} rounds, median [min, max] in ms")
    ms = lambda t: f"{statistics.median(t) * 1000:7.1f} [{min(t) * 1000:.0f}, {max(t) * 1000:.0f}]"
    for name, _, _ in COMMANDS:
        a, b = times[name, "a"], times[name, "b"]
        print(f"  {name:20} a {ms(a):22} b {ms(b):22} b/a {statistics.median(b) / statistics.median(a):.2f}")
    if args.new:
        overview = statistics.median(times["overview", "b"])
        for name, _, _ in NEW_COMMANDS:
            b = times[name, "b"]
            print(f"  {name:22} b {ms(b):22} b/overview {statistics.median(b) / overview:.2f}")


if __name__ == "__main__":
    main()
