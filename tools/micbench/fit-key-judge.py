#!/usr/bin/env python3
"""Fits the note detector's key judgement (Source/practice/microphone/fitted/KeyModel.cpp) on the keys it
measured at onsets, and writes that file.

    fit-key-judge.py MIDIDIRS DUMPS... [--out FILE] [--lesson-thresholds EXPECTED UNEXPECTED]
                     [--weight PREFIX=WEIGHT ...]

Each dump is the standard output of a micbench built with -DQP_MIC_TRACE, run as
`micbench evaluate --midi MIDIDIR --mode MODE --verbose FILES...`, and named
SOURCE-CONDITION-MODE.txt (MODE: lesson, wrong, swapped, free, or learned for wrong-note runs
with --learn; voicefree and voicefew for voices alone, free and with --expect-few; talk for voices
over pieces in lesson mode). MIDIDIRS lists the MIDI folders, separated by colons; a sound's
truth is the first MIDI file of its name found there (none for a voice alone). For every key
the judgement is asked about the dump holds what was measured (KEYROW) and, before it, the
voice check's linear score of the onset (STRIKE). A key counts as struck when the MIDI file
holds a note of it within 100 ms of the decision and this onset is the one nearest that note
among those that asked about the key (a key struck once is found once). Fit on the tuning
soundfont, and on the real grand's dry room when refit-key-judge.sh gathers its dumps too
(REAL_GRAND=1); --weight gives the rows of the dumps whose name starts with PREFIX that weight
in the trees' fit.

The trees are fitted on every dump; their thresholds are chosen on out-of-fold scores, with the
files split into folds (the same piece in every condition and mode falls in the same fold), by
the F1 the rows would give in each mode and the share of chords found whole, with the
detector's limit on keys the hand-set rules did not hear applied as it stands.

Needs python3-numpy and python3-sklearn (Debian).
"""
import argparse
import os
import runpy
import sys
import types
from collections import defaultdict

import numpy as np
from sklearn.ensemble import HistGradientBoostingClassifier

here = os.path.dirname(os.path.abspath(__file__))
# The voice check's fitting tool reads the MIDI truth and writes the trees the same way; its file
# name is not an importable module name, so it is run for its functions.
voice = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "fit-voice-check.py")))

FOLDS = 4
WINDOW = 0.1
# Columns of KeyModel::Feature.
EXPECTED, RULE = 1, 11
MODES = ("lesson", "wrong", "learned", "swapped", "free", "voicefree", "voicefew", "talk")
FREE_MODES = ("free", "voicefree")
# NoteDetector: a key the rules did not hear is taken back only below this key or after an
# attack the voice check scores at least takeBackStrikeScore, and only while keys are expected.
LOWEST_VOICE_KEY = 36
TAKE_BACK_STRIKE_SCORE = 2.0
# ... or, for a key below LOWEST_MIDDLE_KEY (C3) decided on the long frame, at least this.
LOWEST_MIDDLE_KEY = 48
TAKE_BACK_BASS_STRIKE_SCORE = 0.0
LONG_FRAME = 0
# How much the chords found whole weigh against the F1 figures when the thresholds are chosen.
WHOLE_WEIGHT = 0.5


def find_midi(midi_dirs, name):
    for folder in midi_dirs:
        path = os.path.join(folder, name + ".mid")
        if os.path.exists(path):
            return path
    return None


def read_dump(path, midi_dirs):
    """Per file: its name, its true notes and its rows (decision, onset, key, voice check's
    score, features)."""
    files, pending, strike, expecting = [], [], 0.0, True
    for line in open(path):
        if line.startswith("STRIKE"):
            strike = float(line.split()[-1])
        elif line.startswith("EXPECTING"):
            expecting = line.split()[1] == "1"
        elif line.startswith("KEYROW"):
            f = line.split()
            pending.append((float(f[1]), float(f[2]), int(f[3]), strike, [float(x) for x in f[5:]], expecting))
        elif "\tnotes" in line and not line.startswith(("*", "TOTAL")):
            name = line.split("\t")[0]
            midi = find_midi(midi_dirs, name)
            truth = voice.read_midi(midi) if midi else []
            files.append((name, truth, pending))
            pending = []
    return files


