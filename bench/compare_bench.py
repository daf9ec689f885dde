#!/usr/bin/env python3
"""Compares two builds of qe6 on start-up and the readers of a long history, by turns.

Each round runs every command once with each binary, one after the other,
so that a machine whose speed drifts (a virtual machine, a busy host) slows
both alike; the medians of the rounds are compared. The history is the one
bench/history_bench.py generates (and caches), or any data directory given
with --home.

    bench/compare_bench.py --a build/qe6 --b /tmp/other/qe6 --sessions 36500

With --fold-cache, each binary keeps its fold cache in a directory of its own,
which stands at each run as asked: warm (current: written by the run
before), cold (removed before each run), or appended (current, and then one
game appended to the history before each run, on a copy of it). The time
of `cat` of the history files is printed beside, for scale.
"""

import argparse
import os
import shutil
import tempfile
import time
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
    ("your progress", "5\n", None),
    ("learn new kana", "6\n", None),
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
    p.add_argument("--fold-cache", choices=["warm", "cold", "appended"],
                   help="how each binary's fold cache stands at each run")
    args = p.parse_args()
    if args.home:
        home, data = args.home, os.path.join(args.home, ".local", "share", "qe6")
    else:
        home, data = history_bench.history_home(
            args.sessions, args.cache, os.path.join(ROOT, "bench", "gen_history.py"), args.daily)
    with open(os.path.join(data, "settings.json"), "w") as f:
        f.write('{"advanced":false,"infini_practice":false,"weight_worst":true,'
                '"ascii_art":0,"enabled_sets":["hiragana"]}')
    scratch = tempfile.mkdtemp(prefix="qe6-bench-")
    if args.fold_cache == "appended":  # the games go to a copy
        home = os.path.join(scratch, "home")
        shutil.copytree(os.path.dirname(os.path.dirname(os.path.dirname(data))), home,
                        symlinks=True)
        data = os.path.join(home, ".local", "share", "qe6")
    base = {"HOME": home, "TZ": "UTC", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    binaries = {"a": args.a, "b": args.b}
    envs = {which: dict(base, XDG_CACHE_HOME=os.path.join(scratch, "cache-" + which))
            for which in binaries}
    runs = [(name, text, marker, which) for name, text, marker in COMMANDS for which in binaries]
    if args.new:
        runs += [(name, text, marker, "b") for name, text, marker in NEW_COMMANDS]
    history_files = [os.path.join(data, f) for f in sorted(os.listdir(data)) if f.endswith(".csv")]
    times = {(name, which): [] for name, _, _, which in runs}
    times["cat", "a"] = []

    def one(name, text, marker, which):
        if args.fold_cache == "cold":
            shutil.rmtree(envs[which]["XDG_CACHE_HOME"], ignore_errors=True)
        elif args.fold_cache == "appended":
            append_game(data)
            # A stamp taken within a tick of a file's change cannot be
            # trusted; a learner's next view comes later than this.
            time.sleep(0.05)
        return history_bench.run([binaries[which]], text, envs[which], marker)

    for name, text, marker, which in runs:  # warm the page cache, the binaries, the caches
        history_bench.run([binaries[which]], text, envs[which], marker)
    for _ in range(args.rounds):
        for run in runs:
            times[run[0], run[3]].append(one(*run))
        times["cat", "a"].append(history_bench.run(["cat"] + history_files, "", base))
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{data}: {args.rounds} rounds, fold cache {args.fold_cache or 'as the binaries keep it'}, "
          f"median [min, max] in ms")
    print(f"  {'cat of the history':20} {ms_text(times['cat', 'a'])}")
    ms = ms_text
    for name, _, _ in COMMANDS:
        a, b = times[name, "a"], times[name, "b"]
        print(f"  {name:20} a {ms(a):22} b {ms(b):22} b/a {statistics.median(b) / statistics.median(a):.2f}")
    if args.new:
        overview = statistics.median(times["overview", "b"])
        for name, _, _ in NEW_COMMANDS:
            b = times[name, "b"]
            print(f"  {name:22} b {ms(b):22} b/overview {statistics.median(b) / overview:.2f}")


def ms_text(t):
    return f"{statistics.median(t) * 1000:7.1f} [{min(t) * 1000:.0f}, {max(t) * 1000:.0f}]"


def append_game(data):
    """Appends the newest time-trial game of the history again, as a new
    session, as a save would. It keeps the game's date: a game of today
    would leave nothing due for the review to play."""
    def tail(name, size=1 << 16):
        with open(os.path.join(data, name), "rb") as f:
            f.seek(0, os.SEEK_END)
            f.seek(max(0, f.tell() - size))
            return f.read().decode().splitlines()[1:]
    sessions = tail("sessions.csv")
    last = sessions[-1].split(",")
    new = str(max(int(row.split(",")[1]) for row in sessions) + 1)
    rows = {"sessions.csv": [",".join(last[:1] + [new] + last[2:])]}
    for name in ["results_time_trial.csv", "mistakes.csv", "game_time_trial.csv"]:
        lines = tail(name)
        newest = lines[-1].split(",")[1] if lines else None
        rows[name] = [",".join(l.split(",")[:1] + [new] + l.split(",")[2:])
                      for l in lines if l.split(",")[1] == newest]
    for name, lines in rows.items():
        with open(os.path.join(data, name), "a") as f:
            f.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
