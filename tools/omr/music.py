"""Random but musical piano music, written both as the reading model's tokens and as LilyPond.

A piece is a key, a time signature, two clefs and a few systems of measures; each measure has,
per staff, one or two voices of events (notes, chords, rests) whose rhythms follow the beats of
the time signature. The same piece gives the token text of each system (what the model must
read off that system's picture) and the LilyPond text that engraves it, with the line breaks
where the systems end, so the two always agree.

Accidentals are written as an engraver prints them: an accidental holds for the rest of its
measure, on its own staff and octave; a note tied over a barline keeps its alteration without
a new sign, except at the start of a new system, where the sign is printed again. Wherever the
engraving rule and the tokens' reading of it could differ (two voices on a staff, a note after
a tied one), the sign is printed on purpose, in both texts.
"""

import random
from dataclasses import dataclass, field
from fractions import Fraction as F

LETTERS = "CDEFGAB"
SEMITONES = [0, 2, 4, 5, 7, 9, 11]
SHARP_ORDER = "FCGDAEB"
FLAT_ORDER = "BEADGCF"
KEY_NAMES = {-7: "ces", -6: "ges", -5: "des", -4: "aes", -3: "ees", -2: "bes", -1: "f", 0: "c",
             1: "g", 2: "d", 3: "a", 4: "e", 5: "b", 6: "fis", 7: "cis"}
ACCIDENTAL_WORDS = {1: "sharp", -1: "flat", 0: "natural", 2: "double-sharp", -2: "flat-flat"}

# Note lengths in quarters and how they are written.
WRITTEN = {F(6): ("whole", 1), F(4): ("whole", 0), F(3): ("half", 1), F(2): ("half", 0),
           F(3, 2): ("quarter", 1), F(1): ("quarter", 0), F(3, 4): ("eighth", 1),
           F(1, 2): ("eighth", 0), F(3, 8): ("16th", 1), F(1, 4): ("16th", 0),
           F(1, 8): ("32nd", 0)}
LILY_LENGTH = {"whole": "1", "half": "2", "quarter": "4", "eighth": "8", "16th": "16", "32nd": "32"}
TYPE_LENGTH = {"whole": F(4), "half": F(2), "quarter": F(1), "eighth": F(1, 2), "16th": F(1, 4),
               "32nd": F(1, 8)}


def key_alteration(fifths, step):
    letter = LETTERS[step]
    if fifths > 0 and letter in SHARP_ORDER[:fifths]:
        return 1
    if fifths < 0 and letter in FLAT_ORDER[:-fifths]:
        return -1
    return 0


@dataclass
class Note:
    step: int    # 0 C .. 6 B
    octave: int
    alter: int
    printed: object = None  # the alteration whose sign is printed, or None

    @property
    def diatonic(self):
        return self.octave * 7 + self.step

    @property
    def midi(self):
        return (self.octave + 1) * 12 + SEMITONES[self.step] + self.alter

    def token(self):
        return f"{LETTERS[self.step]}{self.octave}"

    def lily(self):
        name = "cdefgab"[self.step] + {0: "", 1: "is", -1: "es", 2: "isis", -2: "eses"}[self.alter]
        octave = self.octave - 3
        mark = "'" * octave if octave > 0 else "," * (-octave)
        return name + mark + ("!" if self.printed is not None else "")


@dataclass
class Event:
    length: F                 # sounding length in quarters
    kind: str                 # note type word
    dots: int = 0
    notes: list = field(default_factory=list)  # empty for a rest, low to high
    whole_rest: bool = False  # a rest filling the measure
    tuplet: str = ""          # "", "start", "middle", "stop": three in the time of two
    tie_start: bool = False
    tie_stop: bool = False
    onset: F = F(0)


@dataclass
class Voice:
    number: int
    events: list


@dataclass
class Measure:
    staves: list  # per staff, a list of Voice (one or two)


