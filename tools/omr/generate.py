#!/usr/bin/env python3
"""Generates training pairs: system pictures, cut by the program's own page analysis, with the
tokens the model must read off them.

Each batch is one LilyPond book of random pieces, one piece per page (several systems each).
The book is engraved once (LilyPond's start-up costs more than a page), every page goes through
`omrtool crop`, and a page is kept when the page analysis finds exactly the piece's systems;
its systems are then paired with their token texts in order. Photo batches first write the
grey pages, make each look photographed (degrade.py) and crop the JPEGs.

A batch is named by its set, kind and number, which also seed its random music, so sets never
share music and a batch made twice by the same code is the same. A finished batch has its "manifest.tsv"
(picture, level, width, tokens per line); batches that have one are skipped, so a stopped run goes on
where it stopped.

    generate.py --set train --kind printed --batches 0:100 [--jobs 3]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import music  # noqa: E402
import degrade  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_DATA = os.environ.get("OMR_DATA", "/work/omr-data")
DEFAULT_TOOL = os.path.join(REPO, "build-omr", "tools", "omr", "omrtool")
PIECES_PER_BATCH = 40
SETS = ("train", "val", "test")


def batch_folder(data, split, kind, index):
    return os.path.join(data, split, kind, f"b{index:05d}")


def crop(tool, out, files, pages=None):
    """Runs omrtool crop; gives {(file, page): [system png, ...]} and the pages in order."""
    command = [tool, "crop"] + (["--pages", pages] if pages else []) + [out] + files
    result = subprocess.run(command, capture_output=True, text=True, timeout=1800)
    found, order = {}, []
    for line in result.stdout.splitlines():
        parts = line.split("\t")
        if parts[0] == "page":
            key = (parts[1], int(parts[2]))
            found[key] = []
            order.append(key)
        elif parts[0] == "system":
            found[(parts[1], int(parts[2]))].append((parts[5], int(parts[4])))
    return found, order


def make_batch(args, split, kind, index):
    folder = batch_folder(args.data, split, kind, index)
    manifest = os.path.join(folder, "manifest.tsv")
    if os.path.exists(manifest):
        return None
    started = time.time()
    rng = random.Random(f"{split}:{kind}:{index}")
    levels = [1 + (i % 4) for i in range(PIECES_PER_BATCH)]
    pieces = [music.make_piece(rng, level) for level in levels]
    paper = rng.choice(["a4", "a4", "letter"])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    work = tempfile.mkdtemp(prefix="omr-", dir=args.data)
    try:
        ly = os.path.join(work, "book.ly")
        with open(ly, "w", encoding="utf-8") as out:
            out.write(music.lily_book(pieces, paper))
        subprocess.run(["lilypond", "-s", "-o", os.path.join(work, "book"), ly],
                       capture_output=True, timeout=1800)
        pdf = os.path.join(work, "book.pdf")
        if not os.path.exists(pdf):
            print(f"{split}/{kind}/{index}: LilyPond made no PDF", flush=True)
            return None
        if kind == "printed":
            found, order = crop(args.tool, folder, [pdf])
        else:
            pages = os.path.join(work, "pages")
            _, order = crop(args.tool, os.path.join(work, "clean"), [pdf], pages)
            photos = []
            for page in sorted(os.listdir(pages)):
                from PIL import Image
                import numpy as np
                grey = np.asarray(Image.open(os.path.join(pages, page)).convert("L"))
                photo = os.path.join(work, page.replace("book-", "photo-").replace(".png", ".jpg"))
                with open(photo, "wb") as out:
                    out.write(degrade.degrade(rng, grey))
                photos.append(photo)
            found, order = crop(args.tool, folder, photos)
        lines, kept = [], 0
        if len(order) == len(pieces):
            for piece, level, key in zip(pieces, levels, order):
                systems = found[key]
                if len(systems) != len(piece.systems):
                    for png, _ in systems:
                        os.remove(png)
                    continue
                for s, (png, width) in enumerate(systems):
                    words = music.system_tokens(piece, s)
                    lines.append(f"{os.path.basename(png)}\t{level}\t{width}\t{' '.join(words)}\n")
                kept += 1
        else:
            print(f"{split}/{kind}/{index}: {len(order)} pages for {len(pieces)} pieces, batch dropped", flush=True)
            for pngs in found.values():
                for png, _ in pngs:
                    os.remove(png)
        with open(manifest + ".part", "w", encoding="utf-8") as out:
            out.writelines(lines)
        os.replace(manifest + ".part", manifest)
        took = time.time() - started
        with open(os.path.join(args.data, split, kind, "log.tsv"), "a") as log:
            log.write(f"{index}\t{len(pieces)}\t{kept}\t{len(lines)}\t{took:.1f}\n")
        return kept, len(lines), took
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--set", choices=SETS, default="train")
    parser.add_argument("--kind", choices=("printed", "camera"), default="printed")
    parser.add_argument("--batches", default="0:10", help="FIRST:END, END excluded")
    parser.add_argument("--jobs", type=int, default=3, help="LilyPond runs at once")
    parser.add_argument("--data", default=DEFAULT_DATA)
    parser.add_argument("--tool", default=DEFAULT_TOOL)
    args = parser.parse_args()
    if not os.path.exists(args.tool):
        sys.exit(f"omrtool not found at {args.tool}: build it (see tools/omr/README.md)")
    first, end = (int(v) for v in args.batches.split(":"))
    os.makedirs(os.path.join(args.data, args.set, args.kind), exist_ok=True)
    started = time.time()
    total = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(make_batch, args, args.set, args.kind, i) for i in range(first, end)]
        for i, future in zip(range(first, end), futures):
            result = future.result()
            if result is not None:
                kept, systems, took = result
                total += systems
                rate = total / max(time.time() - started, 1e-6) * 3600
                print(f"{args.set}/{args.kind}/{i}: {kept} pages, {systems} systems in {took:.0f} s "
                      f"({rate:.0f} systems per hour so far)", flush=True)


if __name__ == "__main__":
    main()
