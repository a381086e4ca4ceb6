#!/usr/bin/env python3
"""The system exclusive fixtures of the MIDI import and their reading by an independent reader.

    tools/midi/sysex-readings.py [--write]

Builds small Standard MIDI Files holding system exclusive messages and escapes as keyboards
record them (an escape after a note, an escape first in a track, a message sent in packets),
reads each with mido (Debian's python3-mido, which reads 0xF0 and 0xF7 events by their
declared length as the file format says) and prints every track's events, one per line:
"TICKS STATUS DATA1 DATA2" for channel messages, "TICKS meta TYPE", "TICKS sysex". With
--write it also writes the files into fuzz/corpus/Midi/ (where they are fuzz seeds) and the
readings into tests/song/midi/fixtures/midi-sysex-readings.txt, which MidiSysexTest compares with
the program's own reader. Run it with /usr/bin/python3 (mido is a Debian package).
"""

import io
import os
import sys

import mido

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def variable(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(*tracks, ticks=96):
    data = b"MThd" + (6).to_bytes(4, "big") + (0 if len(tracks) == 1 else 1).to_bytes(2, "big")
    data += len(tracks).to_bytes(2, "big") + ticks.to_bytes(2, "big")
    for body in tracks:
        data += b"MTrk" + len(body).to_bytes(4, "big") + body
    return data


NAME = b"\x00\xff\x03\x05Piano"
END = b"\x00\xff\x2f\x00"

FIXTURES = {
    # A note, then an escape whose first byte (0x45, A4) would be a note under the running
    # status if the escape were a one-byte message; then the note's end and one more note.
    "seed-sysex-escape-after-note.mid": midi_file(
        NAME + b"\x00\x90\x3c\x50" + b"\x30\xf7\x03\x45\x12\x00" + b"\x30\x80\x3c\x00"
        + b"\x00\x90\x40\x50" + b"\x60\x80\x40\x00" + END),
    # An escape first in the track (raw bytes that start with data bytes), then a conductor's
    # tempo and the notes with running status.
    "seed-sysex-escape-first.mid": midi_file(
        b"\x00\xf7\x04\x43\x10\x4c\x00" + b"\x00\xff\x51\x03\x07\xa1\x20" + b"\x00\x90\x3c\x50"
        + b"\x60\x3c\x00" + b"\x00\x3e\x50" + b"\x60\x3e\x00" + END),
    # A system exclusive message sent in three packets: the first without its closing byte, the
    # others as escapes, the last one closing it; a note before and after, in a second track.
    "seed-sysex-in-packets.mid": midi_file(
        b"\x00\xff\x51\x03\x07\xa1\x20" + END,
        NAME + b"\x00\xf0\x05\x43\x10\x4c\x00\x00" + b"\x10\xf7\x03\x7e\x00\x01"
        + b"\x10\xf7\x02\x02\xf7" + b"\x00\x91\x30\x40" + b"\x60\x81\x30\x00"
        + b"\x00\xf0\x06\x7e\x7f\x09\x01\x00\xf7" + b"\x00\x91\x34\x40" + b"\x60\x34\x00" + END),
}


def reading(name, data):
    lines = ["file " + name]
    midi = mido.MidiFile(file=io.BytesIO(data))
    for index, track in enumerate(midi.tracks):
        lines.append("track %d" % index)
        ticks = 0
        for message in track:
            ticks += message.time
            if message.is_meta:
                lines.append("%d meta %d" % (ticks, message.bytes()[1]))
            elif message.type == "sysex":
                lines.append("%d sysex" % ticks)
            else:
                raw = message.bytes() + [0, 0]
                lines.append("%d %d %d %d" % (ticks, raw[0], raw[1], raw[2]))
    return lines


def main():
    write = "--write" in sys.argv[1:]
    lines = []
    for name, data in FIXTURES.items():
        lines += reading(name, data)
        if write:
            with open(os.path.join(ROOT, "fuzz", "corpus", "Midi", name), "wb") as out:
                out.write(data)
    text = "\n".join(lines) + "\n"
    if write:
        folder = os.path.join(ROOT, "tests", "song", "midi", "fixtures")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "midi-sysex-readings.txt"), "w") as out:
            out.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
