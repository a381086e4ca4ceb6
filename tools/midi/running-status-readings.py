#!/usr/bin/env python3
"""Running status after meta events: fixtures and their reading by an independent reader.

    tools/midi/running-status-readings.py [--write]

Many files write a channel message's data bytes right after a meta event (a text, a marker, a
tempo change), counting on the status before the meta event; widely used readers read on with
it. Builds such files (the 45-byte case of a note, a text and a second note in running status,
and a recorded-looking file of 101 notes whose running status is broken by meta events at
random places), reads them and the other MIDI files of the fuzz corpus with mido (Debian's
python3-mido) and prints every track's events as tools/midi/sysex-readings.py does. With
--write it writes the files into fuzz/corpus/Midi/ and the readings into
tests/song/midi/fixtures/midi-running-status-readings.txt, which MidiSysexTest compares with the
program's own reader. Run it with /usr/bin/python3 (mido is a Debian package).
"""

import importlib.util
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

sysex_source = importlib.util.spec_from_file_location("sysex_readings", os.path.join(HERE, "sysex-readings.py"))
sysex = importlib.util.module_from_spec(sysex_source)
sysex_source.loader.exec_module(sysex)
midi_file, variable, reading, END = sysex.midi_file, sysex.variable, sysex.reading, sysex.END


def recorded_with_markers(notes=101, seed=115):
    """Notes in running status as a keyboard records them (note-on of velocity 0 for the
    note-off), with a meta event every few notes, after which the data bytes go on."""
    rng = random.Random(seed)
    metas = [b"\xff\x01\x04take", b"\xff\x06\x03bar", b"\xff\x51\x03\x07\xa1\x20", b"\xff\x59\x02\x00\x00"]
    body = b"\x00\xff\x03\x05Piano" + b"\x00\x90"
    first = True
    for index in range(notes):
        pitch = 48 + rng.randrange(30)
        body += (b"" if first else variable(rng.randrange(1, 40))) + bytes([pitch, 40 + rng.randrange(60)])
        first = False
        if rng.random() < 0.4:
            body += variable(rng.randrange(0, 5)) + rng.choice(metas)
        body += variable(rng.randrange(10, 90)) + bytes([pitch, 0])
        if rng.random() < 0.3:
            body += b"\x00" + rng.choice(metas)
    return midi_file(body + END)


FIXTURES = {
    # C4 written with its status, a text meta event, then D4 in running status: 45 bytes.
    "regression-running-status-after-meta.mid": midi_file(
        b"\x00\x90\x3c\x50" + b"\x60\x3c\x00" + b"\x00\xff\x01\x02xy" + b"\x00\x3e\x50" + b"\x60\x3e\x00" + END),
    "regression-running-status-across-markers.mid": recorded_with_markers(),
}


def main():
    write = "--write" in sys.argv[1:]
    folder = os.path.join(ROOT, "fuzz", "corpus", "Midi")
    lines = []
    for name, data in FIXTURES.items():
        if write:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    # Every MIDI file of the corpus that the independent reader reads at all.
    names = sorted(set(os.listdir(folder)) | set(FIXTURES))
    for name in names:
        if not name.endswith(".mid"):
            continue
        data = FIXTURES.get(name)
        if data is None:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
        try:
            lines += reading(name, data)
        except Exception as error:  # mido refuses it: nothing to compare
            sys.stderr.write("%s: not read by mido (%s)\n" % (name, error))
    text = "\n".join(lines) + "\n"
    if write:
        with open(os.path.join(ROOT, "tests", "song", "midi", "fixtures", "midi-running-status-readings.txt"), "w") as out:
            out.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
