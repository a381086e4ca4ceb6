#!/usr/bin/env python3
"""Checks that every folder of Source/ leans only on the folders below it.

The folders are listed below from the bottom of the program to its top. A file may include
headers of its own folder and of any folder further down the list, never of one further up:
the first thing a newcomer reads is then also the order in which the program is built up.
A folder is the longest entry of the list its path starts with, so app/mainscreen is a floor
of its own under app. Prints every include that runs upward and exits with 1 if there is any;
a folder of Source/ missing from the list is an error too, so that each new folder gets its
place.

Usage: scripts/check-layers.py [source folder, default Source/ of this checkout]
"""

import os
import re
import sys

# Bottom first.
LAYERS = [
    "core",            # checked JSON and UTF-8 reading, the wake signal between threads
    "i18n",            # translation service, UI languages, embedded resources
    "text",            # shaping and drawing of the interface's texts
    "song",            # song model, chords, Luam and MIDI reading
    "formats",         # MusicXML, MuseScore and MIDI interchange
    "notation",        # engraving of staves shared by the score view and the editor
    "platform",        # settings store and keys, program folders, file moves, system opener
    "look",            # theme colours, look and feel, shared small widgets
    "sound",           # sound engine and instruments
    "practice",        # lesson, scoring, takes, note input, microphone
    "views",           # lesson views, key colours and view options
    "recognition",     # score recognition from PDF and images
    "library",         # song library and its browser
    "editor",          # score editor
    "settings",        # settings dialog, calibration window, tours, help, About and Credits
    "viewshot",        # scenes and table of the view-rendering tool
    "app/mainscreen",  # the main screen and its practice controls
    "app",             # application object, main window, command line, snapshot mode
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of (path):
    """The layer of a path relative to the source folder: its longest matching entry."""
    best = None
    for name in LAYERS:
        if path == name or path.startswith (name + "/"):
            if best is None or len (name) > len (best):
                best = name
    return best


def resolve (source, including, written):
    """The included file relative to the source folder, as the compiler finds it (the
    including file's folder first, then the source folder), or None outside the sources."""
    beside = os.path.normpath (os.path.join (os.path.dirname (including), written))
    if os.path.isfile (os.path.join (source, beside)):
        return beside
    if os.path.isfile (os.path.join (source, written)):
        return os.path.normpath (written)
    return None


def main():
    root = os.path.dirname (os.path.dirname (os.path.abspath (__file__)))
    source = sys.argv[1] if len (sys.argv) > 1 else os.path.join (root, "Source")
    rank = {name: i for i, name in enumerate (LAYERS)}
    problems = []

    for folder, _, names in sorted (os.walk (source)):
        for name in sorted (names):
            if not name.endswith ((".h", ".cpp")):
                continue
            path = os.path.relpath (os.path.join (folder, name), source)
            own = layer_of (path)
            if own is None:
                problems.append (f"{path}: its folder has no place in the layers of {sys.argv[0]}")
                continue
            with open (os.path.join (source, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate (f, 1):
                    match = INCLUDE.match (line)
                    if not match:
                        continue
                    target = resolve (source, path, match.group (1))
                    if target is None:
                        continue
                    other = layer_of (target)
                    if other is not None and rank[other] > rank[own]:
                        problems.append (f"{path}:{number}: {own} includes {target} from {other}, above it")

    for problem in problems:
        print (problem)
    if problems:
        print (f"{len (problems)} problem(s) in the layers: move each file to the floor it belongs to.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit (main())
