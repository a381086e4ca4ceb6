#!/usr/bin/env python3
"""Measures what might tell a chord key struck an octave above another from the shadow the lower
key casts there, on the sound itself, before anything of it is built into the detector.

    octave-measures.py SETDIR MICBENCH WORKDIR [ROW ...]     (ROW default: fluidr3/dry
                                                             salamander18/dry salamander3/dry)
    octave-measures.py mix KEYSDIR     (the real grand's single keys, real-piano.py keys)

For each row it runs MICBENCH on the row's two chord files (lesson and wrong-note, --verbose),
and takes, at every chord of the MIDI file, each key of the chord with another key of it 12
semitones below (played: missed by the lesson, or found) and each key 12 semitones above a key of
the chord that the chord does not hold (unplayed: the wrong-note lesson expects it; refused when
that run reports no false note of it within 150 ms). Of each it measures the lower key's partials
in the sound (its even ones, which the key above shares, against its odd ones, which it does not)
and prints, per measure and row, the medians (missed / found / unplayed refused) and how many of
the missed keys a bar recovers when it passes 1 % / 5 % of the unplayed ones (the better side).

With mix it adds each key's recording an octave above (C3 to C6) to the lower key's at 0, -6
and -12 dB and prints how often a shared partial comes out weaker than the lower key's alone and
how far the lower key's even partials' excess over their odd neighbours rises.

Frames end no later than the detector decides (60 ms after the onset on the long frame, 45 ms
on the short one) except where a measure says otherwise. Needs sox, python3-numpy, python3-mido.
"""
import os
import re
import subprocess
import sys
import warnings

import mido
import numpy as np

RATE = 48000
PADDED = 1 << 16


def key_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def chords_of(midi_path):
    """{onset seconds: {key: velocity}} of the MIDI file's notes struck together."""
    now = 0.0
    out = {}
    for message in mido.MidiFile(midi_path):
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            out.setdefault(round(now, 3), {})[message.note] = message.velocity
    return out


def listed(path, kind):
    found = set()
    for line in open(path):
        m = re.match(r"\s*" + kind + r"\s+(\d+) at\s+([\d.]+)", line)
        if m:
            found.add((int(m.group(1)), float(m.group(2))))
    return found


def spectrum(x, start, length):
    at = int(start * RATE)
    segment = x[max(0, at):at + length]
    segment = np.pad(segment, (max(0, -at), length - len(segment) - max(0, -at)))
    return np.abs(np.fft.rfft(segment * np.hanning(length), PADDED))


def peak(s, hz, halfwidth):
    """Parabolic peak (Hz, magnitude) within halfwidth of hz; no frequency where the largest value
    lies on the window's edge (no peak of its own there)."""
    i0 = max(1, int((hz - halfwidth) * PADDED / RATE))
    i1 = int((hz + halfwidth) * PADDED / RATE) + 1
    if i1 >= len(s) - 1 or i1 <= i0:
        return None, 0.0
    i = i0 + int(np.argmax(s[i0:i1]))
    if i in (i0, i1 - 1):
        return None, s[i]
    a, b, c = (np.log(s[j] + 1e-12) for j in (i - 1, i, i + 1))
    return (i + 0.5 * (a - c) / (a - 2 * b + c)) * RATE / PADDED, s[i]


