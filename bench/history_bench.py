#!/usr/bin/env python3
"""Times qe6 on long play histories against `cat` of the same files.

Generates each history with bench/gen_history.py (once per size, kept in
--cache), then runs, several times each, and reports the median wall time
with the fastest and slowest run, its ratio to cat, and the peak memory
(max RSS) of:
  * qe6 started, the view of the set "hiragana" opened, ended at end of input;
  * qe6 started, the time-trial overview ("for all sets") opened, ended;
  * qe6 started with weight-worst on and "play time trial" chosen, up to the
    first line of the countdown, when the weighted draw is done;
  * the kana chart; the review of what is due and the drill of look-alikes,
    each up to the first line of its countdown, when its deck is chosen;
    (these six against cat of the five statistics files)
  * qe6 started and ended at the first menu (against cat of the three files
    read at start-up), on the history and on that of a learner who played
    every day up to today (gen_history.py --daily, made afresh each day):
    start-up reads the whole day streak.

Usage: bench/history_bench.py [--sessions 36500 365000] [--runs 7] [--binary build/qe6]
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILES = ["sessions.csv", "game_time_trial.csv", "game_after_image.csv", "results_time_trial.csv",
         "mistakes.csv"]
START_FILES = FILES[:3]


# The peak memory of a process is taken by GNU time (Debian's package
# "time") in a run of its own: a child forked from this script would count
# the script's own pages, which it holds until it execs, in its peak; and
# the wall times are taken without time's own start in them.
TIME = "/usr/bin/time"


def start(argv, env, rss_file, stdout):
    if rss_file:
        argv = [TIME, "-f", "%M", "-o", rss_file] + argv
    return subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=stdout,
                            stderr=subprocess.DEVNULL, env=env)


def run(argv, stdin_text, env, marker=None, rss_file=None):
    """Wall seconds of one run, to its end or until `marker` shows on stdout."""
    begin = time.perf_counter()
    proc = start(argv, env, rss_file, subprocess.DEVNULL if marker is None else subprocess.PIPE)
    proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    if marker is None:
        proc.wait()
        elapsed = time.perf_counter() - begin
        if proc.returncode != 0:
            sys.exit(f"{argv[0]} failed with status {proc.returncode}")
        return elapsed
    seen = b""
    while marker not in seen:
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            sys.exit(f"{argv[0]} ended before {marker!r} (input {stdin_text!r})")
        seen = seen[-len(marker):] + chunk
    elapsed = time.perf_counter() - begin
    # End the program itself (under time, time's child), so that time
    # reports on it.
    pid = proc.pid
    if rss_file:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            pid = int(f.read().split()[0])
    os.kill(pid, signal.SIGKILL)
    proc.wait()
    return elapsed


def measure(argv, stdin_text, env, runs, marker=None):
    """The wall times (seconds) of `runs` runs, and the peak memory (KiB)
    of one more."""
    times = [run(argv, stdin_text, env, marker) for _ in range(runs)]
    rss_file = os.path.join(env["HOME"], "peak-rss")
    run(argv, stdin_text, env, marker, rss_file)
    with open(rss_file) as f:
        return times, int(f.read().split()[-1])


def history_home(sessions, cache, generator, daily=False):
    """The home of a generated history, made on first use (a daily one
    each day, so that its streak reaches today)."""
    name = f"own-s{sessions}" if not daily else f"daily-s{sessions}-{time.strftime('%Y-%m-%d')}"
    home = os.path.join(cache, name)
    data = os.path.join(home, ".local", "share", "qe6")
    if not os.path.exists(os.path.join(data, "mistakes.csv")):
        subprocess.run([sys.executable, generator, "--sessions", str(sessions), "--seed", "1",
                        "--out", data] + (["--daily"] if daily else []), check=True)
    return home, data


def bench_history(sessions, args):
    home, data = history_home(sessions, args.cache, args.generator)
    env = {"HOME": home, "TZ": "UTC", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    paths = [os.path.join(data, f) for f in FILES]
    start_paths = [os.path.join(data, f) for f in START_FILES]
    # Weight-worst on, for the draw; the view and the overview do not look
    # at it. The stats menu lists the sets by name: entry 1 is "hiragana".
    with open(os.path.join(data, "settings.json"), "w") as f:
        f.write('{"advanced":false,"infini_practice":false,"weight_worst":true,'
                '"ascii_art":0,"enabled_sets":["hiragana"]}')
    measure(["cat"] + paths, "", env, 1)  # warm the page cache
    cat, _ = measure(["cat"] + paths, "", env, args.runs)
    cat3, _ = measure(["cat"] + start_paths, "", env, args.runs)
    rows = [
        ("set view", cat, measure([args.binary], "2\n1\n", env, args.runs)),
        ("overview", cat, measure([args.binary], "2\n0\n", env, args.runs)),
        # Up to the first line of the countdown, when the draw is done.
        ("weight-worst draw", cat,
         measure([args.binary], "0\n1\n", env, args.runs, b" Starting in 5")),
        ("kana chart", cat, measure([args.binary], "4\n", env, args.runs)),
        ("review of what is due", cat,
         measure([args.binary], "0\n3\n", env, args.runs, b" Starting in 5")),
        ("look-alike drill", cat,
         measure([args.binary], "0\n4\n", env, args.runs, b" Starting in 5")),
        ("start-up", cat3, measure([args.binary], "", env, args.runs)),
    ]
    daily_home, daily_data = history_home(sessions, args.cache, args.generator, daily=True)
    daily_env = dict(env, HOME=daily_home)
    daily_paths = [os.path.join(daily_data, f) for f in START_FILES]
    measure(["cat"] + daily_paths, "", daily_env, 1)
    daily_cat3, _ = measure(["cat"] + daily_paths, "", daily_env, args.runs)
    rows.append(("start-up, daily learner", daily_cat3,
                 measure([args.binary], "", daily_env, args.runs)))
    size = sum(os.path.getsize(x) for x in paths) / 1e6
    size3 = sum(os.path.getsize(x) for x in start_paths) / 1e6
    print(f"history: {sessions} sessions ({sessions / 3650:g} years), {size:.0f} MB "
          f"({size3:.1f} MB read at start-up); {args.runs} runs each, median [min, max]")
    ms = lambda times: f"{statistics.median(times) * 1000:7.1f} ms [{min(times) * 1000:.0f}, {max(times) * 1000:.0f}]"
    print(f"  {'cat of the five files':24} {ms(cat)}")
    print(f"  {'cat of the start-up three':24} {ms(cat3)}")
    print(f"  {'the same, daily learner':24} {ms(daily_cat3)}")
    for name, base, (times, rss) in rows:
        ratio = statistics.median(times) / statistics.median(base)
        print(f"  {name:24} {ms(times):28} {ratio:5.2f}x cat  peak {rss / 1024:.1f} MB")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sessions", type=int, nargs="+", default=[36500])
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "qe6"))
    p.add_argument("--cache", default="/tmp/qe6-bench")
    p.add_argument("--generator", default=os.path.join(ROOT, "bench", "gen_history.py"))
    args = p.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is needed for the peak memory: apt-get install time")
    for sessions in args.sessions:
        bench_history(sessions, args)


if __name__ == "__main__":
    main()