@dataclass
class Piece:
    fifths: int
    beats: int
    beat_type: int
    clefs: tuple          # ("G2" or "F4") per staff
    systems: list         # list of lists of Measure
    numeric_time: bool = True
    title: str = ""
    staff_size: float = 20.0
    instrument: bool = False  # "Piano" left of the first system (no token: the model ignores it)
    tempo: int = 0            # a metronome mark above the first system when not 0 (no token)

    @property
    def measure_length(self):
        return F(self.beats * 4, self.beat_type)


# --- rhythm -------------------------------------------------------------------------------

SIMPLE_BEAT = {  # patterns filling one quarter, by the level where they appear
    1: [[F(1)], [F(1, 2), F(1, 2)]],
    2: [[F(3, 4), F(1, 4)], [F(1, 4)] * 4, [F(1, 4), F(1, 4), F(1, 2)], [F(1, 2), F(1, 4), F(1, 4)],
        ["triplet"]],
    3: [[F(1, 4), F(1, 2), F(1, 4)], [F(3, 8), F(1, 8), F(1, 2)], [F(1, 8), F(1, 8), F(1, 4), F(1, 2)]],
}
COMPOUND_BEAT = {  # patterns filling a dotted quarter
    1: [[F(3, 2)], [F(1), F(1, 2)], [F(1, 2)] * 3],
    2: [[F(1, 2), F(1)], [F(3, 4), F(1, 4), F(1, 2)], [F(1, 4), F(1, 4), F(1, 2), F(1, 2)],
        [F(1, 4)] * 6],
    3: [[F(1, 2), F(1, 4), F(1, 4), F(1, 2)]],
}


