#!/usr/bin/env python3
"""Trains the reading model on generated pairs, in chunks that resume from the last checkpoint.

A run lives in one folder (RUN): "last.pt" (model, optimiser, step, saved every few minutes
and at the end of a chunk), "best.pt" (lowest symbol error rate on held-out systems so far),
"train.log", and "hours.tsv", the account of training time: one line per chunk with its wall
and CPU seconds, steps and pairs. Running the same command again goes on from "last.pt"; a run
stops for good once its training wall time reaches --max-hours in total. A kill (SIGTERM) or
Ctrl-C stops after the current step, saving first.

The curriculum starts with the simplest music (one voice per staff, plain rhythms, short
systems) and lets in the harder levels and longer systems as the steps go by.

    train.py --run /work/omr-data/runs/printed --kinds printed --chunk-hours 3
"""

import argparse
import fcntl
import glob
import os
import random
import signal
import sys
import time

# On a busy machine, OpenMP threads that spin while they wait and a BLAS that starts threads of
# its own for every small product make the LSTMs ten to a hundred times slower: the threads
# wait passively, and the BLAS runs on the caller's thread (torch parallelises around it).
os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import torch  # noqa: E402
import torch.nn.functional as F  # noqa: E402
from PIL import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import vocab  # noqa: E402
from model import Reader  # noqa: E402
from scoring import edit_distance  # noqa: E402

DEFAULT_DATA = os.environ.get("OMR_DATA", "/work/omr-data")
WORDS = vocab.tokens()
INDEX = {w: i for i, w in enumerate(WORDS)}


def log(run, text):
    line = time.strftime("%Y-%m-%d %H:%M:%S ") + text
    print(line, flush=True)
    with open(os.path.join(run, "train.log"), "a") as out:
        out.write(line + "\n")


def load_items(data, split, kinds):
    """(picture path, level, token ids, width) of every finished batch of the set."""
    items = []
    for kind in kinds:
        for manifest in sorted(glob.glob(os.path.join(data, split, kind, "b*", "manifest.tsv"))):
            folder = os.path.dirname(manifest)
            with open(manifest, encoding="utf-8") as lines:
                for line in lines:
                    png, level, width, text = line.rstrip("\n").split("\t")
                    ids = [INDEX[w] for w in text.split()]
                    items.append((os.path.join(folder, png), int(level), ids, int(width)))
    return items


def picture(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("L"), dtype=np.float32) / 255.0


def collate(batch):
    """Pictures padded with white to the widest; inputs (start + text) and targets (text +
    end), padded with -100 in the targets."""
    pictures = [picture(item[0]) for item in batch]
    widths = [a.shape[1] for a in pictures]
    images = torch.ones(len(batch), 1, 192, max(widths))
    for i, a in enumerate(pictures):
        images[i, 0, :, :a.shape[1]] = torch.from_numpy(a)
    longest = max(len(ids) for _, _, ids, _ in batch) + 1
    inputs = torch.zeros(len(batch), longest, dtype=torch.long)
    targets = torch.full((len(batch), longest), -100, dtype=torch.long)
    for i, (_, _, ids, _) in enumerate(batch):
        inputs[i, 1:len(ids) + 1] = torch.tensor(ids)
        targets[i, :len(ids)] = torch.tensor(ids)
        targets[i, len(ids)] = 0
    return images, widths, inputs, targets


