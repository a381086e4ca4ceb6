#!/usr/bin/env python3
"""Checks the exporter: the three files it writes have the form the program's runner checks
(one encoder input [1, 192, W, 1] and two outputs; a decoder with int32 token [1], two states
[1, S] and the two encoder outputs in, scores [1, V] and two states [1, S] out; "tokens.txt"
with V lines), and the program's own runner (`omrtool systems`, which loads the folder with
OmrModel::load and reads with readSystem) loads them and decodes a system picture into the
same tokens as the PyTorch model's greedy decoding.

    tests/test_export.py [OMRTOOL]
"""

import os
import subprocess
import sys
import tempfile

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import torch  # noqa: E402
from PIL import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import export  # noqa: E402
import vocab  # noqa: E402
from checks import finish  # noqa: E402
from model import Reader  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build-omr", "tools", "omr", "omrtool")
    torch.manual_seed(1)
    words = vocab.tokens()
    model = Reader(len(words))
    # Make the untrained decoder end early and decisively, so both decodings are short and no
    # two scores are close enough for rounding to pick another word.
    with torch.no_grad():
        model.decoder.out.bias[:] = torch.linspace(0, 3, len(words))
        model.decoder.out.bias[0] = 2.0
        # Learned attention moves, so the position carried in the second state is exercised.
        model.decoder.moves[:] = torch.linspace(-2, 2, len(model.decoder.moves)).sin()
    failures = []
    with tempfile.TemporaryDirectory() as work:
        checkpoint = os.path.join(work, "model.pt")
        torch.save({"model": model.state_dict(), "words": words, "config": model.config}, checkpoint)
        folder = export.export(checkpoint, os.path.join(work, "model"))
        with open(os.path.join(folder, "tokens.txt"), encoding="utf-8") as f:
            if f.read().splitlines() != words:
                failures.append("tokens.txt differs from the vocabulary")

        # A picture of 192 rows, so the runner's resizing leaves it as it is.
        rng = np.random.default_rng(2)
        picture = (rng.random((192, 400)) > 0.1).astype(np.uint8) * 255
        png = os.path.join(work, "system.png")
        Image.fromarray(picture, "L").save(png)
        image = torch.from_numpy(picture.astype(np.float32) / 255.0)[None, None]
        model.eval()
        expected = " ".join(words[t] for t in model.greedy(image, [400])[0])
        if not expected:
            failures.append("the test model decodes nothing: nothing is compared")

        out = subprocess.run([tool, "systems", folder, png], capture_output=True, text=True)
        if out.returncode != 0:
            failures.append(f"the runner refused the model: {out.stderr.strip()}")
        else:
            read = out.stdout.rstrip("\n").split("\t")[2] if out.stdout.count("\t") >= 2 else ""
            if read != expected:
                failures.append(f"runner read {read!r}, PyTorch {expected!r}")
    print(f"decoded {len(expected.split())} words")
    finish(failures)


if __name__ == "__main__":
    main()
