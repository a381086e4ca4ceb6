#!/usr/bin/env python3
"""Checks that every folder of Source/ leans only on the folders below it.

The folders are listed below from the bottom of the program to its top. A file may include
headers of its own folder and of any folder further down the list, never of one further up:
the first thing a newcomer reads is then also the order in which the program is built up.
A folder is the longest entry of the list its path starts with, so app/mainscreen is a floor
of its own under app. Prints every include that runs upward and exits with 1 if there is any;
a folder of Source/ missing from the list is an error too, so that each new folder gets its
place.

Inside a layer, files may sit in sub-folders (rooms such as practice/microphone): a room belongs
to its layer, its own sub-folders belong to it, and the files at the layer's root may include
any room and be included by any. A room includes a sibling room only if the sibling comes
before it in the README's layout, which lists each room on a line of its own, bottom first
within its layer; a room missing from that list is an error too.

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
ROOM_LINE = re.compile(r"^\s*-\s+`([a-z0-9_/]+)/`")


def layer_of (path):
    """The layer of a path relative to the source folder: its longest matching entry."""
    best = None
    for name in LAYERS:
        if path == name or path.startswith (name + "/"):
            if best is None or len (name) > len (best):
                best = name
    return best


def room_of (path, layer):
    """The room of a path inside its layer: the first folder under the layer's, or None for a
    file at the layer's root."""
    rest = path[len (layer) + 1:].split ("/")
    return rest[0] if len (rest) > 1 else None


def rooms_in_readme (readme):
    """Each layer's rooms in the order of the README's layout, bottom first."""
    rooms = {}
    with open (readme, encoding="utf-8") as f:
        for line in f:
            match = ROOM_LINE.match (line)
            if not match or match.group (1) in LAYERS:
                continue
            parts = match.group (1).split ("/")
            layer = layer_of (match.group (1))
            if layer is not None and len (parts) == len (layer.split ("/")) + 1:
                rooms.setdefault (layer, []).append (parts[-1])
    return rooms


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
    rooms = rooms_in_readme (os.path.join (root, "README.md"))
    problems = []
    unlisted = set()

    for folder, _, names in sorted (os.walk (source)):
        for name in sorted (names):
            if not name.endswith ((".h", ".cpp")):
                continue
            path = os.path.relpath (os.path.join (folder, name), source)
            own = layer_of (path)
            if own is None:
                problems.append (f"{path}: its folder has no place in the layers of {sys.argv[0]}")
                continue
            room = room_of (path, own)
            if room is not None and room not in rooms.get (own, []) and (own, room) not in unlisted:
                unlisted.add ((own, room))
                problems.append (f"{own}/{room}: this room has no line in the README's layout")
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
                    elif other == own and room is not None:
                        sibling = room_of (target, own)
                        order = rooms.get (own, [])
                        if (sibling is not None and sibling != room and sibling in order and room in order
                                and order.index (sibling) > order.index (room)):
                            problems.append (f"{path}:{number}: {own}/{room} includes {target} from "
                                             f"{own}/{sibling}, listed after it in the README")

    for problem in problems:
        print (problem)
    if problems:
        print (f"{len (problems)} problem(s) in the layers: move each file to the floor it belongs to.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit (main())