def series(x, t, chord, lower, upper, length, start):
    """The lower key's partials in one frame: follows them up, fitting its stretch
    (f_n = n f0 sqrt(1 + B n^2)) to the partials the key above does not share, and measures the
    shared ones against that series and against their unshared neighbours."""
    bin_hz = RATE / length
    s = spectrum(x, t + start, length)
    others = [k for k in chord if k not in (lower, upper)]

    def clean(hz):
        for k in others:
            f = key_hz(k)
            m = max(1, round(hz / f))
            for n in (m - 1, m, m + 1):
                if n >= 1 and abs(n * f * (1 + 0.0004 * n * n) - hz) < 2.5 * bin_hz:
                    return False
        return True

    f0, stretch, fitted, partials = key_hz(lower), 0.0003, [], {}
    for n in range(1, 17):
        guess = n * f0 * np.sqrt(1 + stretch * n * n)
        if guess > 8000:
            break
        hz, level = peak(s, guess, max(0.6 * bin_hz, guess * 0.012))
        partials[n] = (hz, level, clean(guess))
        if hz is not None and n % 2 and clean(guess):
            fitted.append((n, hz))
            if len(fitted) >= 2:
                ns = np.array([p for p, _ in fitted], float)
                hzs = np.array([h for _, h in fitted])
                (a, b), *_ = np.linalg.lstsq(np.vstack([np.ones_like(ns), ns * ns]).T, (hzs / ns) ** 2, rcond=None)
                if a > 0:
                    f0, stretch = np.sqrt(a), max(0.0, b / a)
            elif n == 1:
                f0 = hz
    if len(fitted) < 2:
        return None
    cents, excess, width, lean = [], [], ([], []), ([], [])
    grid = np.arange(len(s)) * RATE / PADDED
    for n, (hz, level, is_clean) in partials.items():
        if hz is None or not is_clean:
            continue
        shared = n % 2 == 0
        if shared and n >= 4:
            cents.append(1200 * np.log2(hz / (n * f0 * np.sqrt(1 + stretch * n * n))))
        if n >= 3:
            below, above = np.interp(hz - 0.75 * bin_hz, grid, s), np.interp(hz + 0.75 * bin_hz, grid, s)
            width[shared].append((below + above) / (2 * level + 1e-12))
            lean[shared].append((below - above) / (level + 1e-12))
        if shared:
            beside = [partials[m][1] for m in (n - 1, n + 1) if m in partials and partials[m][2]]
            if beside and level > 0:
                excess.append(20 * np.log10(level / (np.mean(beside) + 1e-12)))
    apart = lambda pair: np.mean(pair[1]) - np.mean(pair[0]) if pair[0] and pair[1] else np.nan
    return {
        "cents": np.median(cents) if cents else np.nan,
        "width": apart(width),
        "lean": apart(lean),
        "over3dB": np.mean(np.array(excess) > 3) if excess else np.nan,
        "excess": np.median(excess) if excess else np.nan,
    }


def levels(x, t, lower, start, length):
    s = spectrum(x, t + start, length)
    shared, unshared = [], []
    for n in range(1, 13):
        hz = n * key_hz(lower) * (1 + 0.0002 * n * n)
        if hz > 6000:
            break
        (shared if n % 2 == 0 else unshared).append(peak(s, hz, max(20, hz * 0.012))[1])
    return np.array(shared), np.array(unshared)


def rise(x, t, lower, ends, length):
    """dB the shared partials gain from frame to frame, less what the unshared ones gain."""
    sums = [[20 * np.log10(v.sum() + 1e-9) for v in levels(x, t, lower, end - length / RATE, length)] for end in ends]
    return float(np.mean(np.diff(np.array(sums), axis=0) @ np.array([1.0, -1.0])))


def new_part(x, t, lower):
    """The part of the shared partials' energy new since just before the onset, less the unshared ones'."""
    before = levels(x, t, lower, -2048 / RATE - 0.005, 2048)
    after = levels(x, t, lower, 0.045 - 2048 / RATE, 2048)
    part = lambda b, a: np.sum(np.maximum(a ** 2 - b ** 2, 0)) / (np.sum(a ** 2) + 1e-18)
    return part(before[0], after[0]) - part(before[1], after[1])


def wobble(x, t, lower):
    """How far the shared partials' levels wander from a smooth curve over the hops up to 60 ms
    after the onset (a struck octave's partials beat with the lower key's), less the unshared ones'."""
    length = 1024
    window = np.hanning(length)
    ends = np.arange(0.020, 0.0601, 0.0025)
    spread = ([], [])
    for n in range(3, 17):
        hz = n * key_hz(lower) * np.sqrt(1 + 0.0003 * n * n)
        if hz > 7000:
            break
        turn = np.exp(-2j * np.pi * hz * np.arange(length) / RATE)
        path = []
        for end in ends:
            at = int((t + end) * RATE) - length
            path.append(20 * np.log10(abs(np.sum(x[at:at + length] * window * turn)) + 1e-9))
        hops = np.arange(len(path))
        spread[n % 2 == 0].append(np.std(path - np.polyval(np.polyfit(hops, path, 2), hops)))
    return np.mean(spread[1]) - np.mean(spread[0])


