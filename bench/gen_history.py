#!/usr/bin/env python3
"""Writes a long, deterministic play history into a qe6 data directory.

The history is what a heavy learner would leave: ten sessions a day, each a
time trial of the bundled hiragana and/or katakana set, some with advanced
cards, a review round asking the misses again in a third of them (so a
session answers some cards twice and the later answer counts), about 88 %
right answers, and log-normal answer times of 0.4 s to 20 s that shrink over
the years. Every miss of the first round is a row of mistakes.csv: mostly
the romaji of a neighbouring card (the kana learners mix up sit close in the
chart), else a slip of the vowel of the card's own romaji. The same --seed and --sessions
always give the same bytes.

With --daily the history is that of the most loyal learner: it ends now
(or at --end), so that its ten sessions a day fall on every day up to today
in the learner's zone, an unbroken day streak as long as the history. The
same --seed, --sessions and --end give the same bytes.

Writes into --out: sessions.csv, game_time_trial.csv, game_after_image.csv,
results_time_trial.csv, mistakes.csv, and the bundled sets in sets/.

Usage: bench/gen_history.py --sessions 36500 --out DIR [--seed 1] [--daily [--end TIME]]
"""
import argparse
import datetime as dt
import json
import math
import os
import random
import shutil

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASIC, ALL = 46, 104  # cards of each bundled set: the basic ones come first


def duration_text(ns):
    """The duration text qe6 writes for answer times under a minute."""
    if ns < 1_000_000_000:
        text, unit = f"{ns / 1e6:.6f}", "ms"
    else:
        text, unit = f"{ns / 1e9:.9f}", "s"
    return text.rstrip("0").rstrip(".") + unit


def local_time(moment):
    """The date-time text in Central European time, summer time included."""
    summer = 4 <= moment.month <= 10
    offset, zone = (2, "CEST") if summer else (1, "CET")
    local = moment + dt.timedelta(hours=offset)
    return local.strftime("%Y-%m-%d %H:%M:%S") + f" +0{offset}00 {zone}"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sessions", type=int, required=True)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True)
    p.add_argument("--daily", action="store_true",
                   help="end the history now: a game on every day up to today")
    p.add_argument("--end", help="with --daily, the end instead of now: YYYY-MM-DD HH:MM, UTC")
    args = p.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    shutil.copytree(os.path.join(ROOT, "data", "sets"), os.path.join(args.out, "sets"),
                    dirs_exist_ok=True)
    difficulty = {(s, c): rng.uniform(0.02, 0.25) for s in ("hiragana", "katakana")
                  for c in range(ALL)}
    romaji = {}
    for s in ("hiragana", "katakana"):
        with open(os.path.join(ROOT, "data", "sets", s + ".json"), encoding="utf-8") as f:
            for c, card in enumerate(json.load(f)[s]):
                romaji[(s, c)] = card["valid"][0]
    # A source of its own, so that the other files stay as they were.
    typos = random.Random(args.seed + 1)

    def typed_for(card):
        s, c = card
        if typos.random() < 0.7:
            near = min(ALL - 1, max(0, c + typos.choice([-2, -1, 1, 2])))
            return romaji[(s, near)]
        # A slip of the vowel, the most common one: "ke" for "ka".
        word = romaji[card]
        return word[:-1] + typos.choice("aeiou")
    end = dt.datetime(2026, 3, 1, 17, 0)
    if args.daily:
        end = (dt.datetime.strptime(args.end, "%Y-%m-%d %H:%M") if args.end
               else dt.datetime.now(dt.timezone.utc).replace(tzinfo=None, second=0,
                                                             microsecond=0))
        # The last session starts at most ten minutes before the end, and
        # lasts a few: it is today's, wherever the machine's clock is.
        end -= dt.timedelta(minutes=20)
    step = dt.timedelta(days=1) / 10
    start = end - step * (args.sessions if not args.daily else args.sessions - 1)

    def path(name):
        return open(os.path.join(args.out, name), "w", newline="")

    with path("sessions.csv") as sessions, path("game_time_trial.csv") as games, \
            path("results_time_trial.csv") as results, path("game_after_image.csv") as images, \
            path("mistakes.csv") as mistakes:
        sessions.write("program_vers,session_id,session_lang,session_type,session_game,"
                       "session_start,session_end\n")
        games.write("program_vers,session_id,game_success,game_failure,game_total\n")
        results.write("program_vers,session_id,character_id,set,result,duration\n")
        images.write("program_vers,session_id,game_score,game_max,game_delta\n")
        mistakes.write("program_vers,session_id,session_game,set,character_id,typed\n")
        for sid in range(1, args.sessions + 1):
            progress = sid / args.sessions  # the learner improves over the years
            sets = rng.choice([["hiragana"], ["katakana"], ["hiragana", "katakana"]])
            cards = ALL if rng.random() < 0.3 else BASIC
            asked = [(s, c) for s in sets for c in range(cards)]
            rng.shuffle(asked)
            rows, misses, right = [], [], 0
            for card in asked:
                ok = rng.random() > difficulty[card] * (1.2 - 0.6 * progress)
                seconds = min(20.0, max(0.4, rng.lognormvariate(math.log(2.2 - progress), 0.45)))
                rows.append((card, ok, int(seconds * 1e9) + rng.randrange(1000)))
                right += ok
                if not ok:
                    misses.append(card)
            if misses and rng.random() < 0.33:  # the review round: later answers count
                for card in misses:
                    rows.append((card, True, int(rng.uniform(0.6, 3.0) * 1e9)))
            began = start + step * (sid - 1) + dt.timedelta(seconds=rng.randrange(600))
            took = dt.timedelta(seconds=sum(r[2] for r in rows) / 1e9 + 5)
            sessions.write(f"0.0.1,{sid},0,0,0,{local_time(began)},{local_time(began + took)}\n")
            games.write(f"0.0.1,{sid},{right},{len(asked) - right},{len(asked)}\n")
            results.write("".join(f"0.0.1,{sid},{c},{s},{int(ok)},{duration_text(ns)}\n"
                                  for (s, c), ok, ns in rows))
            mistakes.write("".join(f"0.0.1,{sid},0,{s},{c},{typed_for((s, c))}\n"
                                   for s, c in sorted(misses)))
    print(f"sessions={args.sessions} out={args.out}")


if __name__ == "__main__":
    main()
