#!/usr/bin/env python3
"""Trains the reading model on generated pairs, in chunks that resume from the last checkpoint.

A run lives in one folder (RUN): "last.pt" (model, optimiser, step, saved every few minutes
and at the end of a chunk), "best.pt" (lowest symbol error rate on held-out systems so far),
"train.log", and "hours.tsv", the account of training time: one line per chunk with its wall
and CPU seconds, steps and pairs. Running the same command again goes on from "last.pt"; a run
stops for good once its training wall time reaches --max-hours in total. A kill (SIGTERM) or
Ctrl-C stops after the current step, saving first.

The loss is the decoder's cross-entropy, joined (weight --ctc, 0.3) by the CTC loss of a head
on the encoder's memory that is used in training only; the log shows both. A new run takes
--ctc, --no-moves and --no-cuts from the command line; a resumed run keeps what it was started with (a run
begun before these existed: no CTC head, no learned attention moves, no cut systems).

The held-out symbol error rate stops each reading at 1.5 times its true length plus 10 words:
a reading that never emits its end word costs at most that many insertions, instead of
running on to the runner's 700 steps (which measured how late an untrained decoder stops
rather than how well it reads, and made each measurement minutes long). The log gives how many
readings reached that cap.

The curriculum starts with the simplest music (one voice per staff, plain rhythms, short
systems) and lets in the harder levels and longer systems as the steps go by. In its first
steps a new run also sees systems cut after their first measures (1, then up to 2, 3, ...): short
texts over short pictures are quick steps and teach the reading order before whole systems.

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
from model import OLD_CONFIG, CtcHead, Reader  # noqa: E402
from scoring import edit_distance  # noqa: E402

DEFAULT_DATA = os.environ.get("OMR_DATA", "/work/omr-data")
WORDS = vocab.tokens()
INDEX = {w: i for i, w in enumerate(WORDS)}
MEASURE = INDEX["measure"]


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
    """Pictures (cut to their items' widths) padded with white to the widest; inputs (start +
    text) and targets (text + end), padded with -100 in the targets."""
    pictures = [picture(item[0])[:, :item[3]] for item in batch]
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


def measures_let_in(step):
    """The most measures of a system shown at a step of a run that cuts systems; None: all."""
    return 1 + step // 80 if step < 400 else None


def bar_ends(image):
    """The right edge of each measure of a grand-staff system picture: the columns dark over
    the whole height between the top staff's top line and the bottom staff's bottom line (no
    stem or beam crosses the gap between the staves), the system's opening line left out."""
    dark = 1.0 - image
    lined = np.flatnonzero(dark.mean(1) > 0.25)  # staff lines darken most of their row
    if len(lined) < 8:
        return []
    full = np.flatnonzero((dark[lined[0]:lined[-1] + 1] > 0.3).mean(0) >= 0.9)
    if len(full) == 0:
        return []
    breaks = np.flatnonzero(np.diff(full) > 2)
    ends = np.append(full[breaks], full[-1])
    return [int(x) for x in ends[1:]]


def cut(item, measures, bars):
    """The item with its picture and text ended after `measures` measures; the item as it is
    when its bar lines were not found one per measure."""
    path, level, ids, width = item
    starts = [i for i, w in enumerate(ids) if w == MEASURE]
    if len(bars) != len(starts) or measures >= len(starts):
        return item
    return path, level, ids[:starts[measures]], min(width, bars[measures - 1] + 3)


class Batches:
    """Random batches of pictures of similar widths within a pixel budget."""

    def __init__(self, items, rng, pixels, cuts=False):
        self.items, self.rng, self.pixels, self.cuts = items, rng, pixels, cuts
        self.bars = {}  # picture path -> its bar ends, found once

    def next(self, step):
        level, longest = curriculum(step)
        measures = measures_let_in(step) if self.cuts else None
        pool = []
        while len(pool) < 64:
            item = self.items[self.rng.randrange(len(self.items))]
            if item[1] > level:
                continue
            if measures is not None:
                if item[0] not in self.bars:
                    self.bars[item[0]] = bar_ends(picture(item[0]))
                item = cut(item, self.rng.randint(1, measures), self.bars[item[0]])
            if len(item[2]) < longest:
                pool.append(item)
        pool.sort(key=lambda it: it[3])
        start = self.rng.randrange(len(pool))
        batch = []
        for item in pool[start:] + pool[:start]:
            if batch and (len(batch) + 1) * 192 * max(it[3] for it in batch + [item]) > self.pixels:
                break
            if len(batch) == 32:  # narrow cut pictures: more would only slow the step
                break
            batch.append(item)
        return batch


def reading_limit(length):
    """The most words a held-out reading of a text of `length` words may take."""
    return int(1.5 * length) + 10


def symbol_error_rate(model, items, batch=16):
    """Edit distance of the greedy readings over the length of the true texts, each reading
    stopped at its limit; and how many readings reached it."""
    model.eval()
    errors = total = capped = 0
    for i in range(0, len(items), batch):
        chunk = items[i:i + batch]
        images, widths, _, _ = collate(chunk)
        limits = [reading_limit(len(ids)) for _, _, ids, _ in chunk]
        for (_, _, ids, _), read, limit in zip(chunk, model.greedy(images, widths, limits=limits), limits):
            errors += edit_distance(read, ids)
            total += len(ids)
            capped += len(read) >= limit
    model.train()
    return errors / max(total, 1), capped


