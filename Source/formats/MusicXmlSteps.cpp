/*
 * Walks one part's measures in document order and turns written durations into positions in beats,
 * keeping a time cursor that notes, backups and forwards move. The reader behind
 * readMusicXmlPart() carries divisions, transpositions and open endings from measure to measure,
 * and fills one ImportedMeasure at a time with notes, marks and repeats. Tempo, metre, key and the
 * jump flag go to the ImportedScore, where the first accepted tempo, metre and key stay. The free
 * functions below the reader handle pitches, metres, directions and chord symbols, taking the
 * score or a transposition as an argument. Input that would spoil timing, staves or pitch raises
 * through fail(), while unusable tempos, keys and chord symbols are passed over.
 */
#include "MusicXmlSteps.h"

#include "HarmonyDegrees.h"
#include "ParseFailure.h"
#include "ScoreNumbers.h"
#include "XmlLookup.h"
#include "i18n/Translation.h"
#include "song/Accidentals.h"
#include "song/SongLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace mv::score
{
namespace
{
// Marks past this limit are dropped by addMark() without failing the import.
constexpr size_t maxMarksPerMeasure = 100000;
constexpr int maxHarmonyDegrees = 8;

// `message` is the untranslated literal, which callers wrap in MV_TRANSLATABLE; it is translated
// here, with `text` put in for %1.
juce::String invalidWithText (const char* message, const juce::String& text)
{
    return i18n::translateWithArgs (message, { text });
}

/** A step letter's semitone above C, or -1. */
int stepSemitone (const juce::String& step) { return step.length() == 1 ? letterPitchClass (step[0]) : -1; }

// A letter's position here is what stepIndex() returns and what harmonyStepText() turns back into
// a letter, so the order must stay C to B.
constexpr std::array<char, 7> stepLetters{ 'C', 'D', 'E', 'F', 'G', 'A', 'B' };

/** A step letter's place from C (0) to B (6), or -1. */
int32_t stepIndex (const juce::String& step)
{
    for (size_t i = 0; i < stepLetters.size(); ++i)
        if (step.length() == 1 && step[0] == (juce::juce_wchar) stepLetters[i])
            return (int32_t) i;
    return -1;
}

/** The nearest integer, halves to the even neighbour (the default rounding mode). */
double roundHalfEven (double value) { return std::nearbyint (value); }

/** A length in beats from a duration in divisions; past 80,000 beats (infinity included) the
    score is too long. */
double beatsOf (double duration, double divisions)
{
    // One beat is a quarter note: a duration of 6 with 4 divisions gives 1.5 beats. Callers make
    // sure that `divisions` is above zero.
    const auto beats = duration / divisions;
    // The negated comparison also catches NaN, as from infinity divided by infinity; `beats >
    // maxSongBeats` would let it pass.
    if (!(beats <= maxSongBeats))
        fail (songTooLongMessage());
    return beats;
}

/** A note's voice: its number, or, for a voice named otherwise, a number drawn from the name;
    a note without one is in voice 1. */
int32_t voiceOf (const juce::XmlElement* voice)
{
    if (voice == nullptr)
        return 1;
    const auto text = voice->getAllSubText().trim();
    int32_t number = 0;
    // Equal names hash to equal numbers, so the notes of a named voice stay together from measure
    // to measure.
    return parseInteger (text, number) ? number : text.hashCode();
}

/** Sets the tempo from a candidate when none is set yet and it lies in 20..400. */
void offerTempo (ImportedScore& score, double tempo)
{
    // A candidate out of range, or NaN, leaves `tempoSet` false, so a later one can still be
    // taken.
    if (!score.tempoSet && tempo >= 20.0 && tempo <= 400.0)
    {
        score.tempo = tempo;
        score.tempoSet = true;
    }
}

/** The beats of a metronome's beat unit, or 0 for an unknown one. */
double beatUnitBeats (const juce::String& unit)
{
    if (unit == "whole")
        return 4.0;
    if (unit == "half")
        return 2.0;
    if (unit == "quarter")
        return 1.0;
    if (unit == "eighth")
        return 0.5;
    if (unit == "16th")
        return 0.25;
    return 0.0;
}

// Converts the mark to quarter-note beats per minute: a dotted quarter at 80 gives 1.0 * 1.5 * 80
// = 120. An unknown unit or a `per-minute` that is not a number sets nothing, leaving the tempo
// open for a later mark.
void readMetronome (const juce::XmlElement& metronome, ImportedScore& score)
{
    if (score.tempoSet)
        return;
    auto unit = beatUnitBeats (childText (metronome, "beat-unit"));
    if (unit <= 0.0)
        return;
    if (firstChildNamed (metronome, "beat-unit-dot") != nullptr)
        unit *= 1.5;
    double perMinute = 0.0;
    if (parseDecimal (childText (metronome, "per-minute"), perMinute))
        offerTempo (score, perMinute * unit);
}

/** The one-pass reading of a part: the state that carries from measure to measure, and the
    cursor of the measure being read. */
class PartReader
{
public:
    PartReader (ImportedScore& s)
        : score (s)
    {
    }

    // Measures must be read in order, because divisions, transpositions and open endings carry
    // over. The part is moved out at the end, so one reader serves one part.
    ImportedPart read (const juce::XmlElement& partElement)
    {
        for (const auto* measureElement : partElement.getChildIterator())
            if (isNamed (*measureElement, "measure"))
                readMeasure (*measureElement);
        // Decided after the walk, since `staves` may be declared or raised in a later measure.
        part.pedalStaff = declaredStaves == 3;
        return std::move (part);
    }

private:
    ImportedScore& score;
    ImportedPart part;
    double divisions = 0.0; // 0 until the first `divisions`
    // The largest `staves` value declared. It is kept apart from part.staves, which a note naming
    // a higher staff raises too; such a note does not make the part count as having a pedal staff.
    int32_t declaredStaves = 1;
    // The numbers of the ending bracket still open. Measures inside a long ending have no `ending`
    // element of their own and take their numbers from here.
    std::set<int32_t> openEndings;
    // A key is taken from the part's first measure; later key changes are not read.
    bool firstMeasure = true;
    // Seventeen slots let a staff number up to 16 index the array directly.
    std::array<Transposition, 17> transpositions{}; // per staff 1..16: written to sounding

    // The measure being read.
    ImportedMeasure* measure = nullptr;
    // Beats from the start of the measure to where the next note that is not a chord note begins.
    double cursor = 0.0;
    // The furthest point the cursor has reached in this measure, which a backup does not lower.
    double extent = 0.0;
    double lastStart = 0.0; // start of the last note that was not a chord note
    // Raised by an ending's stop. `openEndings` is emptied after the measure's last child, so the
    // measure holding the stop still belongs to the ending and the next one does not.
    bool closeEndings = false;

    void readMeasure (const juce::XmlElement& element)
    {
        countImportedMeasure (score);

        auto& m = part.measures.emplace_back();
        // The pointer is good until the next emplace_back(), which may move the measures, so it is
        // set anew for each measure.
        measure = &m;
        m.implicit = element.getStringAttribute ("implicit") == "yes";
        m.endings = openEndings;
        cursor = extent = lastStart = 0.0;
        closeEndings = false;

        // The order of the children carries meaning: a note has no position of its own but starts
        // where the earlier elements left the cursor, with the divisions and transposition in
        // force at that point.
        for (const auto* child : element.getChildIterator())
        {
            const auto& tag = child->getTagName();
            if (tag.equalsIgnoreCase ("note"))
                readNote (*child);
            else if (tag.equalsIgnoreCase ("attributes"))
                readAttributes (*child);
            else if (tag.equalsIgnoreCase ("backup") || tag.equalsIgnoreCase ("forward"))
                moveCursor (*child, tag.equalsIgnoreCase ("forward"));
            else if (tag.equalsIgnoreCase ("direction"))
                readRehearsals (*child);
            else if (tag.equalsIgnoreCase ("harmony"))
                readChordSymbol (*child);
            else if (tag.equalsIgnoreCase ("sound"))
                readSound (*child, score);
            else if (tag.equalsIgnoreCase ("barline"))
                readBarline (*child);
        }

        // The furthest point counts, not the last cursor: a voice of 4 beats, a backup of 4 and a
        // second voice of 2 leave the cursor at 2 but the length at 4.
        m.length = extent;
        if (closeEndings)
            openEndings.clear();
        firstMeasure = false;
    }

    /** A `transpose` for one staff (its `number`) or, without one, for them all. */
    void readTransposition (const juce::XmlElement& transpose)
    {
        const auto transposition = readTranspose (transpose);
        if (!transpose.hasAttribute ("number"))
        {
            transpositions.fill (transposition);
            return;
        }
        int32_t staff = 0;
        // A number that cannot be read or lies outside 1..16 is ignored, which also keeps the
        // index within the array.
        if (parseInteger (transpose.getStringAttribute ("number"), staff) && staff >= 1 && staff <= 16)
            transpositions[(size_t) staff] = transposition;
    }

    // Applies the changes from this point in the measure on. Unreadable divisions or staves end
    // the import, because note lengths and staff layout depend on them; an unreadable key is
    // passed over.
    void readAttributes (const juce::XmlElement& attributes)
    {
        // The transposition first: the key written before it in the same element is transposed too.
        forEachChildNamed (attributes, "transpose",
                           [this] (const juce::XmlElement& t) { readTransposition (t); });

        for (const auto* child : attributes.getChildIterator())
        {
            if (isNamed (*child, "divisions"))
            {
                const auto text = child->getAllSubText().trim();
                double value = 0.0;
                // Zero must be refused because durations are divided by this value; the negated
                // test refuses NaN as well.
                if (!parseDecimal (text, value) || !(value > 0.0))
                    fail (invalidWithText (MV_TRANSLATABLE ("<divisions> invalide : « %1 »."), text));
                // Notes already read keep their lengths, which were converted to beats at once, so
                // divisions may change in the middle of a part.
                divisions = value;
            }
            else if (isNamed (*child, "staves"))
            {
                const auto text = child->getAllSubText().trim();
                int32_t value = 0;
                if (!parseInteger (text, value) || value < 1 || value > 16)
                    fail (invalidWithText (MV_TRANSLATABLE ("<staves> invalide : « %1 »."), text));
                part.staves = std::max (part.staves, value);
                declaredStaves = std::max (declaredStaves, value);
            }
            else if (isNamed (*child, "time"))
            {
                readTimeSignature (*child, score);
            }
            else if (isNamed (*child, "key") && firstMeasure && !score.keySet)
            {
                int32_t fifths = 0;
                // Values outside seven flats to seven sharps leave `keySet` false, so another key
                // in this measure, or in the first measure of a later part, can still supply it.
                if (parseInteger (childText (*child, "fifths"), fifths) && fifths >= -7 && fifths <= 7)
                {
                    // The score holds the sounding key, so the written one is moved by the
                    // transposition of staff 1.
                    score.keyFifths = soundingKey (fifths, transpositions[1]);
                    score.keySet = true;
                }
            }
        }
    }

    // Finds the children first, then works out length and start and moves the cursor, and last
    // builds the note. Nothing is changed before the whole element has been scanned, so an early
    // return leaves the time as it was.
    void readNote (const juce::XmlElement& note)
    {
        // One walk over the note's children finds everything it needs.
        const juce::XmlElement* duration = nullptr;
        const juce::XmlElement* pitchElement = nullptr;
        const juce::XmlElement* staffElement = nullptr;
        const juce::XmlElement* voiceElement = nullptr;
        bool chord = false, rest = false, cue = false;
        for (const auto* child : note.getChildIterator())
        {
            const auto& tag = child->getTagName();
            // Returning here also skips the checks below, which a grace note without a `duration`
            // would fail.
            if (tag.equalsIgnoreCase ("grace"))
                return; // grace notes take no time and are not imported
            if (tag.equalsIgnoreCase ("duration"))
            {
                if (duration == nullptr)
                    duration = child;
            }
            else if (tag.equalsIgnoreCase ("pitch"))
            {
                if (pitchElement == nullptr)
                    pitchElement = child;
            }
            else if (tag.equalsIgnoreCase ("staff"))
            {
                if (staffElement == nullptr)
                    staffElement = child;
            }
            else if (tag.equalsIgnoreCase ("voice"))
            {
                if (voiceElement == nullptr)
                    voiceElement = child;
            }
            else if (tag.equalsIgnoreCase ("chord"))
                chord = true;
            else if (tag.equalsIgnoreCase ("rest"))
                rest = true;
            else if (tag.equalsIgnoreCase ("cue"))
                cue = true;
        }

        // Rests and cue notes need divisions too, since they move the cursor.
        if (divisions <= 0.0)
            fail (tr ("<divisions> manquant avant la première note."));

        const auto durationText = duration != nullptr ? duration->getAllSubText().trim() : juce::String();
        double durationValue = 0.0;
        // Zero is accepted here, but a note that lasts no time is not stored further down.
        if (duration == nullptr || !parseDecimal (durationText, durationValue) || durationValue < 0.0)
            fail (invalidWithText (MV_TRANSLATABLE ("Note sans <duration> valide : « %1 »."), durationText));
        const auto length = beatsOf (durationValue, divisions);

        // A chord note starts with the note before it, not at the cursor. After a quarter note at
        // 0 the cursor is at 1, while a chord note that follows still starts at 0 and does not
        // move the cursor.
        double start = lastStart;
        if (!chord)
        {
            start = lastStart = cursor;
            advance (length);
        }

        // The time has already been taken above, so rests, cue notes and notes without a pitch
        // leave a silent gap instead of pulling later notes forward.
        if (pitchElement == nullptr || rest || cue)
            return;

        ImportedNote n;
        n.start = start;
        n.length = length;
        const auto pitch = readPitch (*pitchElement);
        n.pitch = pitch.pitch;
        n.alteration = pitch.alteration;
        if (staffElement != nullptr)
        {
            const auto text = staffElement->getAllSubText().trim();
            // The range check also protects the lookup in `transpositions` below.
            if (!parseInteger (text, n.staff) || n.staff < 1 || n.staff > 16)
                fail (invalidWithText (MV_TRANSLATABLE ("<staff> invalide : « %1 »."), text));
        }
        n.voice = voiceOf (voiceElement);
        readNoteMarks (note, n);

        const auto& transposition = transpositions[(size_t) n.staff];
        if (transposition != Transposition{})
            toSoundingPitch (*pitchElement, transposition, n);

        // Set before the length test, so a part whose pitched notes all last no time still counts
        // as having notes.
        part.hasNotes = true;
        part.staves = std::max (part.staves, n.staff);
        if (length > 0.0)
        {
            countImportedNote (score);
            measure->notes.push_back (n);

            // A part doubled an octave away sounds both.
            const auto doubled = n.pitch + transposition.doubling;
            // A doubling out of MIDI range is left out and the main note kept: a doubling of -12
            // adds 28 to a note at 40, but nothing to a note at 5.
            if (transposition.doubling != 0 && doubled >= 0 && doubled <= 127)
            {
                auto copy = n;
                copy.pitch = doubled;
                countImportedNote (score);
                measure->notes.push_back (copy);
            }
        }
    }

    /** A note of a transposing part at the pitch it sounds, spelt by its written note moved by
        the transposition's steps. */
    static void toSoundingPitch (const juce::XmlElement& pitch, const Transposition& transposition,
                                 ImportedNote& n)
    {
        // readPitch has checked the step and the octave.
        int32_t octave = 0;
        parseInteger (childText (pitch, "octave"), octave);
        const auto sounding = soundingPitch (n.pitch, stepIndex (childText (pitch, "step")), octave,
                                             transposition, n.alteration);
        // readPitch() has checked the written pitch, but the transposition can still carry it out
        // of range. Unlike a doubling, this ends the import; the message names the written octave.
        if (sounding < 0 || sounding > 127)
            fail (i18n::translateWithArgs ("Note hors de l'étendue MIDI (octave %1).",
                                           { juce::String (octave) }));
        n.pitch = sounding;
    }

    // Serves both `tie` and `tied`. The flags are only ever raised, so a note carrying both
    // elements gives the same result as one, and a note in the middle of a chain can have both
    // flags. Other types are ignored.
    static void readTie (const juce::XmlElement& tie, ImportedNote& n)
    {
        const auto type = tie.getStringAttribute ("type");
        if (type == "start")
            n.tieStart = true;
        else if (type == "stop")
            n.tieStop = true;
    }

    /** Ties, fingering and pedal heel and toe marks. */
    static void readNoteMarks (const juce::XmlElement& note, ImportedNote& n)
    {
        for (const auto* child : note.getChildIterator())
        {
            if (isNamed (*child, "tie"))
            {
                readTie (*child, n);
                continue;
            }
            if (!isNamed (*child, "notations"))
                continue;

            for (const auto* notation : child->getChildIterator())
            {
                if (isNamed (*notation, "tied"))
                {
                    readTie (*notation, n);
                    continue;
                }
                if (!isNamed (*notation, "technical"))
                    continue;

                for (const auto* mark : notation->getChildIterator())
                {
                    if (isNamed (*mark, "fingering"))
                    {
                        // The first fingering that yields a digit stays; one that yields 0 leaves
                        // the place open for the next, and alternates are passed over.
                        if (n.finger == 0 && mark->getStringAttribute ("alternate") != "yes")
                            n.finger = parseFingerDigit (mark->getAllSubText());
                    }
                    else if (n.foot == 0 && (isNamed (*mark, "toe") || isNamed (*mark, "heel")))
                    {
                        const bool heel = isNamed (*mark, "heel");
                        const auto placement = mark->getStringAttribute ("placement");
                        // The codes are 1 for toe above, 2 for heel above, 3 for toe below and 4
                        // for heel below. A mark without either placement leaves `foot` at 0, so a
                        // later mark can still set it.
                        if (placement == "above")
                            n.foot = heel ? 2 : 1;
                        else if (placement == "below")
                            n.foot = heel ? 4 : 3;
                    }
                }
            }
        }
    }

    void advance (double beats)
    {
        cursor += beats;
        // beatsOf() bounds one length, not their sum: two notes of 50,000 beats pass there one by
        // one and fail here together.
        if (!(cursor <= maxSongBeats))
            fail (songTooLongMessage());
        extent = std::max (extent, cursor);
    }

    // A forward lengthens the measure even when nothing follows it. A backup leaves the length
    // alone and stops at the start of the measure: going back 5 beats from 4 gives 0.
    void moveCursor (const juce::XmlElement& element, bool forward)
    {
        double value = 0.0;
        if (!parseDecimal (childText (element, "duration"), value) || value < 0.0)
            fail (invalidWithText (MV_TRANSLATABLE ("<%1> sans <duration> valide."), element.getTagName()));
        if (divisions <= 0.0)
            fail (tr ("<divisions> manquant avant un déplacement du curseur."));

        const auto beats = beatsOf (value, divisions);
        if (forward)
            advance (beats);
        else
            cursor = std::max (0.0, cursor - beats);
    }

    // `beat` counts from the start of the measure, like the start of a note.
    void addMark (double beat, const juce::String& text, int32_t kind)
    {
        if (measure->marks.size() < maxMarksPerMeasure)
            measure->marks.push_back ({ beat, text, kind });
    }

    void readRehearsals (const juce::XmlElement& direction)
    {
        // Tempo and jump signs go to the score; the rehearsal marks below belong to the current
        // measure.
        readDirection (direction, score);
        forEachChildNamed (direction, "direction-type",
                           [this] (const juce::XmlElement& type)
                           {
                               forEachChildNamed (type, "rehearsal",
                                                  [this] (const juce::XmlElement& rehearsal)
                                                  {
                                                      const auto text = rehearsal.getAllSubText().trim();
                                                      if (text.isNotEmpty())
                                                          addMark (cursor, text, SongMark::rehearsalMark);
                                                  });
                           });
    }

    void readChordSymbol (const juce::XmlElement& harmony)
    {
        auto beat = cursor;
        double offset = 0.0;
        // The offset is in divisions and may be negative: at beat 2, with 4 divisions, an offset
        // of -4 puts the symbol at beat 1. Before the first divisions it has no scale and is
        // ignored. The result is then held at or after the start of the measure.
        if (divisions > 0.0 && parseDecimal (childText (harmony, "offset"), offset))
            beat += offset / divisions;
        beat = std::max (0.0, beat);
        if (!(beat <= maxSongBeats))
            fail (songTooLongMessage());

        // A chord symbol belongs to the staff its `staff` names (the first by default).
        int32_t staff = 1;
        // A bad staff falls back to 1 here, whereas on a note it ends the import; it decides
        // nothing more than which transposition the symbol gets.
        if (!parseInteger (childText (harmony, "staff"), staff) || staff < 1 || staff > 16)
            staff = 1;
        const auto symbol = readHarmony (harmony, transpositions[(size_t) staff]);
        if (symbol.isNotEmpty())
            addMark (beat, symbol, SongMark::chordSymbol);
    }

    void readBarline (const juce::XmlElement& barline)
    {
        for (const auto* child : barline.getChildIterator())
        {
            if (isNamed (*child, "repeat"))
            {
                const auto direction = child->getStringAttribute ("direction");
                if (direction == "forward")
                    measure->repeatStart = true;
                else if (direction == "backward")
                {
                    measure->repeatEnd = true;
                    // Two passes is the default for a missing or unreadable `times`. Readable
                    // values are held to 2..8, so 1 becomes 2 and 20 becomes 8.
                    measure->repeatTimes = 2;
                    int32_t times = 0;
                    if (child->hasAttribute ("times")
                        && parseInteger (child->getStringAttribute ("times"), times))
                        measure->repeatTimes = std::clamp (times, 2, 8);
                }
            }
            else if (isNamed (*child, "ending"))
            {
                const auto type = child->getStringAttribute ("type");
                if (type == "start")
                {
                    openEndings = parseEndingNumbers (child->getStringAttribute ("number"));
                    // The measure took its copy of the open endings before this barline was read,
                    // so that copy has to be replaced as well.
                    measure->endings = openEndings;
                }
                else if (type == "stop" || type == "discontinue")
                    closeEndings = true;
            }
            else if (isNamed (*child, "segno") || isNamed (*child, "coda"))
                score.hasJumps = true;
        }
    }
};

// One row of a table searched in both directions, by `kind` and by `suffix`.
struct KindSuffix
{
    std::string_view kind;
    const char* suffix;
};

// Suffixes must differ from row to row, or kindForChordSymbol() would find just the first of two
// equal ones. The array size must equal the number of rows: a spare row would hold a null suffix,
// which cannot be made into a string_view.
constexpr std::array<KindSuffix, 25> kindSuffixes{ {
    { "major", "" },
    { "minor", "m" },
    { "augmented", "aug" },
    { "diminished", "dim" },
    { "dominant", "7" },
    { "major-seventh", "maj7" },
    { "minor-seventh", "m7" },
    { "diminished-seventh", "dim7" },
    { "augmented-seventh", "aug7" },
    { "half-diminished", "m7b5" },
    { "major-minor", "m(maj7)" },
    { "major-sixth", "6" },
    { "minor-sixth", "m6" },
    { "dominant-ninth", "9" },
    { "major-ninth", "maj9" },
    { "minor-ninth", "m9" },
    { "dominant-11th", "11" },
    { "major-11th", "maj11" },
    { "minor-11th", "m11" },
    { "dominant-13th", "13" },
    { "major-13th", "maj13" },
    { "minor-13th", "m13" },
    { "suspended-second", "sus2" },
    { "suspended-fourth", "sus4" },
    { "power", "5" },
} };
} // namespace

// The MIDI number is 12 + semitone + 12 * octave + alter: C in octave 4 gives 12 + 0 + 48 = 60,
// and B sharp in octave 4 gives 12 + 11 + 48 + 1 = 72, the same as C in octave 5.
ReadPitch readPitch (const juce::XmlElement& pitch)
{
    const auto step = childText (pitch, "step");
    const auto semitone = stepSemitone (step);
    if (semitone < 0)
        fail (invalidWithText (MV_TRANSLATABLE ("Note invalide : <step> « %1 » inconnu."), step));

    // A missing `alter` means natural, but one that is present and unreadable ends the import.
    double alter = 0.0;
    if (firstChildNamed (pitch, "alter") != nullptr)
    {
        const auto text = childText (pitch, "alter");
        if (!parseDecimal (text, alter))
            fail (invalidWithText (MV_TRANSLATABLE ("Note invalide : <alter> « %1 »."), text));
    }

    const auto octaveText = childText (pitch, "octave");
    int32_t octave = 0;
    if (!parseInteger (octaveText, octave))
        fail (invalidWithText (MV_TRANSLATABLE ("Note invalide : <octave> « %1 »."), octaveText));

    // In double until the range is known: octave and alter may be as large as their texts allow.
    const auto midi = 12.0 + semitone + 12.0 * octave + roundHalfEven (alter);
    if (!(midi >= 0.0 && midi <= 127.0))
        fail (
            i18n::translateWithArgs ("Note hors de l'étendue MIDI (octave %1).", { juce::String (octave) }));

    ReadPitch result;
    result.pitch = (int32_t) midi;
    // Microtones keep the rounded pitch but get no spelling: 0.5 rounds to 0 and 1.5 to 2, and
    // `alteration` stays at its default for both.
    if (alter == roundHalfEven (alter) && alter >= -2.0 && alter <= 2.0)
        result.alteration = (int8_t) alter;
    return result;
}

// Reads the first usable metre into the score. One without `beats` or `beat-type` is passed over
// and leaves the place open, while unreadable numbers end the import.
void readTimeSignature (const juce::XmlElement& time, ImportedScore& score)
{
    if (score.metreSet)
        return;

    const auto beats = childText (time, "beats");
    const auto beatType = childText (time, "beat-type");
    if (beats.isEmpty() || beatType.isEmpty())
        return;

    constexpr auto message = MV_TRANSLATABLE ("Chiffrage de mesure invalide : « %1 ».");
    int32_t type = 0;
    if (!parseInteger (beatType, type) || type <= 0)
        fail (invalidWithText (message, beatType));

    // Every piece is at most nine digits, so the sum of the pieces of any text fits in 64 bits.
    int64_t sum = 0;
    int start = 0;
    // Adds up the pieces of an additive metre: "3+2+2" gives 7. A missing piece, as in "3+",
    // leaves `piece` at 0 and is refused.
    for (;;)
    {
        const auto plus = beats.indexOfChar (start, '+');
        int32_t piece = 0;
        if (!parseInteger (beats.substring (start, plus < 0 ? beats.length() : plus), piece) || piece <= 0)
            fail (invalidWithText (message, beats));
        sum += piece;
        if (plus < 0)
            break;
        start = plus + 1;
    }
    if (sum > 1024 || type > 1024)
        fail (invalidWithText (message, beats + "/" + beatType));

    // The length is in quarter-note beats: 6/8 gives 6 * 4 / 8 = 3.
    score.measureLength = (double) sum * 4.0 / type;
    // Bars of a fractional length round to a whole count of at least 1: 7/8 is 3.5 and gives 4,
    // 5/8 is 2.5 and gives 2, and 1/16 is 0.25 and gives 1.
    score.beatsPerBar = (uint32_t) std::max (1.0, roundHalfEven (score.measureLength));
    score.metreNumerator = (int32_t) sum;
    score.metreDenominator = type;
    score.metreSet = true;
}

// Reached both for a `sound` directly in a measure and for one inside a direction.
void readSound (const juce::XmlElement& sound, ImportedScore& score)
{
    double tempo = 0.0;
    if (sound.hasAttribute ("tempo") && parseDecimal (sound.getStringAttribute ("tempo"), tempo))
        offerTempo (score, tempo);

    // The values of these attributes do not matter, apart from "no": their presence is enough to
    // flag the score as having jumps.
    for (const auto* name : { "segno", "coda", "dacapo", "dalsegno", "tocoda", "fine" })
        if (sound.hasAttribute (name) && sound.getStringAttribute (name).trim() != "no")
            score.hasJumps = true;
}

void readDirection (const juce::XmlElement& direction, ImportedScore& score)
{
    // The `sound` child comes first, so its exact tempo wins over a metronome mark in the same
    // direction, even one written before it.
    if (const auto* sound = firstChildNamed (direction, "sound"))
        readSound (*sound, score);

    forEachChildNamed (direction, "direction-type",
                       [&score] (const juce::XmlElement& type)
                       {
                           for (const auto* child : type.getChildIterator())
                           {
                               if (isNamed (*child, "segno") || isNamed (*child, "coda"))
                                   score.hasJumps = true;
                               else if (isNamed (*child, "metronome"))
                                   readMetronome (*child, score);
                           }
                       });
}

// Spells a root or bass as a letter with its accidentals: "B" with "-1" gives "Bb". An unknown
// step gives an empty string, which callers treat as no note; a missing or unreadable alter counts
// as natural.
juce::String harmonyStepText (const juce::String& step, const juce::String& alter,
                              const Transposition& transposition)
{
    auto index = stepIndex (step);
    if (index < 0)
        return {};

    double value = 0.0;
    if (!parseDecimal (alter, value))
        value = 0.0;
    auto alteration = (int32_t) std::clamp (roundHalfEven (value), -2.0, 2.0);
    if (transposition != Transposition{})
    {
        // Moves both the letter and the alteration, which can push the alteration beyond a double
        // accidental; hence the second clamp.
        soundingStep (index, alteration, transposition);
        alteration = std::clamp (alteration, -2, 2);
    }
    return juce::String::charToString ((juce::juce_wchar) stepLetters[(size_t) index])
           + juce::String::repeatedString (alteration > 0 ? "#" : "b", std::abs (alteration));
}

// "major" and an unknown kind both give an empty suffix, so the result does not tell them apart.
juce::String chordSymbolForKind (const juce::String& kind)
{
    // The view borrows the string's own bytes, which is sound because `kind` outlives it.
    const std::string_view value (kind.toRawUTF8(), kind.getNumBytesAsUTF8());
    for (const auto& entry : kindSuffixes)
        if (entry.kind == value)
            return entry.suffix;
    return {};
}

// The reverse lookup: an empty suffix gives "major", and a suffix outside the table gives an empty
// string.
juce::String kindForChordSymbol (const juce::String& suffix)
{
    const std::string_view value (suffix.toRawUTF8(), suffix.getNumBytesAsUTF8());
    for (const auto& entry : kindSuffixes)
        if (std::string_view (entry.suffix) == value)
            return juce::String (entry.kind.data(), entry.kind.size());
    return {};
}

// Builds the symbol in the order root, suffix, degrees, bass: root C, kind "dominant" and bass E
// give "C7/E". Without a readable root the result is empty, and the caller then adds no mark.
juce::String readHarmony (const juce::XmlElement& harmony, const Transposition& transposition)
{
    const auto* kind = firstChildNamed (harmony, "kind");
    const auto kindValue = kind != nullptr ? kind->getAllSubText().trim() : juce::String();
    if (kindValue == "none")
        return "N.C.";

    const auto* root = firstChildNamed (harmony, "root");
    if (root == nullptr)
        return {};
    const auto rootText =
        harmonyStepText (childText (*root, "root-step"), childText (*root, "root-alter"), transposition);
    if (rootText.isEmpty())
        return {};

    // A `text` attribute wins over the kind even when it is empty, so the symbol shows what the
    // score prints.
    const auto suffix = kind != nullptr && kind->hasAttribute ("text")
                            ? kind->getStringAttribute ("text").trim()
                            : chordSymbolForKind (kindValue);
    auto symbol = rootText + suffix;
    // A chord carries a few alterations; a file listing thousands gets no longer symbol for it.
    int degrees = 0;
    forEachChildNamed (harmony, "degree",
                       [&symbol, &degrees] (const juce::XmlElement& degree)
                       {
                           if (degrees++ < maxHarmonyDegrees)
                               symbol << degreeText (degree);
                       });
    if (const auto* bass = firstChildNamed (harmony, "bass"))
    {
        const auto bassText =
            harmonyStepText (childText (*bass, "bass-step"), childText (*bass, "bass-alter"), transposition);
        // An unreadable bass is left off and the rest of the symbol stands.
        if (bassText.isNotEmpty())
            symbol << "/" << bassText;
    }
    return symbol;
}

// Collects the runs of digits, with other characters as separators: "1, 2" gives {1, 2}. Repeated
// numbers merge in the set, and text without digits gives an empty one.
std::set<int32_t> parseEndingNumbers (const juce::String& text)
{
    std::set<int32_t> numbers;
    int32_t value = -1; // -1 outside a run of digits
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        // max() turns the -1 marker into 0 for a run's first digit. Capping at 1000 after each
        // digit keeps long runs from overflowing: "99999" goes 9, 99, 999, 1000, 1000.
        if (c >= '0' && c <= '9')
            value = std::min (1000, std::max (value, 0) * 10 + (int32_t) (c - '0'));
        else if (value >= 0)
        {
            numbers.insert (value);
            value = -1;
        }
    }
    // A run that reaches the end of the text has no separator to store it, so it is stored here.
    if (value >= 0)
        numbers.insert (value);
    return numbers;
}

// A fresh reader per part keeps divisions, transpositions and endings from leaking into the next
// one. The order of the calls matters, because the parts share `score` and the first tempo, metre
// and key found stay.
ImportedPart readMusicXmlPart (const juce::XmlElement& part, ImportedScore& score)
{
    return PartReader (score).read (part);
}
} // namespace mv::score
