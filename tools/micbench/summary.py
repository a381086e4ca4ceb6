#!/usr/bin/env python3
"""Tables of the detector's figures from the files evaluate.sh wrote (one per run)."""
import glob
import os
import re
import sys

LINE = re.compile(
    r"^(?P<name>\S+)\tnotes (?P<notes>\d+)\treported (?P<reported>\d+)\tfound (?P<found>\d+).*?"
    r"chords (?P<whole>\d+)/(?P<chords>\d+)\tlatency median (?P<median>-?\d+) p95 (?P<p95>-?\d+) ms"
    r"\tfalse/min (?P<fpm>[\d.]+)\tcpu (?P<cpu>[\d.]+)%")


def read(path):
    rows = {}
    for line in open(path):
        m = LINE.match(line)
        if m:
            rows[m["name"]] = {k: (float(v) if k != "name" else v) for k, v in m.groupdict().items()}
    return rows


SWAPPED = re.compile(
    r"^TOTAL\tswapped (?P<swapped>\d+)\tplayed heard (?P<heard>\d+) .*?\texpected passed (?P<passed>\d+) "
    r".*?\tothers heard (?P<others>\d+)/(?P<othernotes>\d+) .*?\tother false (?P<false>\d+)")


def read_swapped(path):
    for line in open(path):
        m = SWAPPED.match(line)
        if m:
            return {k: int(v) for k, v in m.groupdict().items()}
    return None


def total(rows, keep):
    picked = [r for n, r in rows.items() if n != "TOTAL" and keep(n)]
    notes = sum(r["notes"] for r in picked)
    found = sum(r["found"] for r in picked)
    reported = sum(r["reported"] for r in picked)
    p = found / reported if reported else 0.0
    r = found / notes if notes else 0.0
    return {
        "f1": 2 * p * r / (p + r) if p + r else 0.0,
        "recall": r,
        "whole": sum(x["whole"] for x in picked),
        "chords": sum(x["chords"] for x in picked),
    }


def main(folder):
    runs = {os.path.basename(p)[:-4]: read(p) for p in glob.glob(os.path.join(folder, "*.txt"))}
    fonts = sorted({k.split("-")[0] for k in runs if k.count("-") >= 2 and not k.startswith(("quiet", "own"))})
    print("| soundfont | condition | lesson F1 | wrong-note F1 | free F1 | whole chords | pedalled recall "
          "| voiced chords whole | learned wrong-note F1 | learned, every key | latency median / p95 ms | CPU % |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for font in fonts:
        for condition in ("dry", "reverb", "quiet", "noise"):
            key = f"{font}-{condition}"
            if f"{key}-lesson" not in runs:
                continue
            lesson = runs[f"{key}-lesson"]
            everything = lambda n: True
            chords = total(lesson, lambda n: n == "chords")
            voiced = total(lesson, lambda n: n == "chords-voiced")
            pedal = total(lesson, lambda n: n.endswith("-pedal"))
            learned = runs.get(f"{key}-learned")
            every = runs.get(f"{key}-everykey")
            t = lesson["TOTAL"]
            print(f"| {font} | {condition} | {total(lesson, everything)['f1']:.3f} "
                  f"| {total(runs[key + '-wrong'], everything)['f1']:.3f} "
                  f"| {total(runs[key + '-free'], everything)['f1']:.3f} "
                  f"| {chords['whole']:.0f}/{chords['chords']:.0f} "
                  f"({100 * chords['whole'] / max(1, chords['chords']):.0f} %) "
                  f"| {pedal['recall']:.3f} "
                  f"| {voiced['whole']:.0f}/{voiced['chords']:.0f} "
                  f"({100 * voiced['whole'] / max(1, voiced['chords']):.0f} %) "
                  f"| {total(learned, everything)['f1']:.3f} " if learned else "| - ",
                  end="")
            print(f"| {total(every, everything)['f1']:.3f} " if every else "| - ", end="")
            print(f"| {t['median']:.0f} / {t['p95']:.0f} | {t['cpu']:.2f} |")
    swapped = {k: read_swapped(os.path.join(folder, k + ".txt")) for k in runs if k.endswith("-swapped")}
    if any(swapped.values()):
        print()
        print("| soundfont | condition | wrong key played, heard | expected key not played, heard "
              "| other keys heard | other false notes |")
        print("|---|---|---|---|---|---|")
        for font in fonts:
            for condition in ("dry", "reverb", "quiet", "noise"):
                s = swapped.get(f"{font}-{condition}-swapped")
                if not s:
                    continue
                print(f"| {font} | {condition} | {s['heard']}/{s['swapped']} ({s['heard'] / max(1, s['swapped']):.3f}) "
                      f"| {s['passed']} ({s['passed'] / max(1, s['swapped']):.3f}) "
                      f"| {s['others']}/{s['othernotes']} ({s['others'] / max(1, s['othernotes']):.3f}) "
                      f"| {s['false']} |")
    print()
    print("| sound without played notes | false notes a minute (free) | (lesson expecting a piece) "
          "| (lesson expecting three keys) |")
    print("|---|---|---|---|")
    free = runs.get("quiet-free", {})
    lesson = runs.get("quiet-lesson", {})
    few = runs.get("quiet-few", {})
    for name in sorted(n for n in free if n != "TOTAL"):
        print(f"| {name} | {free[name]['fpm']:.2f} | {lesson.get(name, {}).get('fpm', float('nan')):.2f} "
              f"| {few.get(name, {}).get('fpm', float('nan')):.2f} |")
    own = runs.get("own-sounding", {})
    if "TOTAL" in own:
        print(f"| the program's own piano, {len(own) - 1} pieces | {own['TOTAL']['fpm']:.2f} (program's keys sounding) | |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/tmp/micset/results")