def ctc_loss(head, memory, mask, targets):
    """CTC loss of the head's reading of the memory, per target word."""
    lengths = (targets >= 0).sum(1) - 1  # the texts without their end word
    flat = torch.cat([t[:n] for t, n in zip(targets, lengths)])
    frames = mask.sum(1) * CtcHead.FRAMES
    return F.ctc_loss(head(memory), flat, frames, lengths, blank=0, reduction="mean", zero_infinity=True)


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
    parser.add_argument("--ctc", type=float, default=0.3, help="weight of the CTC loss (new runs)")
    parser.add_argument("--no-moves", action="store_true", help="plain attention (new runs)")
    parser.add_argument("--no-cuts", action="store_true", help="whole systems from the start (new runs)")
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

    last = os.path.join(args.run, "last.pt")
    state = torch.load(last) if os.path.exists(last) else None
    if state is not None:
        config = state.get("config", dict(OLD_CONFIG, ctc=0.0, cuts=False))
    else:
        config = {"moves": not args.no_moves, "ctc": args.ctc, "cuts": not args.no_cuts}
    model = Reader(len(WORDS), moves=config["moves"])
    head = CtcHead(len(WORDS)) if config["ctc"] > 0 else None
    parameters = list(model.parameters()) + (list(head.parameters()) if head else [])
    optimiser = torch.optim.AdamW(parameters, lr=args.lr, weight_decay=1e-4)
    step, pairs, best = 0, 0, None
    if state is not None:
        model.load_state_dict(state["model"])
        if head:
            head.load_state_dict(state["ctc_head"])
        optimiser.load_state_dict(state["optimiser"])
        step, pairs, best = state["step"], state["pairs"], state.get("best")
        log(args.run, f"resumed at step {step} ({pairs} pairs, best SER {best}; {config})")
    elif args.init:
        # Weights of an earlier model go on training; what it lacked (learned moves) starts anew.
        missing, unexpected = model.load_state_dict(torch.load(args.init)["model"], strict=False)
        if unexpected or any(not name.endswith("moves") for name in missing):
            sys.exit(f"{args.init} is not a model of this form: {missing + unexpected}")
        step = args.start_step or 0
        log(args.run, f"new run from {args.init} at curriculum step {step}; {config}")
    else:
        step = args.start_step or 0
        log(args.run, f"new run; {config}")

    train = load_items(args.data, "train", kinds)
    val = load_items(args.data, "val", kinds)
    rng = random.Random(step)
    val = random.Random(0).sample(val, min(args.eval_systems, len(val)))
    log(args.run, f"{len(train)} training pairs, {len(val)} held-out systems, {args.threads} threads")
    if not train:
        sys.exit("no training pairs: run generate.py first")
    batches = Batches(train, rng, args.pixels, cuts=config.get("cuts", False))

    started, cpu_started = time.time(), time.process_time()
    accounted_wall, accounted_cpu = started, cpu_started
    last_save = last_eval = last_reload = started
    window_loss, window_ctc, window_pairs, window_start = 0.0, 0.0, 0, started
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
                    "pairs": pairs, "best": best, "words": WORDS, "config": config,
                    "ctc_head": head.state_dict() if head else None})
        account()

    def evaluate(note):
        """Measures the held-out SER and keeps the model as "best.pt" when it is the lowest."""
        nonlocal best
        ser, capped = symbol_error_rate(model, val)
        log(args.run, f"step {step} held-out SER {ser:.4f} ({capped} of {len(val)} readings "
                      f"reached their limit){note}")
        if best is None or ser < best:
            best = ser
            save(os.path.join(args.run, "best.pt"), {"model": model.state_dict(), "step": step,
                                                     "ser": ser, "words": WORDS,
                                                     "config": {"moves": config["moves"]}})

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
        memory, keys, mask = model.encode(images, widths)
        scores = model.decoder(inputs, memory, keys, mask)
        loss = F.cross_entropy(scores.reshape(-1, scores.shape[-1]), targets.reshape(-1),
                               ignore_index=-100, label_smoothing=0.05)
        reading_loss = float(loss)
        if head:
            aligned = ctc_loss(head, memory, mask, targets)
            window_ctc += float(aligned) * len(batch)
            loss = (1 - config["ctc"]) * loss + config["ctc"] * aligned
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        optimiser.step()
        step += 1
        pairs += len(batch)
        window_loss += reading_loss * len(batch)
        window_pairs += len(batch)

        now = time.time()
        if now - window_start >= 120:
            level, longest = curriculum(step)
            aligned = f" ctc {window_ctc / window_pairs:.3f}" if head else ""
            log(args.run, f"step {step} loss {window_loss / window_pairs:.3f}{aligned} "
                          f"{window_pairs / (now - window_start):.2f} pairs/s lr {lr:.2e} "
                          f"level {level} longest {longest}")
            window_loss, window_ctc, window_pairs, window_start = 0.0, 0.0, 0, now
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
