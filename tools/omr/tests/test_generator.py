#!/usr/bin/env python3
"""Checks that the generator's tokens say what its music is: the token texts of random pieces,
converted by the program as recognition converts them (`omrtool notes`), give exactly the
notes the generator made (onset, pitch, hand), accidentals and ties included; and that every
token is in the vocabulary.

    tests/test_generator.py [OMRTOOL] [PIECES]
"""

import os
import random
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import music  # noqa: E402
import vocab  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build-omr", "tools", "omr", "omrtool")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    words = set(vocab.tokens())
    failures = 0
    for n in range(count):
        rng = random.Random(f"check:{n}")
        piece = music.make_piece(rng, 1 + n % 4)
        texts = [" ".join(music.system_tokens(piece, s)) for s in range(len(piece.systems))]
        unknown = {w for t in texts for w in t.split()} - words
        out = subprocess.run([tool, "notes"], input="\n".join(texts) + "\n", capture_output=True, text=True)
        got = sorted((Fraction(a).limit_denominator(96), int(b), int(c))
                     for a, b, c in (line.split("\t") for line in out.stdout.splitlines()))
        want = sorted((onset, midi, staff) for onset, midi, staff in music.sounding_notes(piece))
        if unknown or got != want or out.returncode != 0:
            failures += 1
            print(f"piece {n}: unknown words {sorted(unknown)}; {len(got)} notes read, {len(want)} meant")
            for g, w in zip(got, want):
                if g != w:
                    print("  first difference: read", g, "meant", w)
                    break
    print(f"{count - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