def curriculum(step):
    """The highest level and the longest token text let in at a step."""
    level = min(4, 1 + step // 400)
    longest = min(700, 120 + step // 3)
    return level, longest


class Batches:
    """Random batches of pictures of similar widths within a pixel budget."""

    def __init__(self, items, rng, pixels):
        self.items, self.rng, self.pixels = items, rng, pixels

    def next(self, step):
        level, longest = curriculum(step)
        pool = []
        while len(pool) < 64:
            item = self.items[self.rng.randrange(len(self.items))]
            if item[1] <= level and len(item[2]) < longest:
                pool.append(item)
        pool.sort(key=lambda it: it[3])
        start = self.rng.randrange(len(pool))
        batch = []
        for item in pool[start:] + pool[:start]:
            if batch and (len(batch) + 1) * 192 * max(it[3] for it in batch + [item]) > self.pixels:
                break
            batch.append(item)
        return batch


def symbol_error_rate(model, items, batch=16):
    """Edit distance of the greedy readings over the length of the true texts."""
    model.eval()
    errors = total = 0
    for i in range(0, len(items), batch):
        chunk = items[i:i + batch]
        images, widths, _, _ = collate(chunk)
        for (_, _, ids, _), read in zip(chunk, model.greedy(images, widths)):
            errors += edit_distance(read, ids)
            total += len(ids)
    model.train()
    return errors / max(total, 1)


def hours_so_far(run):
    wall = cpu = 0.0
    path = os.path.join(run, "hours.tsv")
    if os.path.exists(path):
        with open(path) as lines:
            for line in lines:
                if line.startswith("#"):
                    continue
                parts = line.split("\t")
                wall += float(parts[1])
                cpu += float(parts[2])
    return wall / 3600, cpu / 3600


def save(path, state):
    torch.save(state, path + ".part")
    os.replace(path + ".part", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--run", required=True, help="the run's folder (checkpoints, log, hours)")
    parser.add_argument("--data", default=DEFAULT_DATA)
    parser.add_argument("--kinds", default="printed", help="printed, camera, or printed,camera")
    parser.add_argument("--init", help="start a new run from this checkpoint's weights")
    parser.add_argument("--chunk-hours", type=float, default=3.0, help="wall time of this chunk")
    parser.add_argument("--max-hours", type=float, default=10.0, help="total wall time of the run")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--pixels", type=int, default=8 * 192 * 1200, help="picture pixels per batch")
    parser.add_argument("--lr", type=float, default=1e-3)
    parser.add_argument("--save-minutes", type=float, default=10.0)
    parser.add_argument("--eval-minutes", type=float, default=30.0)
    parser.add_argument("--eval-systems", type=int, default=64)
    parser.add_argument("--start-step", type=int, default=None, help="curriculum step of a new run")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    os.makedirs(args.run, exist_ok=True)
    # One trainer per run: a second one started by mistake would write over the checkpoints.
    lock = open(os.path.join(args.run, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        sys.exit(f"{args.run} is being trained by another process")
    kinds = args.kinds.split(",")
    wall_done, cpu_done = hours_so_far(args.run)
    if wall_done >= args.max_hours:
        log(args.run, f"run has trained {wall_done:.2f} h of its {args.max_hours} h: nothing to do")
        return

    model = Reader(len(WORDS))
    optimiser = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step, pairs, best = 0, 0, None
    last = os.path.join(args.run, "last.pt")
    if os.path.exists(last):
        state = torch.load(last)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, pairs, best = state["step"], state["pairs"], state.get("best")
        log(args.run, f"resumed at step {step} ({pairs} pairs, best SER {best})")
    elif args.init:
        model.load_state_dict(torch.load(args.init)["model"])
        step = args.start_step or 0
        log(args.run, f"new run from {args.init} at curriculum step {step}")
    elif args.start_step:
        step = args.start_step

    train = load_items(args.data, "train", kinds)
    val = load_items(args.data, "val", kinds)
    rng = random.Random(step)
    val = random.Random(0).sample(val, min(args.eval_systems, len(val)))
    log(args.run, f"{len(train)} training pairs, {len(val)} held-out systems, {args.threads} threads")
    if not train:
        sys.exit("no training pairs: run generate.py first")
    batches = Batches(train, rng, args.pixels)

    started, cpu_started = time.time(), time.process_time()
    accounted_wall, accounted_cpu = started, cpu_started
    last_save = last_eval = last_reload = started
    window_loss, window_pairs, window_start = 0.0, 0, started
    budget = min(args.chunk_hours, args.max_hours - wall_done) * 3600

    def account():
        nonlocal accounted_wall, accounted_cpu
        now, cpu = time.time(), time.process_time()
        with open(os.path.join(args.run, "hours.tsv"), "a") as out:
            out.write(f"{time.strftime('%Y-%m-%d %H:%M:%S')}\t{now - accounted_wall:.1f}\t"
                      f"{cpu - accounted_cpu:.1f}\t{step}\t{pairs}\n")
        accounted_wall, accounted_cpu = now, cpu

    def checkpoint():
        save(last, {"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                    "pairs": pairs, "best": best, "words": WORDS})
        account()

    def evaluate(note):
        """Measures the held-out SER and keeps the model as "best.pt" when it is the lowest."""
        nonlocal best
        ser = symbol_error_rate(model, val)
        log(args.run, f"step {step} held-out SER {ser:.4f}{note}")
        if best is None or ser < best:
            best = ser
            save(os.path.join(args.run, "best.pt"), {"model": model.state_dict(), "step": step,
                                                     "ser": ser, "words": WORDS})

    # A stop asked from outside (kill, Ctrl-C) ends the chunk at the next step, with its
    # checkpoint and its hours written.
    stopping = []
    for which in (signal.SIGTERM, signal.SIGINT):
        signal.signal(which, lambda number, frame: stopping.append(number))

    model.train()
    while time.time() - started < budget and not stopping:
        lr = args.lr * min(1.0, (step + 1) / 200) * (0.5 ** (step / 20000))
        for group in optimiser.param_groups:
            group["lr"] = lr
        batch = batches.next(step)
        images, widths, inputs, targets = collate(batch)
        scores = model(images, widths, inputs)
        loss = F.cross_entropy(scores.reshape(-1, scores.shape[-1]), targets.reshape(-1),
                               ignore_index=-100, label_smoothing=0.05)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        optimiser.step()
        step += 1
        pairs += len(batch)
        window_loss += float(loss) * len(batch)
        window_pairs += len(batch)

        now = time.time()
        if now - window_start >= 120:
            level, longest = curriculum(step)
            log(args.run, f"step {step} loss {window_loss / window_pairs:.3f} "
                          f"{window_pairs / (now - window_start):.2f} pairs/s lr {lr:.2e} "
                          f"level {level} longest {longest}")
            window_loss, window_pairs, window_start = 0.0, 0, now
        if now - last_reload >= 600:
            fresh = load_items(args.data, "train", kinds)
            if len(fresh) > len(batches.items):
                log(args.run, f"{len(fresh)} training pairs now")
                batches.items = fresh
            last_reload = now
        if now - last_eval >= args.eval_minutes * 60 and val:
            evaluate("")
            last_eval = time.time()
        if now - last_save >= args.save_minutes * 60:
            checkpoint()
            last_save = now

    if val and not stopping:
        evaluate(" (end of chunk)")
    checkpoint()
    wall, cpu = hours_so_far(args.run)
    log(args.run, f"chunk done at step {step}: {wall:.2f} h wall, {cpu:.2f} h CPU in total")


if __name__ == "__main__":
    main()