MEASURES = [
    ("cents", "the shared partials' frequency (parabolic peak) against the lower key's stretched series "
     "fitted to its unshared partials, cents (median of partials 4 to 16); 85 ms frame"),
    ("cents_short", "the same on a 43 ms frame"),
    ("cents_late", "the same on an 85 ms frame from 10 ms after the onset (later than the detector decides)"),
    ("width", "the shared peaks' width (their level 0.75 of a bin to either side) against the unshared ones'"),
    ("lean", "the shared peaks' lean to the low side against the unshared ones'"),
    ("over3dB", "the part of the shared partials standing 3 dB over their unshared neighbours"),
    ("excess", "the shared partials' median excess over their unshared neighbours, dB"),
    ("rise", "the shared partials' rise from 25 to 55 ms after the onset against the unshared ones', dB (21 ms frames)"),
    ("rise_late", "the same over the first 165 ms, dB per 40 ms (43 ms frames; later than the detector decides)"),
    ("new", "the part of the shared partials' energy new since just before the onset, less the unshared ones'"),
    ("wobble", "how far the shared partials' levels wander from a smooth curve up to 60 ms after the onset "
     "(a struck octave beats with the lower key), less the unshared ones'"),
]


def measure_row(set_dir, micbench, work, row):
    font, room = row.split("/")
    rows = []
    for name in ("chords", "chords-voiced"):
        wav = f"{set_dir}/{row}/{name}.wav"
        runs = {}
        for mode in ("lesson", "wrong"):
            out = f"{work}/{font}-{room}-{name}-{mode}.txt"
            with open(out, "w") as f:
                subprocess.run([micbench, "evaluate", "--midi", f"{set_dir}/midi", "--mode", mode, "--verbose", wav],
                               stdout=f, stderr=subprocess.STDOUT, check=True)
            runs[mode] = out
        raw = f"{work}/{font}-{room}-{name}.f32"
        subprocess.run(["sox", wav, "-b", "32", "-e", "floating-point", "-t", "raw", raw], check=True)
        x = np.fromfile(raw, "<f4").astype(float)
        missed, false = listed(runs["lesson"], "missed"), listed(runs["wrong"], "false")
        for t, chord in sorted(chords_of(f"{set_dir}/midi/{name}.mid").items()):
            for lower in chord:
                upper = lower + 12
                if upper > 108:
                    continue
                if upper in chord:
                    kind = "missed" if any(k == upper and abs(at - t) < 0.01 for k, at in missed) else "found"
                elif any(k == upper and abs(at - t) < 0.15 for k, at in false):
                    continue
                else:
                    kind = "unplayed"
                m = series(x, t, chord, lower, upper, 4096, 0.060 - 4096 / RATE)
                if m is None:
                    continue
                short = series(x, t, chord, lower, upper, 2048, 0.045 - 2048 / RATE)
                late = series(x, t, chord, lower, upper, 4096, 0.010)
                m["cents_short"] = short["cents"] if short else np.nan
                m["cents_late"] = late["cents"] if late else np.nan
                m["rise"] = rise(x, t, lower, (0.025, 0.055), 1024)
                m["rise_late"] = rise(x, t, lower, (0.048, 0.088, 0.128, 0.168), 2048)
                m["new"] = new_part(x, t, lower)
                m["wobble"] = wobble(x, t, lower)
                m["kind"] = kind
                rows.append(m)
    return rows