def label(truth, rows):
    """1 for the rows of the onset nearest each true note among those within the window; and
    for each true note that onset (None when no onset asked about its key in time)."""
    labels = np.zeros(len(rows))
    by_key = defaultdict(list)
    for i, (decision, onset, key, *_) in enumerate(rows):
        by_key[key].append(i)
    owners = []
    for t, key in truth:
        best = None
        for i in by_key.get(key, []):
            if abs(rows[i][0] - t) <= WINDOW and (best is None or abs(rows[i][1] - t) < abs(rows[best][1] - t)):
                best = i
        owners.append(None if best is None else rows[best][1])
        if best is not None:
            for i in by_key[key]:
                if rows[i][1] == rows[best][1]:
                    labels[i] = 1
    return labels, owners


class Set:
    """The rows, and how they group into decisions (one key at one onset) and chords."""

    def __init__(self, paths, midi_dirs, weights=()):
        x, y, meta, groups, keys, strikes, pedalled, expecting = [], [], [], {}, [], [], [], []
        weight = []
        self.notes = defaultdict(int)
        self.seconds = defaultdict(float)
        chords = []
        for path in paths:
            run = os.path.basename(path)[: -len(".txt")]
            mode = run.split("-")[-1]
            run_weight = next((w for prefix, w in weights if run.startswith(prefix)), 1.0)
            for name, truth, rows in read_dump(path, midi_dirs):
                labels, owners = label(truth, rows)
                self.notes[mode] += len(truth)
                if mode == "lesson" and name.endswith("-pedal"):
                    self.notes["pedal"] += len(truth)
                self.seconds[mode] += max([r[0] for r in rows] + [t for t, _ in truth] + [0.0])
                for (decision, onset, key, strike, features, anything), l in zip(rows, labels):
                    g = groups.setdefault((run, name, onset, key), len(groups))
                    x.append(features)
                    y.append(l)
                    weight.append(run_weight)
                    keys.append(key)
                    strikes.append(strike)
                    expecting.append(anything)
                    meta.append((run, mode, name, g))
                    pedalled.append(mode == "lesson" and name.endswith("-pedal"))
                if mode == "lesson" and name.startswith("chords"):
                    by_time = defaultdict(list)
                    for (t, key), owner in zip(truth, owners):
                        by_time[round(t, 1)].append(-1 if owner is None else groups[(run, name, owner, key)])
                    chords.extend(by_time.values())
        self.x = np.array(x, dtype=np.float32)
        self.rule = self.x[:, RULE] >= 3
        self.expected = self.x[:, EXPECTED] > 0
        self.y = np.array(y)
        # None when every row weighs the same, so that such a fit is the unweighted one exactly.
        self.weight = np.array(weight) if weights else None
        self.meta = meta
        self.group = np.array([m[3] for m in meta])
        self.groups = len(groups)
        self.group_label = np.zeros(self.groups)
        self.group_label[self.group] = self.y
        self.group_mode = np.zeros(self.groups, dtype=int)
        self.group_mode[self.group] = [MODES.index(m[1]) for m in meta]
        self.group_pedal = np.zeros(self.groups, dtype=bool)
        self.group_pedal[self.group] = pedalled
        self.group_expected = np.zeros(self.groups, dtype=bool)
        self.group_expected[self.group] = self.expected
        self.chords = chords
        self.names = [m[2] for m in meta]
        # As the detector judges: by the free-playing threshold wherever the lesson expects
        # nothing at that moment, in a lesson's pauses too.
        self.free = np.array([m[1] in FREE_MODES for m in meta]) | ~np.array(expecting, dtype=bool)
        # Where the detector lets the trees take a key the rules did not hear.
        self.key = np.array(keys)
        self.strike = np.array(strikes)
        bass = (self.x[:, LONG_FRAME] > 0) & (self.key < LOWEST_MIDDLE_KEY)
        self.may_take = ~self.free & (
            (self.key < LOWEST_VOICE_KEY)
            | (self.strike >= np.where(bass, TAKE_BACK_BASS_STRIKE_SCORE, TAKE_BACK_STRIKE_SCORE))
        )

    def accept(self, scores, te, tu, tf):
        """What the detector reports with these thresholds (before the voice check)."""
        threshold = np.where(self.free, tf, np.where(self.expected, te, tu))
        return (scores >= threshold) & (self.rule | self.may_take)

    def figures(self, accept):
        """F1 per mode over the accepted rows, and the part of the chords found whole."""
        taken = np.bincount(self.group, weights=accept.astype(float), minlength=self.groups) > 0
        result = {}
        for i, mode in enumerate(MODES):
            here = taken & (self.group_mode == i)
            tp = int((here & (self.group_label > 0)).sum())
            fp = int((here & (self.group_label == 0)).sum())
            p, r = tp / max(1, tp + fp), tp / max(1, self.notes[mode])
            result[mode] = 2 * p * r / max(1e-9, p + r)
            result[mode + " false"] = fp
        # Pedalled pieces: the notes found (the lesson's false keys are counted above).
        result["pedal"] = int((taken & self.group_pedal & (self.group_label > 0)).sum()) / max(1, self.notes["pedal"])
        # Swapped runs: the keys played in the place of expected ones heard, and the expected
        # keys, not played, passed.
        swapped = taken & (self.group_mode == MODES.index("swapped"))
        result["swapped heard"] = int((swapped & ~self.group_expected & (self.group_label > 0)).sum())
        result["swapped passed"] = int((swapped & self.group_expected & (self.group_label == 0)).sum())
        whole = sum(all(g >= 0 and taken[g] for g in chord) for chord in self.chords)
        result["whole"] = whole / max(1, len(self.chords))
        return result