def beat_structure(beats, beat_type):
    """The beats of a measure as a list of their lengths in quarters."""
    if beat_type == 8 and beats % 3 == 0:
        return [F(3, 2)] * (beats // 3)
    if beat_type == 8:
        return [F(1, 2)] * beats
    if beat_type == 2:
        return [F(2)] * beats
    return [F(1)] * beats


def patterns(table, level):
    out = []
    for lvl, pats in table.items():
        if lvl <= level:
            out += pats
    return out


def rhythm(rng, beats, beat_type, level, density):
    """Event lengths of one measure: a list of (length, tuplet part)."""
    structure = beat_structure(beats, beat_type)
    total = sum(structure)
    out = []
    i = 0
    position = F(0)
    while i < len(structure):
        beat = structure[i]
        # Long notes spanning several beats, more often in sparse music.
        if rng.random() < 0.35 * (1.2 - density):
            spans = []
            for n in (len(structure), 3, 2):
                if i + n <= len(structure) and n > 1:
                    length = sum(structure[i:i + n])
                    if length in WRITTEN and (n == len(structure) or position % (2 * beat) == 0 or n == 3):
                        spans.append(n)
            if spans:
                n = rng.choice(spans)
                out.append((sum(structure[i:i + n]), ""))
                position += sum(structure[i:i + n])
                i += n
                continue
        if beat == F(1):
            choices = patterns(SIMPLE_BEAT, level)
        elif beat == F(3, 2):
            choices = patterns(COMPOUND_BEAT, level)
        elif beat == F(2):
            choices = [[F(2)], [F(1), F(1)], [F(1), F(1, 2), F(1, 2)], [F(3, 2), F(1, 2)]]
            if level >= 3:
                choices.append(["triplet-quarter"])
        else:  # an eighth beat
            choices = [[F(1, 2)]] + ([[F(1, 4), F(1, 4)]] if level >= 2 else [])
        # Sparse music prefers the first (longest) patterns.
        weights = [1.0 / (1 + k * max(0.0, 1.0 - density) * 2) for k in range(len(choices))]
        pattern = rng.choices(choices, weights)[0]
        if pattern == ["triplet"]:
            out += [(F(1, 3), "start"), (F(1, 3), "middle"), (F(1, 3), "stop")]
        elif pattern == ["triplet-quarter"]:
            out += [(F(2, 3), "start"), (F(2, 3), "middle"), (F(2, 3), "stop")]
        else:
            out += [(length, "") for length in pattern]
        position += beat
        i += 1
    assert sum(length for length, _ in out) == total
    return out


def written(length, tuplet):
    if tuplet:
        return ("eighth" if length == F(1, 3) else "quarter"), 0
    return WRITTEN[length]


# --- pitches ------------------------------------------------------------------------------

class Melody:
    """A random walk through the key's scale between two diatonic bounds."""

    def __init__(self, rng, low, high, fifths, chromatic):
        self.rng, self.low, self.high, self.fifths, self.chromatic = rng, low, high, fifths, chromatic
        self.position = rng.randint(low, high)

    def next(self):
        step = self.rng.choice([-1, 1, -1, 1, -2, 2, 0, -3, 3, 4, -4, 5, -5, 7, -7])
        position = self.position + step
        if position < self.low or position > self.high:  # turn back at the edges
            position = self.position - step
        self.position = max(self.low, min(self.high, position))
        return self.note(self.position)

    def note(self, diatonic):
        step, octave = diatonic % 7, diatonic // 7
        alter = key_alteration(self.fifths, step)
        if self.rng.random() < self.chromatic:
            alter = max(-1, min(1, alter + self.rng.choice([-1, 1])))
        return Note(step, octave, alter)


CHORD_SHAPES = [[2], [4], [5], [7], [2, 4], [2, 5], [3, 5], [4, 7], [2, 4, 7]]


def chord_above(rng, melody, root, top_limit):
    shape = rng.choice(CHORD_SHAPES)
    notes = [root]
    for interval in shape:
        d = root.diatonic + interval
        if d > top_limit:
            break
        notes.append(melody.note(d))
    return notes


# --- measures -----------------------------------------------------------------------------

@dataclass
class Style:
    level: int
    density: float      # 0 sparse .. 1 dense
    chords: float       # chance of a chord per note
    rests: float
    two_voices: float   # chance that a staff has two voices in a measure
    chromatic: float
    ties: float


def style_for(rng, level):
    return Style(
        level=level,
        density=min(1.0, rng.uniform(0.1, 0.5 + 0.15 * level)),
        chords=rng.choice([0.0, 0.1, 0.3, 0.6]) if level >= 2 else 0.0,
        rests=rng.uniform(0.02, 0.15),
        two_voices=rng.choice([0.0, 0.0, 0.3, 0.7]) if level >= 3 else 0.0,
        chromatic=rng.choice([0.0, 0.05, 0.15]) if level >= 2 else 0.0,
        ties=rng.choice([0.0, 0.05, 0.15]) if level >= 2 else 0.0,
    )


def staff_range(clef, part):
    """Diatonic bounds of a voice on a staff: part 0 alone, 1 upper of two, 2 lower of two."""
    middle = 4 * 7 + 6 if clef == "G2" else 3 * 7 + 1  # B4, D3: the middle lines
    low, high = middle - 7, middle + 7
    if part == 1:
        low = middle
    elif part == 2:
        high = middle - 1
        low = middle - 9
    return low, high


def make_voice(rng, piece, style, melody, number, allow_whole_rest):
    if allow_whole_rest and rng.random() < style.rests * 0.5:
        return Voice(number, [Event(piece.measure_length, "whole", whole_rest=True)])
    events = []
    for length, tuplet in rhythm(rng, piece.beats, piece.beat_type, style.level, style.density):
        kind, dots = written(length, tuplet)
        event = Event(length, kind, dots, tuplet=tuplet)
        if rng.random() >= style.rests:
            root = melody.next()
            event.notes = chord_above(rng, melody, root, melody.high + 4) if rng.random() < style.chords else [root]
        events.append(event)
    # A tuplet of rests only is odd; give its first part a note.
    for i, event in enumerate(events):
        if event.tuplet == "start" and not any(e.notes for e in events[i:i + 3]):
            event.notes = [melody.next()]
    return Voice(number, events)


def tie_within(rng, voice, chance):
    events = voice.events
    for a, b in zip(events, events[1:]):
        if a.notes and b.notes and not a.tie_stop and rng.random() < chance:
            b.notes = [Note(n.step, n.octave, n.alter) for n in a.notes]
            a.tie_start = b.tie_stop = True


def make_measure(rng, piece, style, melodies):
    staves = []
    for staff in range(2):
        clef = piece.clefs[staff]
        first = 1 if staff == 0 else 5
        if rng.random() < style.two_voices:
            voices = []
            for part, number in ((1, first), (2, first + 1)):
                m = melodies[(staff, part)]
                voices.append(make_voice(rng, piece, style, m, number, False))
        else:
            voices = [make_voice(rng, piece, style, melodies[(staff, 0)], first, True)]
        for voice in voices:
            tie_within(rng, voice, style.ties)
        staves.append(voices)
    return Measure(staves)


def tie_across(rng, previous, measure, chance):
    """Ties the last event of a one-voice staff to the first of the next measure."""
    for staff in range(2):
        a_voices, b_voices = previous.staves[staff], measure.staves[staff]
        if len(a_voices) != 1 or len(b_voices) != 1:
            continue
        a, b = a_voices[0].events[-1], b_voices[0].events[0]
        if a.notes and b.notes and not a.whole_rest and not b.whole_rest and not b.tie_start \
                and not a.tuplet and not b.tuplet and rng.random() < chance:
            b.notes = [Note(n.step, n.octave, n.alter) for n in a.notes]
            a.tie_start = b.tie_stop = True


def events_per_measure(measure):
    return max(len(v.events) for staff in measure.staves for v in staff)


TITLE_WORDS = ["Sonatine", "Menuet", "Prélude", "Étude", "Valse", "Air", "Romance", "Berceuse",
               "Choral", "Danse", "Canon", "Rondo", "Nocturne", "Impromptu", "Invention",
               "Gavotte", "Sarabande", "Marche", "Ballade", "Scherzo"]


def make_piece(rng, level, systems=None):
    """A piece of `systems` systems (random when None) at a difficulty level from 1 to 4."""
    time = rng.choice([(4, 4), (4, 4), (3, 4), (3, 4), (2, 4), (6, 8), (2, 2), (3, 8), (9, 8),
                       (12, 8)] if level >= 2 else [(4, 4), (3, 4), (2, 4)])
    fifths = rng.choice([0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7]) if level >= 2 \
        else rng.choice([0, 1, -1, 2, -2])
    clefs = ("G2", "F4")
    if level >= 2 and rng.random() < 0.15:
        clefs = rng.choice([("G2", "G2"), ("F4", "F4")])
    staff_size = rng.choice([16, 17, 18, 19, 20, 20, 21, 22])
    max_systems = 6 if staff_size <= 18 else 5 if staff_size <= 20 else 4
    count = systems if systems is not None else rng.randint(2, max_systems)
    piece = Piece(fifths, time[0], time[1], clefs, [], numeric_time=rng.random() < 0.5,
                  title=rng.choice(TITLE_WORDS) if rng.random() < 0.6 else "", staff_size=staff_size,
                  instrument=rng.random() < 0.3, tempo=rng.choice([0, 0, 60, 72, 88, 100, 120]))
    style = style_for(rng, level)
    melodies = {}
    for staff in range(2):
        for part in range(3):
            low, high = staff_range(clefs[staff], part)
            melodies[(staff, part)] = Melody(rng, low, high, fifths, style.chromatic)
    previous = None
    for _ in range(count):
        measures = []
        width = 0.0
        budget = rng.uniform(18, 42) * 20.0 / staff_size
        while True:
            measure = make_measure(rng, piece, style, melodies)
            cost = 2.5 + events_per_measure(measure)
            if measures and (width + cost > budget or len(measures) >= 12):
                break
            if previous is not None:
                tie_across(rng, previous, measure, style.ties)
            measures.append(measure)
            previous = measure
            width += cost
        piece.systems.append(measures)
    # The next system starts with the measure that did not fit: its ties to it are dropped.
    assign_accidentals(piece)
    return piece


# --- accidentals --------------------------------------------------------------------------

def staff_events(measure, staff):
    """(voice index, event) of one staff, with onsets set, in token order."""
    out = []
    for vi, voice in enumerate(measure.staves[staff]):
        onset = F(0)
        for event in voice.events:
            event.onset = onset
            onset += event.length
            out.append((vi, event))
    return out


def assign_accidentals(piece):
    fifths = piece.fifths
    tied = {}  # (octave, step, staff) -> alteration, as the tokens' reader keeps it
    for s, system in enumerate(piece.systems):
        for m, measure in enumerate(system):
            for staff in range(2):
                events = staff_events(measure, staff)
                # The engraver's rule, in time order.
                memory, doubtful = {}, set()
                for _, event in sorted(events, key=lambda ve: (ve[1].onset, ve[0])):
                    carried = event.tie_stop and not (m == 0 and event.onset == 0)
                    for note in event.notes:
                        k = (note.step, note.octave)
                        if carried:
                            note.printed = None
                            doubtful.add(k)
                            continue
                        expected = memory.get(k, key_alteration(fifths, note.step))
                        note.printed = note.alter if (note.alter != expected or k in doubtful) else None
                        memory[k] = note.alter
                # The tokens' reading, in token order; print where it would go wrong.
                reader = {}
                for _, event in events:
                    for note in event.notes:
                        k = (note.octave, note.step, staff)
                        if note.printed is not None:
                            alter = note.printed
                        elif event.tie_stop and k in tied:
                            alter = tied[k]
                        elif k in reader:
                            alter = reader[k]
                        else:
                            alter = key_alteration(fifths, note.step)
                        if alter != note.alter:
                            note.printed = alter = note.alter
                        if note.printed is not None:
                            reader[k] = note.printed
                        if event.tie_start:
                            tied[k] = alter
                        elif event.tie_stop:
                            tied.pop(k, None)


# --- tokens -------------------------------------------------------------------------------

def backup_words(length):
    words = []
    for value in sorted(WRITTEN, reverse=True):
        while length >= value:
            kind, dots = WRITTEN[value]
            words += ["backup", kind] + ["dot"] * dots
            length -= value
    assert length == 0
    return words


def event_words(event, voice, staff, first):
    words = []
    if event.whole_rest:
        words = ([f"voice:{voice}"] if first else []) + ["rest:measure"]
        return words + ([f"staff:{staff}"] if first else [])
    ratio = ["3in2"] if event.tuplet else []
    tuplet = ["tuplet:start"] if event.tuplet == "start" else ["tuplet:stop"] if event.tuplet == "stop" else []
    ties = (["tied:stop"] if event.tie_stop else []) + (["tied:start"] if event.tie_start else [])
    if not event.notes:
        words = ([f"voice:{voice}"] if first else []) + ["rest", event.kind] + ["dot"] * event.dots
        return words + ratio + tuplet + ([f"staff:{staff}"] if first else [])
    for i, note in enumerate(event.notes):
        words += [f"voice:{voice}"] if first and i == 0 else []
        words += ["chord"] if i > 0 else []
        words += [note.token(), event.kind] + ["dot"] * event.dots
        words += [ACCIDENTAL_WORDS[note.printed]] if note.printed is not None else []
        words += ratio + tuplet + ties
        words += [f"staff:{staff}"] if first and i == 0 else []
    return words


def system_tokens(piece, index):
    words = []
    for m, measure in enumerate(piece.systems[index]):
        words.append("measure")
        if m == 0:
            words += [f"clef:{piece.clefs[0]}", "staff:1", f"clef:{piece.clefs[1]}", "staff:2"]
            if piece.fifths != 0:
                words.append(f"key:fifths:{piece.fifths}")
            if index == 0:
                words += ["time", f"beats:{piece.beats}", f"beat-type:{piece.beat_type}"]
        streams = [(staff, v) for staff in range(2) for v in measure.staves[staff]]
        for n, (staff, voice) in enumerate(streams):
            if n > 0:
                words += backup_words(piece.measure_length)
            for e, event in enumerate(voice.events):
                words += event_words(event, voice.number, staff + 1, e == 0)
    return words


def sounding_notes(piece):
    """(onset in quarters from the start, MIDI pitch, staff) of every note that is struck."""
    out = []
    start = F(0)
    for system in piece.systems:
        for measure in system:
            for staff in range(2):
                for _, event in staff_events(measure, staff):
                    if not event.tie_stop:
                        for note in event.notes:
                            out.append((start + event.onset, note.midi, staff))
            start += piece.measure_length
    return sorted(out)


# --- LilyPond -----------------------------------------------------------------------------

def lily_event(event, piece):
    if event.whole_rest:
        return f"R1*{piece.beats}/{piece.beat_type}"
    length = LILY_LENGTH[event.kind] + "." * event.dots
    if not event.notes:
        text = "r" + length
    elif len(event.notes) == 1:
        text = event.notes[0].lily() + length
    else:
        text = "<" + " ".join(n.lily() for n in event.notes) + ">" + length
    return text + ("~" if event.tie_start else "")


def lily_voice(voice, piece):
    parts = []
    for event in voice.events:
        text = lily_event(event, piece)
        if event.tuplet == "start":
            text = "\\tuplet 3/2 { " + text
        elif event.tuplet == "stop":
            text += " }"
        parts.append(text)
    return " ".join(parts)


def lily_staff(piece, staff):
    clef = {"G2": "treble", "F4": "bass"}[piece.clefs[staff]]
    out = [f"\\clef {clef} \\key {KEY_NAMES[piece.fifths]} \\major \\time {piece.beats}/{piece.beat_type}"]
    for s, system in enumerate(piece.systems):
        for m, measure in enumerate(system):
            voices = measure.staves[staff]
            if len(voices) == 1:
                text = lily_voice(voices[0], piece)
            else:
                text = "<< { " + lily_voice(voices[0], piece) + " } \\\\ { " + lily_voice(voices[1], piece) + " } >>"
            last = m == len(system) - 1
            out.append(text + " |" + (" \\break" if last and staff == 0 and s < len(piece.systems) - 1 else ""))
    return "\n    ".join(out)


def lily_bookpart(piece):
    header = f'\\header {{ title = "{piece.title}" tagline = ##f }}' if piece.title else "\\header { tagline = ##f }"
    time_style = "\\numericTimeSignature" if piece.numeric_time else ""
    tempo = f"\\tempo 4 = {piece.tempo}" if piece.tempo else ""
    staff_with = '\\with { instrumentName = "Piano" }' if piece.instrument else ""
    return f"""\\bookpart {{
  \\paper {{ page-count = 1 }}
  {header}
  \\score {{
    \\new PianoStaff {staff_with} <<
      \\new Staff = "up" {{ {time_style} {tempo} \\autoLineBreaksOff
    {lily_staff(piece, 0)}
      }}
      \\new Staff = "down" {{ {time_style} \\autoLineBreaksOff
    {lily_staff(piece, 1)}
      }}
    >>
    \\layout {{ #(layout-set-staff-size {piece.staff_size}) }}
  }}
}}
"""


def lily_book(pieces, paper="a4"):
    return ('\\version "2.24.0"\n'
            f'#(set-default-paper-size "{paper}")\n'
            "\\paper { ragged-bottom = ##t ragged-last-bottom = ##t }\n"
            + "".join(lily_bookpart(p) for p in pieces))
