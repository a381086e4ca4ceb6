#!/usr/bin/env python3
"""Measures an exported model (a folder with the three files) through the program's runner.

    evaluate.py ser MODEL_DIR [--set test] [--kind printed] [--systems 200]
        Symbol error rate on held-out generated systems: the edit distance between the tokens
        read and the true tokens, over the true tokens' count. Also the seconds per system.
    evaluate.py pieces MODEL_DIR [--camera] [--only NAME]
        Notes F1 on the shipped library's pieces: each song is written as MusicXML by the
        program, engraved by LilyPond (musicxml2ly, then lilypond) and read back as an import
        reads a PDF (or, with --camera, as photos of its pages); its notes are matched with the
        song's (same pitch, onsets within a sixteenth). These pieces are never in training.
"""

import argparse
import glob
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from scoring import edit_distance  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_DATA = os.environ.get("OMR_DATA", "/work/omr-data")
DEFAULT_TOOL = os.path.join(REPO, "build-omr", "tools", "omr", "omrtool")
LIBRARY = os.path.join(REPO, "Resources", "Bibliotheque", "morceaux")


def held_out(data, split, kind, count, seed=0):
    items = []
    for manifest in sorted(glob.glob(os.path.join(data, split, kind, "b*", "manifest.tsv"))):
        folder = os.path.dirname(manifest)
        with open(manifest, encoding="utf-8") as lines:
            for line in lines:
                png, level, _, text = line.rstrip("\n").split("\t")
                items.append((os.path.join(folder, png), int(level), text.split()))
    random.Random(seed).shuffle(items)
    return items[:count]


def ser(args):
    items = held_out(args.data, args.set, args.kind, args.systems)
    if not items:
        sys.exit(f"no systems in {args.data}/{args.set}/{args.kind}")
    read = {}
    for i in range(0, len(items), 50):
        chunk = items[i:i + 50]
        out = subprocess.run([args.tool, "systems", args.model] + [p for p, _, _ in chunk],
                             capture_output=True, text=True)
        for line in out.stdout.splitlines():
            path, seconds, *tokens = line.split("\t")
            read[path] = (float(seconds), tokens[0].split() if tokens else [])
    errors = total = 0
    per_level = {}
    seconds = []
    for path, level, truth in items:
        took, tokens = read.get(path, (0.0, []))
        seconds.append(took)
        e = edit_distance(tokens, truth)
        errors += e
        total += len(truth)
        le, lt = per_level.get(level, (0, 0))
        per_level[level] = (le + e, lt + len(truth))
    seconds.sort()
    print(f"SER {errors / total:.4f} on {len(items)} {args.set}/{args.kind} systems "
          f"({total} tokens); by level: "
          + ", ".join(f"{lvl}: {e / t:.3f}" for lvl, (e, t) in sorted(per_level.items())))
    print(f"seconds per system: min {seconds[0]:.3f} median {seconds[len(seconds) // 2]:.3f} max {seconds[-1]:.3f}")


def engrave(tool, song, work):
    """The song's PDF, made by the program's MusicXML writer and LilyPond."""
    name = os.path.splitext(os.path.basename(song))[0]
    xml = os.path.join(work, name + ".musicxml")
    subprocess.run([tool, "musicxml", song, xml], check=True)
    ly = os.path.join(work, name + ".ly")
    subprocess.run(["musicxml2ly", "--no-beaming", "-o", ly, xml], check=True, capture_output=True)
    subprocess.run(["lilypond", "-s", "-o", os.path.join(work, name), ly], check=True, capture_output=True)
    return os.path.join(work, name + ".pdf")


def photos(tool, pdf, work, seed):
    import numpy as np
    from PIL import Image
    import degrade
    pages = os.path.join(work, "pages")
    subprocess.run([tool, "crop", "--pages", pages, os.path.join(work, "ignored"), pdf],
                   check=True, capture_output=True)
    rng = random.Random(seed)
    out = []
    stem = os.path.splitext(os.path.basename(pdf))[0]
    for page in sorted(p for p in os.listdir(pages) if p.startswith(stem + "-p")):
        grey = np.asarray(Image.open(os.path.join(pages, page)).convert("L"))
        path = os.path.join(work, page.replace(".png", ".jpg"))
        with open(path, "wb") as f:
            f.write(degrade.degrade(rng, grey))
        out.append(path)
    return out


def pieces(args):
    songs = sorted(glob.glob(os.path.join(LIBRARY, "*.luam")))
    if args.only:
        songs = [s for s in songs if args.only in os.path.basename(s)]
    total_matched = total_source = total_read = 0
    f1s = []
    with tempfile.TemporaryDirectory(prefix="omr-eval-") as work:
        for n, song in enumerate(songs):
            name = os.path.splitext(os.path.basename(song))[0]
            try:
                pdf = engrave(args.tool, song, work)
            except subprocess.CalledProcessError as failure:
                print(f"{name}: not engraved ({failure})")
                continue
            files = photos(args.tool, pdf, work, n) if args.camera else [pdf]
            out = subprocess.run([args.tool, "read", args.model, song] + files, capture_output=True, text=True)
            notes = [l.split("\t") for l in out.stdout.splitlines() if l.startswith("notes\t")]
            timing = [l.split("\t") for l in out.stdout.splitlines() if l.startswith("systems\t")]
            if not notes:
                print(f"{name}: not read: {out.stderr.strip()}")
                f1s.append(0.0)
                continue
            v = notes[0]
            source, read, matched, f1 = int(v[2]), int(v[4]), int(v[6]), float(v[12])
            systems, seconds = (int(timing[0][1]), float(timing[0][3])) if timing else (0, 0.0)
            total_matched += matched
            total_source += source
            total_read += read
            f1s.append(f1)
            print(f"{name}: F1 {f1:.3f} ({matched} of {source} notes, {read} read; "
                  f"{systems} systems, {seconds / max(systems, 1):.2f} s per system)", flush=True)
    if f1s:
        p = total_matched / max(total_read, 1)
        r = total_matched / max(total_source, 1)
        pooled = 2 * p * r / (p + r) if p + r else 0.0
        print(f"mean F1 {sum(f1s) / len(f1s):.3f} over {len(f1s)} pieces; pooled F1 {pooled:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("ser", "pieces"))
    parser.add_argument("model", help="folder with zeus-encoder.onnx, zeus-decoder.onnx, tokens.txt")
    parser.add_argument("--data", default=DEFAULT_DATA)
    parser.add_argument("--tool", default=DEFAULT_TOOL)
    parser.add_argument("--set", default="test")
    parser.add_argument("--kind", default="printed")
    parser.add_argument("--systems", type=int, default=200)
    parser.add_argument("--camera", action="store_true")
    parser.add_argument("--only")
    args = parser.parse_args()
    ser(args) if args.what == "ser" else pieces(args)


if __name__ == "__main__":
    main()
