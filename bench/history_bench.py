#!/usr/bin/env python3
"""Times qe6 on a long play history against `cat` of the same files.

Generates the history with bench/gen_history.py (once per size, kept in
--cache), then runs, several times each, and reports the median wall time
and the peak memory (max RSS) of:
  * cat of the four statistics files;
  * qe6 started, the view of the set "hiragana" opened, ended at end of input;
  * qe6 started, the time-trial overview ("for all sets") opened, ended;
  * qe6 started with weight-worst on and "play time trial" chosen, up to the
    first line of the countdown, when the weighted draw is done;
  * cat of the three files read at start-up;
  * qe6 started and ended at the first menu.

Usage: bench/history_bench.py [--sessions 36500] [--runs 7] [--binary build/qe6]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILES = ["sessions.csv", "game_time_trial.csv", "game_after_image.csv", "results_time_trial.csv"]
START_FILES = FILES[:3]


def run(argv, stdin_text, env):
    """Wall seconds and max RSS (KiB) of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed with status {proc.returncode}")
    return elapsed, usage.ru_maxrss


def run_until(argv, stdin_text, env, marker):
    """Wall seconds until `marker` shows on stdout, and max RSS (KiB) then."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    seen = b""
    while marker not in seen:
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            sys.exit(f"{argv[0]} ended before {marker!r}")
        seen = seen[-len(marker):] + chunk
    elapsed = time.perf_counter() - start
    proc.kill()
    _, _, usage = os.wait4(proc.pid, 0)
    return elapsed, usage.ru_maxrss


def measure(argv, stdin_text, env, runs, marker=None):
    if marker is None:
        results = [run(argv, stdin_text, env) for _ in range(runs)]
    else:
        results = [run_until(argv, stdin_text, env, marker) for _ in range(runs)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sessions", type=int, default=36500)
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "qe6"))
    p.add_argument("--cache", default="/tmp/qe6-bench")
    p.add_argument("--generator", default=os.path.join(ROOT, "bench", "gen_history.py"))
    args = p.parse_args()

    home = os.path.join(args.cache, f"own-s{args.sessions}")
    data = os.path.join(home, ".local", "share", "qe6")
    if not os.path.exists(os.path.join(data, "results_time_trial.csv")):
        subprocess.run([sys.executable, args.generator, "--sessions", str(args.sessions),
                        "--seed", "1", "--out", data], check=True)
    env = {"HOME": home, "TZ": "UTC", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    # The stats menu lists the sets by name: entry 1 is the first, "hiragana".
    paths = [os.path.join(data, f) for f in FILES]
    measure(["cat"] + paths, "", env, 1)  # warm the page cache
    cat_t, cat_rss = measure(["cat"] + paths, "", env, args.runs)
    view_t, view_rss = measure([args.binary], "2\n1\n", env, args.runs)
    overview_t, overview_rss = measure([args.binary], "2\n0\n", env, args.runs)
    cat3_t, _ = measure(["cat"] + [os.path.join(data, f) for f in START_FILES], "", env, args.runs)
    start_t, start_rss = measure([args.binary], "", env, args.runs)
    # Weight-worst reads every answer before the countdown starts.
    with open(os.path.join(data, "settings.json"), "w") as f:
        f.write('{"advanced":false,"infini_practice":false,"weight_worst":true,'
                '"ascii_art":0,"enabled_sets":["hiragana"]}')
    draw_t, draw_rss = measure([args.binary], "0\n1\n", env, args.runs, b" Starting in 5")
    size = sum(os.path.getsize(x) for x in paths) / 1e6
    print(f"history: {args.sessions} sessions, {size:.0f} MB")
    print(f"cat of the four files:        {cat_t * 1000:8.1f} ms")
    print(f"start + view hiragana + end:  {view_t * 1000:8.1f} ms  {view_t / cat_t:5.1f}x cat  "
          f"max RSS {view_rss / 1024:.1f} MB")
    print(f"start + overview + end:       {overview_t * 1000:8.1f} ms  {overview_t / cat_t:5.1f}x cat  "
          f"{overview_t / view_t:4.2f}x the view  max RSS {overview_rss / 1024:.1f} MB")
    print(f"start + weight-worst draw:    {draw_t * 1000:8.1f} ms  {draw_t / cat_t:5.1f}x cat  "
          f"max RSS {draw_rss / 1024:.1f} MB")
    print(f"cat of the three start files: {cat3_t * 1000:8.1f} ms")
    print(f"start + end at first menu:    {start_t * 1000:8.1f} ms  {start_t / cat3_t:5.1f}x cat  "
          f"max RSS {start_rss / 1024:.1f} MB")


if __name__ == "__main__":
    main()
