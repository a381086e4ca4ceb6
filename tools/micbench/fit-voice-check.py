#!/usr/bin/env python3
"""Fits the voice check's second opinion (Source/practice/microphone/fitted/StrikeModel.cpp) on onsets the
detector measured, and writes that file.

    fit-voice-check.py MIDIDIR PIANO_DUMPS... --talk TALK_DUMPS... --voices VOICE_DUMPS... [--out FILE]

Each dump is the standard output of a micbench built with -DQP_MIC_TRACE, run as
`micbench evaluate --midi MIDIDIR --mode free --verbose FILES...` (--mode lesson for pieces with
a voice under them): for every decided onset it prints its measures (STRIKE) and the keys the
voice check is asked about (CAND). A piano dump's keys count when the MIDI file of the same name
holds a note of that key within 100 ms; every key of a voice dump is a voice; in a talk dump
(a piano with a voice under it) the played keys are the piano's and the others the voice's,
which is how a voice sounds over a ringing piano. Fit on the tuning soundfont's renders
(make-set.sh), and the voices of make-training-voices.sh and its talk mixes; keep the set's
speech and make-voices.sh's voices for measuring.

Needs python3-numpy and python3-sklearn (Debian).
"""
import argparse
import os
import struct
import sys

import numpy as np
from sklearn.ensemble import HistGradientBoostingClassifier

# The measures in the order StrikeCheck::Measures holds them, then whether the onset's low keys
# were decided on the long frame, whether the key was sounding, and the key.
MEASURES = ["swellDb", "attackDb", "tailDb", "jumpDb", "riseMs", "busy", "fallen", "active", "moving"]
LOWEST_VOICE_KEY = 36
STRIKE, RESTRIKE = -1.75, -6.3
# From this linear score up the trees are not asked (StrikeModel::sureScore).
SURE, SILENT_ROOM_ATTACK = 5.0, 50.0
# While someone talks, an expected key the linear score would hold back is let through from this
# opinion up. Chosen on out-of-fold opinions (four folds: by piece, by 20 s of voice) of the
# training talk mixes and voices with three keys expected: from 2 up one more voice key in 12
# minutes of speech came through and 30 more of 3436 keys struck under the loudest voice; from 1
# up, two more and 66.
TALKING = 2.0


def read_midi(path):
    """The note-ons of a standard MIDI file: (seconds, key)."""
    data = open(path, "rb").read()
    header = struct.unpack(">I", data[4:8])[0]
    _, tracks, division = struct.unpack(">HHH", data[8:14])
    pos, events = 8 + header, []

    def number(p):
        value = 0
        while True:
            byte = data[p]
            p += 1
            value = (value << 7) | (byte & 0x7F)
            if byte < 0x80:
                return value, p

    for _ in range(tracks):
        length = struct.unpack(">I", data[pos + 4 : pos + 8])[0]
        p, end, tick, status = pos + 8, pos + 8 + length, 0, 0
        pos = end
        while p < end:
            delta, p = number(p)
            tick += delta
            if data[p] == 0xFF:
                kind = data[p + 1]
                size, q = number(p + 2)
                if kind == 0x51:
                    events.append((tick, 0, int.from_bytes(data[q : q + 3], "big")))
                p = q + size
                continue
            if data[p] in (0xF0, 0xF7):
                size, q = number(p + 1)
                p = q + size
                continue
            if data[p] & 0x80:
                status = data[p]
                p += 1
            count = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            if status & 0xF0 == 0x90 and data[p + 1] > 0:
                events.append((tick, 1, data[p]))
            p += count
    events.sort()
    tempo, last, seconds, notes = 500000, 0, 0.0, []
    for tick, kind, value in events:
        seconds += (tick - last) * tempo / 1e6 / division
        last = tick
        if kind == 0:
            tempo = value
        else:
            notes.append((seconds, value))
    return notes


def read_dump(path, midi_dir, piano, talk=False):
    """Rows of (measures..., long frame, sounding, key, base score) per key asked about. With
    talk (a piano with a voice under it), the rows of keys with no note near are returned apart:
    the voice's."""
    rows, voice, pending = [], [], []
    for line in open(path):
        if line.startswith("STRIKE"):
            f = line.split()
            pending.append((float(f[1]), int(f[2]), [float(x) for x in f[4:13]], float(f[13]), []))
        elif line.startswith("CAND") and pending:
            f = line.split()
            pending[-1][4].append((int(f[1]), int(f[2])))
        elif "\tnotes" in line:
            name = line.split("\t")[0]
            midi = os.path.join(midi_dir, name + ".mid")
            truth = read_midi(midi) if piano and os.path.exists(midi) else []
            for onset, low, measures, score, keys in pending:
                for key, sounding in keys:
                    if key < LOWEST_VOICE_KEY:
                        continue
                    row = measures + [low, sounding, key, score]
                    if piano and not any(k == key and abs(t - onset) <= 0.1 for t, k in truth):
                        if talk:
                            voice.append(row)
                        continue
                    rows.append(row)
            pending = []
    return (rows, voice) if talk else rows


