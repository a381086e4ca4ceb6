#!/usr/bin/env python3
"""Writes the hostile inputs that inputprobe measures, into a folder of their own.

    make-hostile.py FOLDER

- score-16.musicxml, score-64.musicxml: 16 MiB and 64 MiB of "a<b/>" inside one root element;
- help/: a help server (catalogue.json) whose "fr" package holds one entry of 1 GiB of zeros
  (a 1 MiB download), and whose "de" package lists ten entries of 100 MiB that share one
  compressed stream;
- segments.pdf: one page whose content draws one path of a million segments.

Only the standard library; the help package takes a few seconds to compress.
"""

import hashlib
import json
import os
import struct
import sys
import zipfile
import zlib


def write_score(path, mebibytes):
    unit = b"a<b/>"
    head, tail = b"<score-partwise>", b"</score-partwise>"
    count = (mebibytes * 1024 * 1024 - len(head) - len(tail)) // len(unit)
    with open(path, "wb") as out:
        out.write(head)
        block = unit * 65536
        for _ in range(count // 65536):
            out.write(block)
        out.write(unit * (count % 65536))
        out.write(tail)


def one_huge_entry(path, gibibytes):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("index.html", "w", force_zip64=True) as entry:
            chunk = bytes(1024 * 1024)
            for _ in range(gibibytes * 1024):
                entry.write(chunk)


def shared_stream_entries(path, entries, mebibytes):
    """One deflated stream, named by `entries` central directory records."""
    data = bytes(mebibytes * 1024 * 1024)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    compressed = packer.compress(data) + packer.flush()
    crc = zlib.crc32(data)
    name = b"index.html"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(compressed), len(data),
                        len(name), 0) + name + compressed
    directory = b""
    for i in range(entries):
        entry_name = name if i == 0 else b"page%d.html" % i
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc,
                                 len(compressed), len(data), len(entry_name), 0, 0, 0, 0, 0,
                                 0) + entry_name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(directory), len(local), 0)
    with open(path, "wb") as out:
        out.write(local + directory + end)


def pack_record(lang, path):
    with open(path, "rb") as f:
        data = f.read()
    return {"lang": lang, "file": os.path.basename(path), "sha256": hashlib.sha256(data).hexdigest(),
            "title": "Aide", "bytes": len(data), "pages": 1}


def write_pdf(path, segments):
    lines = ["0.1 w", "100 100 m"]
    x, y = 100, 100
    for i in range(segments):
        # A zigzag across the page: every segment crosses most of the page.
        x = 500 - x + 100 if i % 2 else x
        y = 100 + (i * 37) % 600
        lines.append("%d %d l" % (x + (i % 7), y))
    lines.append("S")
    content = zlib.compress("\n".join(lines).encode("ascii"), 9)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-hostile.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "help"), exist_ok=True)
    write_score(os.path.join(folder, "score-16.musicxml"), 16)
    write_score(os.path.join(folder, "score-64.musicxml"), 64)
    one_huge_entry(os.path.join(folder, "help", "aide-fr.zip"), 1)
    shared_stream_entries(os.path.join(folder, "help", "aide-de.zip"), 10, 100)
    catalogue = {"kind": "help", "packs": [pack_record("fr", os.path.join(folder, "help", "aide-fr.zip")),
                                           pack_record("de", os.path.join(folder, "help", "aide-de.zip"))]}
    with open(os.path.join(folder, "help", "catalogue.json"), "w") as f:
        json.dump(catalogue, f)
    write_pdf(os.path.join(folder, "segments.pdf"), 1000000)


if __name__ == "__main__":
    main()