def recovered(played, unplayed):
    played, unplayed = np.array(played), np.array(unplayed)
    played, unplayed = played[~np.isnan(played)], unplayed[~np.isnan(unplayed)]
    best = (0, 0)
    for side in (1, -1):
        counts = tuple(int((side * played > np.percentile(side * unplayed, q)).sum()) for q in (99, 95))
        best = max(best, counts, key=lambda c: (c[0], c[1]))
    return best, len(played), len(unplayed)


def read_key(path):
    """A key of real-piano.py's keys folder (float WAV), from 1 ms before its attack."""
    data = open(path, "rb").read()
    at = 12
    while data[at:at + 4] != b"data":
        at += 8 + int.from_bytes(data[at + 4:at + 8], "little")
    size = int.from_bytes(data[at + 4:at + 8], "little")
    x = np.frombuffer(data[at + 8:at + 8 + size], "<f4").astype(float)
    start = int(np.argmax(np.abs(x) > 0.02 * np.max(np.abs(x))))
    return x[max(0, start - RATE // 1000):]


def partial_levels(x, lower, length=4096, end=0.060):
    x = np.concatenate([np.zeros(length), x])
    stop = length + int((end + 0.001) * RATE)
    s = np.abs(np.fft.rfft(x[stop - length:stop] * np.hanning(length), PADDED))
    out = []
    for n in range(1, 17):
        hz = n * key_hz(lower) * (1 + 0.0002 * n * n)
        i0, i1 = int(hz * 0.985 * PADDED / RATE), int(hz * 1.015 * PADDED / RATE) + 1
        out.append(s[i0:i1].max() if i1 < len(s) else np.nan)
    return np.array(out)


def even_excess(levels):
    return np.median([20 * np.log10(levels[n - 1] / np.mean([levels[n - 2], levels[n]]))
                      for n in range(2, 16, 2) if not np.isnan(levels[n])])


def mix(keys):
    for gain_db in (0, -6, -12):
        gain = 10 ** (gain_db / 20)
        weaker, rises = [], []
        for lower in range(36, 85):
            a, b = read_key(f"{keys}/{lower}.wav"), read_key(f"{keys}/{lower + 12}.wav")
            n = min(len(a), len(b))
            alone, both = partial_levels(a[:n], lower), partial_levels(a[:n] + gain * b[:n], lower)
            change = 20 * np.log10(both[1::2] / alone[1::2])
            weaker += list(change[~np.isnan(change)] < 0)
            rises.append(even_excess(both) - even_excess(alone))
        print("octave at %+d dB: shared partials weaker than the lower key's alone %.2f; even excess rises "
              "a median %.1f dB (10th percentile %.1f)" % (gain_db, np.mean(weaker), np.median(rises),
                                                         np.percentile(rises, 10)))


def main():
    # A chord may leave a measure no clean partial: it is then left out (NaN), not a warning.
    warnings.simplefilter("ignore", RuntimeWarning)
    if len(sys.argv) == 3 and sys.argv[1] == "mix":
        return mix(sys.argv[2])
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    set_dir, micbench, work = sys.argv[1:4]
    rows_of = sys.argv[4:] or ["fluidr3/dry", "salamander18/dry", "salamander3/dry"]
    os.makedirs(work, exist_ok=True)
    measured = {row: measure_row(set_dir, micbench, work, row) for row in rows_of}
    print("| measure | " + " | ".join(rows_of) + " |")
    print("|---|" + "---|" * len(rows_of))
    for key, text in MEASURES:
        cells = []
        for row in rows_of:
            values = lambda kind: [m[key] for m in measured[row] if m["kind"] == kind]
            (at1, at5), n, _ = recovered(values("missed"), values("unplayed"))
            medians = " / ".join("%.2g" % np.nanmedian(values(kind)) for kind in ("missed", "found", "unplayed"))
            cells.append(f"{medians}; {at1} / {at5} of {n}")
        print(f"| {text} | " + " | ".join(cells) + " |")
    for row in rows_of:
        counts = {kind: sum(m["kind"] == kind for m in measured[row]) for kind in ("missed", "found", "unplayed")}
        print(f"{row}: {counts}")


if __name__ == "__main__":
    main()