def literal(value):
    """A float literal C++ reads back as the same float."""
    text = f"{value:.8g}"
    return text + ("f" if any(c in text for c in ".e") else ".0f")


def tree_tables(model):
    """The fitted trees of a HistGradientBoostingClassifier as one flat table of nodes (feature,
    threshold, left, right, leaf value; feature -1 for a leaf) and the index of each root."""
    nodes, roots = [], []
    for (tree,) in model._predictors:
        roots.append(len(nodes))
        base = len(nodes)
        for n in tree.nodes:
            leaf = bool(n["is_leaf"])
            nodes.append(
                (-1 if leaf else int(n["feature_idx"]), float(n["num_threshold"]) if not leaf else 0.0,
                 0 if leaf else base + int(n["left"]), 0 if leaf else base + int(n["right"]),
                 float(n["value"]) if leaf else 0.0)
            )
    return nodes, roots


def write_trees(out, cls, nodes, roots):
    """The tables as the C++ definitions of cls's treeCount, roots and nodes (practice/microphone/Trees.h)."""
    out.write(f"const int {cls}::treeCount = {len(roots)};\n")
    out.write(f"const int {cls}::roots[] = {{\n" + ",".join(str(r) for r in roots) + "\n};\n")
    out.write(f"const {cls}::Node {cls}::nodes[] = {{\n")
    for f, t, l, r, v in nodes:
        out.write(f"    {{ {f}, {literal(t)}, {l}, {r}, {literal(v)} }},\n")
    out.write("};\n} // namespace mv::mic\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("midi")
    parser.add_argument("piano", nargs="+")
    parser.add_argument("--talk", nargs="*", default=[])
    parser.add_argument("--voices", nargs="+", required=True)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "../../Source/practice/MicStrikeModel.cpp"))
    args = parser.parse_args()

    alone = np.array([r for p in args.piano for r in read_dump(p, args.midi, True)])
    talks = [read_dump(p, args.midi, True, talk=True) for p in args.talk]
    under = np.array([r for rows, _ in talks for r in rows]).reshape(-1, alone.shape[1])
    over = np.array([r for _, rows in talks for r in rows]).reshape(-1, alone.shape[1])
    voice = np.array([r for p in args.voices for r in read_dump(p, args.midi, False)])
    piano = np.vstack([alone, under])
    x = np.vstack([piano[:, :-1], voice[:, :-1], over[:, :-1]])
    y = np.r_[np.ones(len(piano)), np.zeros(len(voice) + len(over))]
    model = HistGradientBoostingClassifier(
        max_depth=3, max_iter=100, learning_rate=0.1, min_samples_leaf=40, l2_regularization=1.0, random_state=0
    ).fit(x, y)

    def passes_first(rows):
        return np.where(rows[:, -3] > 0, rows[:, -1] >= RESTRIKE, rows[:, -1] >= STRIKE)

    # Keep every key of the piano alone the linear score keeps, with half a unit to spare (a key
    # struck while someone talks may look like the voice: that is the trees' to weigh); take back
    # a key the linear score drops only where the model is surer than of all but ten training
    # voices.
    piano_scores = model.decision_function(alone[:, :-1])
    asked = (alone[:, -1] < SURE) & (alone[:, 1] < SILENT_ROOM_ATTACK)
    keep = piano_scores[passes_first(alone) & asked].min() - 0.5
    voice_scores = model.decision_function(voice[:, :-1])
    dropped = np.sort(voice_scores[~passes_first(voice) & (voice[:, 1] < SILENT_ROOM_ATTACK)])[::-1]
    rescue = dropped[10] + 1e-3 if len(dropped) > 10 else float("inf")

    nodes, roots = tree_tables(model)

    with open(args.out, "w") as out:
        out.write("// Written by tools/micbench/fit-voice-check.py: do not edit by hand.\n")
        out.write(f"// Fitted on {len(piano)} piano keys ({len(under)} under a voice) and "
                  f"{len(voice) + len(over)} voice keys ({len(over)} over a piano).\n")
        out.write('#include "practice/microphone/StrikeModel.h"\n\nnamespace mv::mic\n{\n')
        out.write(f"const float StrikeModel::bias = {literal(float(model._baseline_prediction.ravel()[0]))};\n")
        out.write(f"const float StrikeModel::keepThreshold = {literal(keep)};\n")
        out.write(f"const float StrikeModel::rescueThreshold = {literal(rescue)};\n")
        out.write(f"const float StrikeModel::talkingThreshold = {literal(TALKING)};\n")
        write_trees(out, "StrikeModel", nodes, roots)
    print(f"piano keys {len(piano)} ({len(under)} under a voice), voice keys {len(voice) + len(over)} "
          f"({len(over)} over a piano), keep {keep:.3f}, rescue {rescue:.3f}, nodes {len(nodes)}")


if __name__ == "__main__":
    sys.exit(main())
