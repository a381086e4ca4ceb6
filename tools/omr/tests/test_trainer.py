#!/usr/bin/env python3
"""Checks the trainer's own helpers: systems cut after their first measures (picture and text
end at the same bar line, and a system whose bar lines are not found one per measure is left
whole), held-out readings stopped at their limit, and checkpoints of models made before the
learned attention moves, and the trainer's own, loading as what they were.

    tests/test_trainer.py
"""

import os
import sys

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import train  # noqa: E402
from checks import finish  # noqa: E402
from model import Reader, reader_for  # noqa: E402


def grand_staff(bars, width=600):
    """A white system picture with two five-line staves, bar lines through both at `bars`,
    and stems that reach into the gap between the staves without crossing it."""
    image = np.ones((192, width), dtype=np.float32)
    for top in (40, 110):
        for line in range(5):
            image[top + 8 * line, :] = 0.0
    for x in bars:
        image[40:143, x:x + 2] = 0.0
    for x in (60, 200, 380):
        image[50:100, x] = 0.0  # a stem down from the top staff
        image[90:140, x + 30] = 0.0  # a stem up from the bottom staff
    return image


def main():
    failures = []
    words = train.WORDS
    ids = [train.INDEX[w] for w in "measure C4 quarter measure D4 half measure E4 whole".split()]
    item = ("system.png", 1, ids, 600)
    bars = train.bar_ends(grand_staff([20, 180, 350, 520]))
    if bars != [181, 351, 521]:
        failures.append(f"bar ends {bars}, expected [181, 351, 521]")
    for measures, text, width in ((1, "measure C4 quarter", 184), (2, "measure C4 quarter measure D4 half", 354),
                                  (3, "measure C4 quarter measure D4 half measure E4 whole", 600)):
        _, _, got, got_width = train.cut(item, measures, bars)
        if " ".join(words[i] for i in got) != text or got_width != width:
            failures.append(f"{measures} measures: {got_width} columns, {[words[i] for i in got]}")
    if train.cut(item, 1, train.bar_ends(grand_staff([20, 180, 350]))) != item:
        failures.append("a system with one bar line missing was cut")
    if train.bar_ends(np.ones((192, 300), dtype=np.float32)) != []:
        failures.append("bar lines found on a blank picture")

    torch.manual_seed(1)
    model = Reader(len(words))
    with torch.no_grad():
        model.decoder.out.bias[0] = -100.0  # never ends
    model.eval()
    read = model.greedy(torch.ones(2, 1, 192, 200), [200, 120], limits=[5, 12])
    if [len(r) for r in read] != [5, 12]:
        failures.append(f"readings of {[len(r) for r in read]} words, limits 5 and 12")
    if train.reading_limit(100) != 160:
        failures.append(f"limit of a 100-word text: {train.reading_limit(100)}")

    old = Reader(len(words), moves=False)
    try:
        again = reader_for({"model": old.state_dict()}, len(words))
        if again.decoder.moves is not None:
            failures.append("a checkpoint without moves loaded with moves")
    except RuntimeError as error:
        failures.append(f"a checkpoint made before the moves does not load: {error}")
    try:
        trainer_options = {"moves": True, "ctc": 0.3, "cuts": True}  # as in a trainer's "last.pt"
        reader_for({"model": model.state_dict(), "config": trainer_options}, len(words))
    except (RuntimeError, TypeError) as error:
        failures.append(f"a trainer's checkpoint does not load: {error}")

    finish(failures)


if __name__ == "__main__":
    main()