def show(name, f):
    print(
        f"{name}: "
        + " ".join(f"{m} {f[m]:.4f}" for m in ("lesson", "wrong", "learned", "swapped", "free", "talk", "pedal", "whole"))
        + f" | swapped heard {f['swapped heard']} passed {f['swapped passed']}"
        + " | false: "
        + " ".join(f"{m} {f[m + ' false']}" for m in MODES),
        flush=True,
    )


def model():
    return HistGradientBoostingClassifier(
        max_depth=4, max_iter=150, learning_rate=0.1, min_samples_leaf=40, l2_regularization=1.0, random_state=0
    )


def thresholds_for(scores, data, fixed=None):
    """The thresholds that find the most chords whole and the best lesson, wrong-note, swapped
    and pedalled figures, on condition that the wrong-note F1 (with the default templates and with
    learned ones) and the swapped runs' F1 stay at least the hand-set rules' (a wrong key beside
    an expected one must still come out as what was played, and so must a key struck in the
    place of an expected one, which only the swapped runs strike while keys are expected), and that voices alone and voices over the piano give no
    more false keys than the rules do. Holding the wrong keys' count to the rules' instead kept
    many a soft chord key out for a few more wrong ones."""
    base = data.figures(data.rule)
    show("rules", base)
    best = None
    # Out of fold the sum barely moves from one step to the next (a quarter step down finds about
    # 0.02 more chords whole for 0.01 of wrong-note F1), so the steps are eighths.
    grid = np.arange(-3.0, 3.01, 0.125)
    # Where nothing is expected the rules decide while the lesson's thresholds are chosen.
    for te in grid:
        for tu in grid:
            f = data.figures(data.accept(scores, te, tu, -np.inf))
            if any(f[m] < base[m] for m in ("wrong", "learned", "swapped")) or any(
                f[m + " false"] > base[m + " false"] for m in ("voicefew", "talk")
            ):
                continue
            value = f["lesson"] + f["wrong"] + f["learned"] + f["swapped"] + f["pedal"] + WHOLE_WEIGHT * f["whole"]
            if best is None or value > best[0]:
                best = (value, te, tu, f)
    _, te, tu, lesson = best
    show(f"expected {te:.3f} unexpected {tu:.3f}", lesson)
    if fixed:
        te, tu = fixed
        lesson = data.figures(data.accept(scores, te, tu, -np.inf))
        show(f"given: expected {te:.3f} unexpected {tu:.3f}", lesson)
    # The free-playing threshold also judges a lesson's pauses, where a talker's syllables land:
    # of the thresholds that keep voices to no more false keys than the rules give, the highest
    # whose free-playing F1 stays within 0.001 of the best.
    tried = []
    for tf in grid:
        f = data.figures(data.accept(scores, te, tu, tf))
        if (
            f["free false"] <= base["free false"]
            and f["voicefree false"] <= base["voicefree false"]
            and f["talk false"] <= lesson["talk false"]
        ):
            tried.append((tf, f))
    top = max(f["free"] for _, f in tried)
    tf, f = max(((tf, f) for tf, f in tried if f["free"] >= top - 0.001), key=lambda t: t[0])
    show(f"free {tf:.3f}", f)
    return te, tu, tf


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("midi", help="MIDI folders, separated by colons")
    parser.add_argument("dumps", nargs="+")
    parser.add_argument("--out", default=os.path.join(here, "../../Source/practice/microphone/fitted/KeyModel.cpp"))
    parser.add_argument(
        "--lesson-thresholds",
        nargs=2,
        type=float,
        metavar=("EXPECTED", "UNEXPECTED"),
        help="take these instead of the chosen ones (the free-playing one is still chosen for them)",
    )
    parser.add_argument(
        "--weight",
        action="append",
        default=[],
        metavar="PREFIX=WEIGHT",
        help="the rows of the dumps whose name starts with PREFIX weigh WEIGHT in the trees' fit (default 1); "
        "the thresholds are still chosen on every row alike",
    )
    args = parser.parse_args()

    weights = [(w.split("=")[0], float(w.split("=")[1])) for w in args.weight]
    data = Set(args.dumps, args.midi.split(":"), weights)
    x, y = data.x, data.y
    names = sorted(set(data.names))
    # The two chord files in different folds, the pieces spread over all of them.
    names.sort(key=lambda n: (not n.startswith("chords"), n))
    folds = np.array([names.index(n) % FOLDS for n in data.names])
    print(f"rows {len(y)}, struck {int(y.sum())}, decisions {data.groups}", flush=True)

    scores = np.zeros(len(y))
    for k in range(FOLDS):
        train = folds != k
        scores[~train] = (
            model()
            .fit(x[train], y[train], sample_weight=None if data.weight is None else data.weight[train])
            .decision_function(x[~train])
        )
    te, tu, tf = thresholds_for(scores, data, args.lesson_thresholds)

    fitted = model().fit(x, y, sample_weight=data.weight)
    nodes, roots = voice.tree_tables(fitted)
    literal = voice.literal
    with open(args.out, "w") as out:
        out.write("// Written by tools/micbench/fit-key-judge.py: do not edit by hand.\n")
        out.write(f"// Fitted on {len(y)} keys asked about, {int(y.sum())} of them struck.\n")
        out.write('#include "practice/microphone/KeyModel.h"\n\nnamespace mv::mic\n{\n')
        out.write(f"const float KeyModel::bias = {literal(float(fitted._baseline_prediction.ravel()[0]))};\n")
        out.write(f"const float KeyModel::expectedThreshold = {literal(te)};\n")
        out.write(f"const float KeyModel::unexpectedThreshold = {literal(tu)};\n")
        out.write(f"const float KeyModel::freeThreshold = {literal(tf)};\n")
        voice.write_trees(out, "KeyModel", nodes, roots)
    print(f"trees {len(roots)}, nodes {len(nodes)}")


if __name__ == "__main__":
    sys.exit(main())
