/*
 * Walks the XML tree of a MuseScore score and collects parts, measures, notes, repeats, voltas and
 * marks, then has them flattened into a song. The root function first settles version, division
 * and pitch display, then reads the parts, because the staves look up their part, number and
 * transposition there. Each staff is read measure by measure into the measures its part's staves
 * share, by tick for version 2 and by voice element for later ones. Octave lines are applied once
 * a staff is complete, voltas once all staves are. The reader carries state such as the current
 * voice and stretch between methods, so their order matters.
 */
#include "MuseScoreReader.h"

#include "MuseScoreValues.h"
#include "ParseFailure.h"
#include "ScoreFlattening.h"
#include "ScoreNumbers.h"
#include "XmlLookup.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "song/SongLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace mv::score
{
namespace
{
// Bounds the open tuplets in readVoice, and so the number of factors multiplied for each chord.
constexpr size_t maxOpenTuplets = 8;
// In beats: a measure counts as shortened only if it falls short by more than rounding noise.
constexpr double tolerance = 0.000001;

/** Refuses a position or length past the song's limit; NaN and infinities too. */
double checkedBeats (double beats)
{
    // Written as a negated test because a comparison with NaN is false; the plain form with >
    // would let NaN through.
    if (!(std::abs (beats) <= maxSongBeats))
        fail (songTooLongMessage());
    return beats;
}

bool isChordOrRest (const juce::XmlElement& element)
{
    return isNamed (element, "Chord") || isNamed (element, "Rest");
}

bool isGraceChord (const juce::XmlElement& chord)
{
    static constexpr std::array<const char*, 9> graceNames{ "acciaccatura", "appoggiatura", "grace4",
                                                            "grace8",       "grace16",      "grace32",
                                                            "grace8after",  "grace16after", "grace32after" };
    // A grace chord is an ordinary Chord element marked by a child with one of these names.
    for (const auto* child : chord.getChildIterator())
        for (const auto* name : graceNames)
            if (isNamed (*child, name))
                return true;
    return false;
}

/** The text nodes directly inside the element, trimmed (its child elements left out). */
juce::String ownText (const juce::XmlElement& element)
{
    juce::String text;
    for (const auto* child : element.getChildIterator())
        if (child->isTextElement())
            text += child->getText();
    return text.trim();
}

// Each line-break character becomes one space, so a carriage return with a line feed leaves two.
juce::String oneLine (const juce::String& text) { return text.replaceCharacters ("\r\n", "  ").trim(); }

bool integerAttribute (const juce::XmlElement& element, const char* name, int32_t& value)
{
    return parseInteger (element.getStringAttribute (name), value);
}

/** Half-to-even rounding of a bar length to whole beats, at least 1, within 32 bits. */
uint32_t wholeBeats (double length)
{
    const auto rounded = std::nearbyint (length); // the default rounding mode: halves to even
    // 2.5 beats give 2 and 3.5 give 4. A length of 0.5 rounds to 0 and is raised to 1; the negated
    // test sends NaN the same way.
    if (!(rounded >= 1.0))
        return 1;
    return rounded >= 4294967295.0 ? 4294967295u : (uint32_t) rounded;
}

// Case matters here, so the caller lower-cases the text and lists lower-case words.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}
} // namespace

void MuseScoreReader::readStaff (const juce::XmlElement& staffElement, const StaffInfo& info)
{
    // This reference relies on readParts having finished: adding a part now could move the
    // vector's elements.
    auto& part = score.parts[info.partIndex];
    StaffMetre metre;
    TickStaffState ticks;
    // Counts only Measure elements. Staves of one part meet in the same measure through this
    // index, so frames between measures must not advance it.
    uint64_t index = 0;
    double start = 0.0; // beats before the measure being read
    octaves = {};

    for (const auto* measureElement : staffElement.getChildIterator())
    {
        if (!isNamed (*measureElement, "Measure"))
            continue;
        countImportedMeasure (score);

        // A time signature found after a chord waits here and takes effect from the next measure.
        // A pending length of 0 means that none is waiting.
        if (metre.pendingLength > 0.0)
        {
            metre.length = metre.pendingLength;
            metre.stretch = metre.pendingStretch;
            metre.numerator = metre.pendingNumerator;
            metre.denominator = metre.pendingDenominator;
            metre.pendingLength = 0.0;
        }

        // A time signature may stand directly in the measure or in its first voice, so both are
        // searched. This comes before the notes are read, because a full-measure rest needs the
        // length.
        const auto* firstVoice = firstChildNamed (*measureElement, "voice");
        readTimeSig (*measureElement, metre);
        if (firstVoice != nullptr)
            readTimeSig (*firstVoice, metre);

        // The first measure read sets the metre of the whole score, with or without a time
        // signature of its own. Later staves and changes leave it alone.
        if (!score.metreSet)
        {
            score.measureLength = metre.length;
            score.beatsPerBar = wholeBeats (metre.length);
            score.metreNumerator = metre.numerator;
            score.metreDenominator = metre.denominator;
            score.metreSet = true;
        }

        // Only the first measure of a staff is searched for the key, and only until some staff has
        // given one.
        if (index == 0 && !score.keySet)
        {
            const auto& transposition = transpositions[info.partIndex];
            readKeySig (*measureElement, transposition);
            if (firstVoice != nullptr)
                readKeySig (*firstVoice, transposition);
        }

        // Copied to the member because the chord, location and octave-line readers scale by it
        // without seeing the metre.
        stretch = metre.stretch;

        auto length = metre.length;
        double written = 0.0;
        // A measure may state its own length, as a pickup does. This overrides the metre for the
        // current measure only.
        if (parseFraction (measureElement->getStringAttribute ("len"), written) && written > 0.0)
            length = written;
        checkedBeats (length);

        // A later staff of the part finds its measures already there and adds to them; one with
        // more measures extends the list.
        if (part.measures.size() <= index)
            part.measures.resize (index + 1);
        auto& measure = part.measures[index];
        // The shared measure keeps the longest length given by its staves.
        measure.length = std::max (measure.length, length);
        // Once one staff has marked the measure as shortened it stays so, whatever the next staves
        // say.
        if (length < metre.length - tolerance)
            measure.implicit = true;

        if (firstChildNamed (*measureElement, "startRepeat") != nullptr)
            measure.repeatStart = true;
        if (const auto* endRepeat = firstChildNamed (*measureElement, "endRepeat"))
        {
            // No upper bound: the playing order's step limit bounds the work.
            int32_t times = 0;
            measure.repeatEnd = true;
            // A count that is missing, unreadable or below 2 becomes 2, the plain repeat.
            measure.repeatTimes = parseInteger (endRepeat->getAllSubText(), times) && times > 1 ? times : 2;
        }

        // Jumps and markers are looked for in the measure and in each of its voices. Only their
        // presence is recorded here.
        const auto hasJump = [] (const juce::XmlElement& element) {
            return firstChildNamed (element, "Jump") != nullptr
                   || firstChildNamed (element, "Marker") != nullptr;
        };
        if (hasJump (*measureElement))
            score.hasJumps = true;
        forEachChildNamed (*measureElement, "voice",
                           [&] (const juce::XmlElement& voiceElement)
                           {
                               if (hasJump (voiceElement))
                                   score.hasJumps = true;
                           });

        // The measure may already hold notes from the part's earlier staves, so this count marks
        // where the notes of the current staff begin.
        const auto notesBefore = measure.notes.size();
        octaves.beginMeasure ((size_t) index, notesBefore, start);
        // Refers to the measure in the part's list, so notes are added in place. The list must not
        // be resized while this is in use.
        const MuseScoreMeasure at{ info, measure, index, length };
        if (majorVersion == 2)
            readTickVoice (*measureElement, at, ticks);
        else
            readVoice (*measureElement, at);
        if (measure.notes.size() > notesBefore)
            part.hasNotes = true;

        // Version 2 positions are ticks from the start of the staff. A measure of 4 beats at a
        // division of 480 moves the base on by 1920.
        ticks.startTick += length * division;
        start += length;
        ++index;
    }
    // Has to wait for the last measure, since an octave line can run on into measures not yet
    // read. By now start holds the total length of the staff.
    octaves.apply (part.measures, start);
}

void MuseScoreReader::readTimeSig (const juce::XmlElement& element, StaffMetre& metre)
{
    // Tells a signature at the start of the measure, which applies at once, from one behind a
    // chord or rest, which applies to the next measure.
    bool afterChord = false;
    for (const auto* child : element.getChildIterator())
    {
        if (isChordOrRest (*child))
        {
            afterChord = true;
            continue;
        }
        if (!isNamed (*child, "TimeSig"))
            continue;

        // A signature with an unreadable or non-positive half is skipped whole, leaving the
        // current metre in force.
        int32_t sigN = 0, sigD = 0;
        if (!parseInteger (childText (*child, "sigN"), sigN) || sigN <= 0
            || !parseInteger (childText (*child, "sigD"), sigD) || sigD <= 0)
            continue;

        // A stretch counts only if both halves are positive integers. Otherwise both return to 1,
        // so that no half-read ratio is used.
        int32_t stretchN = 1, stretchD = 1;
        if (childText (*child, "stretchN").isNotEmpty()
            && (!parseInteger (childText (*child, "stretchN"), stretchN) || stretchN <= 0
                || !parseInteger (childText (*child, "stretchD"), stretchD) || stretchD <= 0))
            stretchN = stretchD = 1;

        // Nine-digit factors: the products need 64 bits before the range check.
        auto numerator = (int64_t) stretchD * sigN;
        auto denominator = (int64_t) stretchN * sigD;
        // A 6/8 signature with stretch 3/2 gives 12/24, reduced to 1/2: the metre the staff fills
        // in real time. Without a stretch nothing is reduced, so 4/8 stays 4/8.
        if (stretchN != 1 || stretchD != 1)
        {
            const auto divisor = std::gcd (numerator, denominator);
            numerator /= divisor;
            denominator /= divisor;
        }
        // A metre outside the range is recorded as 0/0, while its length in beats is still used.
        if (numerator < 1 || numerator > 4096 || denominator < 1 || denominator > 4096)
            numerator = denominator = 0;

        // The factor from written to real time. For 6/8 with stretch 3/2 it is 2/3, and the 3
        // written beats become a measure of 2.
        const auto sigStretch = (double) stretchD / (double) stretchN;
        const auto length = (double) sigN * 4.0 / (double) sigD * sigStretch;

        if (afterChord)
        {
            metre.pendingLength = length;
            metre.pendingStretch = sigStretch;
            metre.pendingNumerator = (int32_t) numerator;
            metre.pendingDenominator = (int32_t) denominator;
        }
        else
        {
            metre.length = length;
            metre.stretch = sigStretch;
            metre.numerator = (int32_t) numerator;
            metre.denominator = (int32_t) denominator;
        }
    }
}

void MuseScoreReader::readKeySig (const juce::XmlElement& element, const Transposition& transposition)
{
    forEachChildNamed (element, "KeySig",
                       [&] (const juce::XmlElement& key)
                       {
                           // The first valid key wins; the walk over the children can't be
                           // stopped, so the rest are passed over one by one.
                           if (score.keySet)
                               return;
                           // The accidental child holds the key as written for the instrument,
                           // concertKey the one that sounds. Only the written key is converted,
                           // and not if the score is shown at concert pitch, where the two agree.
                           const bool written = firstChildNamed (key, "accidental") != nullptr;
                           const auto text = childText (key, written ? "accidental" : "concertKey");
                           int32_t fifths = 0;
                           // An unreadable key or one past seven sharps or flats leaves keySet
                           // false, so a later element can still supply it.
                           if (parseInteger (text, fifths) && fifths >= -7 && fifths <= 7)
                           {
                               score.keyFifths =
                                   written && !concertPitch ? soundingKey (fifths, transposition) : fifths;
                               score.keySet = true;
                           }
                       });
}

void MuseScoreReader::readVoice (const juce::XmlElement& measureElement, const MuseScoreMeasure& at)
{
    int32_t index = 0;
    forEachChildNamed (
        measureElement, "voice",
        [&] (const juce::XmlElement& voiceElement)
        {
            // The voice number is the place of the element in the measure, from 0. It is kept in
            // the member for readChordNotes to put on each note.
            voice = index++;
            // Each voice starts again at the beginning of the measure, with no tuplet carried over
            // from the voice before.
            double position = 0.0;
            std::vector<double> tuplets; // factors of the open tuplets, innermost last

            for (const auto* child : voiceElement.getChildIterator())
            {
                if (isChordOrRest (*child))
                {
                    // Nested tuplets multiply: factors of 2/3 and 4/5 make 0.533, so an eighth
                    // note of 0.5 beats lasts 0.267.
                    double factor = 1.0; // at most eight factors: a double holds any product
                    for (auto f : tuplets)
                        factor *= f;
                    // The chord is read at the old position, and its length then moves the
                    // position on for the next element.
                    position = checkedBeats (position + readChordRest (*child, factor, position, at));
                }
                else if (isNamed (*child, "Tuplet"))
                {
                    if (tuplets.size() >= maxOpenTuplets)
                        fail (tr ("Trop de n-olets MuseScore imbriqués (8 niveaux au plus)."));
                    tuplets.push_back (readTupletRatio (*child));
                }
                else if (isNamed (*child, "endTuplet"))
                {
                    // An end without an open tuplet is ignored, as pop_back on an empty vector is
                    // undefined.
                    if (!tuplets.empty())
                        tuplets.pop_back();
                }
                else if (isNamed (*child, "location"))
                {
                    double amount = 0.0;
                    // Moves the position without writing a note, scaled like note lengths on a
                    // stretched staff. An unreadable amount leaves it where it was.
                    if (parseFraction (childText (*child, "fractions"), amount))
                        position = checkedBeats (position + amount * stretch);
                }
                else if (isNamed (*child, "Tempo"))
                    readTempo (*child);
                else if (isNamed (*child, "Harmony") || isNamed (*child, "RehearsalMark"))
                    readMuseScoreMark (*child, position, at.measure, markTransposition (at.staff));
                else if (isNamed (*child, "Spanner") && child->getStringAttribute ("type") == "Volta")
                    readVolta (*child, at);
                else if (isNamed (*child, "Spanner") && child->getStringAttribute ("type") == "Ottava")
                    readOttava (*child, position);
            }
        });
}

void MuseScoreReader::readTickVoice (const juce::XmlElement& measureElement, const MuseScoreMeasure& at,
                                     TickStaffState& ticks)
{
    // All voices of a version 2 measure stand in one run of elements, so there is a single
    // position, which a tick element can set anew.
    double position = 0.0;
    bool metSoundingEvent = false; // a chord or rest of positive length in this measure

    for (const auto* child : measureElement.getChildIterator())
    {
        int32_t id = 0;
        if (isNamed (*child, "tick"))
        {
            double tick = 0.0;
            // Ticks count from the start of the staff: tick 2400 in a measure starting at 1920,
            // with a division of 480, is beat 1 of that measure.
            if (parseDecimal (child->getAllSubText(), tick))
                position = checkedBeats ((tick - ticks.startTick) / division);
        }
        else if (isNamed (*child, "Tuplet"))
        {
            if (!integerAttribute (*child, "id", id))
                continue;
            // A chain of nested tuplets may grow without bound: a double goes to infinity or 0,
            // and a length made from it is refused or empty.
            auto factor = readTupletRatio (*child);
            int32_t outer = 0;
            // The outer tuplet is found only if it was declared earlier. An unknown one adds no
            // factor.
            if (parseInteger (childText (*child, "Tuplet"), outer))
                if (const auto found = ticks.tuplets.find (outer); found != ticks.tuplets.end())
                    factor *= found->second;
            // Stores the product with the outer tuplets, so a chord needs only the lookup of its
            // innermost one.
            ticks.tuplets[id] = factor;
        }
        else if (isChordOrRest (*child))
        {
            double factor = 1.0;
            if (parseInteger (childText (*child, "Tuplet"), id))
                if (const auto found = ticks.tuplets.find (id); found != ticks.tuplets.end())
                    factor = found->second;
            // The track counts four voices per staff.
            int32_t track = 0;
            // Track 6 is voice 2, and the second modulo keeps a negative track in range: -1
            // becomes 3. Without a readable track the voice is 0.
            voice = parseInteger (childText (*child, "track"), track) ? ((track % 4) + 4) % 4 : 0;
            const auto length = readChordRest (*child, factor, position, at);
            // Grace chords return 0 and so do not count as the measure's first sounding event.
            if (length > 0.0)
                metSoundingEvent = true;
            position = checkedBeats (position + length);
        }
        else if (isNamed (*child, "Tempo"))
            readTempo (*child);
        else if (isNamed (*child, "Harmony") || isNamed (*child, "RehearsalMark"))
            readMuseScoreMark (*child, position, at.measure, markTransposition (at.staff));
        else if (isNamed (*child, "Volta"))
        {
            // The length is not known yet. The span waits under its id until an endSpanner gives
            // its last measure.
            if (integerAttribute (*child, "id", id))
                ticks.openVoltas[id] =
                    VoltaSpan{ at.index, 1, parseVoltaEndings (childText (*child, "endings")) };
        }
        else if (isNamed (*child, "Ottava"))
        {
            if (integerAttribute (*child, "id", id))
                octaves.openLine (id, position, ottavaShift (childText (*child, "subtype")));
        }
        else if (isNamed (*child, "endSpanner"))
        {
            if (!integerAttribute (*child, "id", id))
                continue;
            // An endSpanner names only an id, not what it closes. The open voltas are tried first,
            // and other ids go to the octave lines.
            const auto found = ticks.openVoltas.find (id);
            if (found == ticks.openVoltas.end())
            {
                octaves.closeLine (id, position);
                continue;
            }

            // An end written before the first chord of a measure closes the volta at the end of
            // the previous one.
            auto span = std::move (found->second);
            ticks.openVoltas.erase (found);
            // A volta opened in measure 4 whose end stands at the head of measure 5 gets 4 as its
            // last measure and covers one.
            const auto last = (!metSoundingEvent && at.index > 0) ? at.index - 1 : at.index;
            // The indices are unsigned, so the test comes before the subtraction. A volta that
            // opens and ends ahead of the first chord of one measure has its last before its first
            // and counts as 1.
            span.measureCount = last >= span.firstMeasure ? last - span.firstMeasure + 1 : 1;
            // A volta without ending numbers would mark nothing, so it is dropped.
            if (!span.endings.empty())
                voltas[at.staff.partIndex].push_back (std::move (span));
        }
    }
}

double MuseScoreReader::readChordRest (const juce::XmlElement& chordRest, double tupletFactor,
                                       double position, const MuseScoreMeasure& at)
{
    // Grace notes are left out of the song, and the length 0 keeps them from moving the position.
    if (isGraceChord (chordRest))
        return 0.0;

    double length = 0.0;
    // A full-measure duration takes the real length of the measure, which already includes any
    // stretch. Neither stretch nor tuplet may be applied again.
    if (childText (chordRest, "durationType") == "measure")
        length = at.length;
    else
    {
        double written = 0.0;
        // A positive written duration is used with the stretch alone. Without one the length comes
        // from the note type: an eighth of 0.5 beats with a tuplet factor of 2/3 and no stretch
        // lasts 0.333.
        if (parseFraction (childText (chordRest, "duration"), written) && written > 0.0)
            length = written * stretch;
        else
            length = readDurationType (chordRest) * tupletFactor * stretch;
    }
    // Checked before any note is stored, so a length past the limit stops the import here.
    checkedBeats (length);

    // Drum and other unpitched staves give no notes, but their lengths still count so that the
    // position stays right.
    if (isNamed (chordRest, "Chord") && at.staff.pitched)
        readChordNotes (chordRest, position, length, at);
    return length;
}

void MuseScoreReader::readChordNotes (const juce::XmlElement& chord, double position, double length,
                                      const MuseScoreMeasure& at)
{
    forEachChildNamed (
        chord, "Note",
        [&] (const juce::XmlElement& element)
        {
            int32_t pitch = 0;
            // A bad pitch refuses the whole file. This comes before the test for silent notes, so
            // it holds for those too.
            if (!parseInteger (childText (element, "pitch"), pitch) || pitch < 0 || pitch > 127)
                fail (tr ("Hauteur de note MuseScore invalide."));
            // A note set not to play is left out; the chord keeps its length.
            if (childText (element, "play") == "0")
                return;

            ImportedNote note;
            note.start = position;
            note.length = length;
            note.pitch = pitch;
            note.staff = at.staff.staffNumber;
            note.voice = voice;

            // Tonal pitch class: 13..19 are the naturals F..B, each run of seven one
            // alteration further.
            int32_t tpc = 0;
            // Adding 1 puts the lowest value at 0, so the integer division groups evenly. C is 14
            // and gives 15 / 7 - 2 = 0, C sharp is 21 and gives 22 / 7 - 2 = 1, and the ends -1
            // and 33 give -2 and 2.
            if (parseInteger (childText (element, "tpc"), tpc) && tpc >= -1 && tpc <= 33)
                note.alteration = (int8_t) ((tpc + 1) / 7 - 2);

            for (const auto* child : element.getChildIterator())
                if (isNamed (*child, "Spanner") && child->getStringAttribute ("type") == "Tie")
                {
                    // A note in the middle of a tie chain carries both next and prev, possibly in
                    // separate spanners, so each flag is kept once set.
                    note.tieStart = note.tieStart || firstChildNamed (*child, "next") != nullptr;
                    note.tieStop = note.tieStop || firstChildNamed (*child, "prev") != nullptr;
                }
            // Version 2 writes a tie as a Tie on its first note and an endSpanner on its last.
            if (!note.tieStart && firstChildNamed (element, "Tie") != nullptr)
                note.tieStart = true;
            if (!note.tieStop && firstChildNamed (element, "endSpanner") != nullptr)
                note.tieStop = true;

            for (const auto* child : element.getChildIterator())
            {
                // The first fingering that yields a digit is kept; one that yields 0 lets the
                // search go on.
                if (note.finger != 0)
                    break;
                if (!isNamed (*child, "Fingering"))
                    continue;
                const auto kind =
                    text::toLowerCase (childText (*child, "style") + " " + childText (*child, "subtype"));
                // String numbers and guitar fingerings use the same element but are not keyboard
                // fingers. The kind may stand in style or subtype, so both are searched.
                if (kind.contains ("string") || kind.contains ("guitar"))
                    continue;
                const auto* text = firstChildNamed (*child, "text");
                // The digit may be in a text child or directly inside the Fingering element.
                note.finger = parseFingerDigit (text != nullptr ? text->getAllSubText() : ownText (*child));
            }

            at.measure.notes.push_back (note);
            countImportedNote (score);
        });
}

void MuseScoreReader::readTempo (const juce::XmlElement& tempo)
{
    double perSecond = 0.0;
    // The first usable tempo in reading order is the tempo of the whole song.
    if (score.tempoSet || !parseDecimal (childText (tempo, "tempo"), perSecond))
        return;
    // The file gives beats per second: 2.0 is 120 a minute. A value outside 20 to 400 is passed
    // over without setting the flag, so a later one can still serve.
    const auto perMinute = perSecond * 60.0;
    if (perMinute >= 20.0 && perMinute <= 400.0)
    {
        score.tempo = perMinute;
        score.tempoSet = true;
    }
}

void MuseScoreReader::readVolta (const juce::XmlElement& spanner, const MuseScoreMeasure& at)
{
    const auto* volta = firstChildNamed (spanner, "Volta");
    // A Spanner without a Volta child starts nothing. The starting one already tells how far the
    // volta reaches.
    if (volta == nullptr)
        return;

    VoltaSpan span{ at.index, 1, parseVoltaEndings (childText (*volta, "endings")) };
    if (span.endings.empty())
        return;

    // The end is given as a distance from the start: whole measures, and a fraction that
    // reaches into one more.
    if (const auto* next = firstChildNamed (spanner, "next"))
        if (const auto* location = firstChildNamed (*next, "location"))
        {
            int32_t measures = 0;
            if (!parseInteger (childText (*location, "measures"), measures))
                measures = 0;
            // One whole measure and a fraction of a beat make a count of 2. The sum is held in 64
            // bits so that adding 1 to the largest 32-bit value can't overflow.
            auto count = (int64_t) measures;
            double fraction = 0.0;
            if (parseFraction (childText (*location, "fractions"), fraction) && fraction > 0.000000001)
                ++count;
            // A distance of zero or below still covers the starting measure, and no negative
            // number reaches the unsigned count.
            span.measureCount = (uint64_t) std::max<int64_t> (1, count);
        }
    voltas[at.staff.partIndex].push_back (std::move (span));
}

void MuseScoreReader::readOttava (const juce::XmlElement& spanner, double position)
{
    const auto* ottava = firstChildNamed (spanner, "Ottava");
    // As with voltas, only the spanner that holds the line itself is used.
    if (ottava == nullptr)
        return;

    // The end is given as whole measures from the start's measure and a distance from the
    // start's place in it; a line without one is left unread.
    const auto* next = firstChildNamed (spanner, "next");
    const auto* location = next != nullptr ? firstChildNamed (*next, "location") : nullptr;
    if (location == nullptr)
        return;
    int32_t measures = 0;
    if (!parseInteger (childText (*location, "measures"), measures))
        measures = 0;
    double beats = 0.0;
    if (!parseFraction (childText (*location, "fractions"), beats))
        beats = 0.0;
    // The beats are scaled because they are written in the staff's own time. Whole measures are
    // passed on as a count and need no scaling.
    octaves.addLineTo (position, measures, beats * stretch, ottavaShift (childText (*ottava, "subtype")));
}

namespace
{
/** A transposing instrument's interval; none when its semitones are missing or unreadable. */
Transposition readInstrumentTransposition (const juce::XmlElement& instrument)
{
    int32_t semitones = 0, steps = 0;
    if (!parseInteger (childText (instrument, "transposeChromatic"), semitones))
        return {};
    // Missing steps are passed on as no value, which differs from a stated 0.
    const bool stepsGiven = parseInteger (childText (instrument, "transposeDiatonic"), steps);
    return transposeBy (semitones, stepsGiven ? std::optional<int32_t> (steps) : std::nullopt);
}

/** Steps 4 to 6 of the root: the parts, their keyboard and drum-set flags, and the staff
    table. */
void readParts (MuseScoreReader& reader, const juce::XmlElement& scoreElement)
{
    // Runs on across parts: a staff without an id takes the previous one plus 1, so two parts of
    // two such staves get ids 1 to 4.
    int64_t previousId = 0; // the first staff of the file defaults to 1
    forEachChildNamed (
        scoreElement, "Part",
        [&] (const juce::XmlElement& partElement)
        {
            // Parts, voltas and transpositions are parallel lists under this index, so each part
            // must add one entry to all three, even when it has nothing to put there.
            const auto partIndex = (uint64_t) reader.score.parts.size();
            reader.score.parts.emplace_back();
            reader.voltas.emplace_back();
            reader.transpositions.emplace_back();
            auto& part = reader.score.parts.back();

            // Gathers the names of the part and its instrument into one string, as a keyboard may
            // be recognisable from any one of them.
            auto name = childText (partElement, "trackName");
            bool drumSet = false;
            if (const auto* instrument = firstChildNamed (partElement, "Instrument"))
            {
                name << " " << childText (*instrument, "instrumentId") << " "
                     << childText (*instrument, "longName") << " " << childText (*instrument, "trackName");
                // A useDrumset element that is present but empty counts as a drum set; only "0"
                // turns it off.
                drumSet = firstChildNamed (*instrument, "useDrumset") != nullptr
                          && childText (*instrument, "useDrumset") != "0";
                reader.transpositions.back() = readInstrumentTransposition (*instrument);
            }
            part.keyboard =
                containsAny (text::toLowerCase (name), { "keyboard.", "piano", "klavier", "clavier",
                                                         "harpsichord", "cembalo", "clavecin" });

            // Starts again in each part: notes carry this number within the part, while the ids
            // look up staves across the file.
            int32_t staffNumber = 0;
            forEachChildNamed (partElement, "Staff",
                               [&] (const juce::XmlElement& staff)
                               {
                                   int32_t declared = 0;
                                   const auto id = integerAttribute (staff, "id", declared)
                                                       ? (int64_t) declared
                                                       : previousId + 1;
                                   previousId = id;

                                   const auto* staffType = firstChildNamed (staff, "StaffType");
                                   // A staff without a type or group counts as pitched, so its
                                   // notes are kept.
                                   const auto pitched =
                                       staffType == nullptr || !staffType->hasAttribute ("group")
                                       || staffType->getStringAttribute ("group") == "pitched";
                                   ++staffNumber;
                                   // Ids past 32 bits cannot be named by the music's staves.
                                   if (id >= std::numeric_limits<int32_t>::min()
                                       && id <= std::numeric_limits<int32_t>::max())
                                       reader.staves[(int32_t) id] =
                                           StaffInfo{ partIndex, staffNumber, pitched && !drumSet };
                               });
            // A part that lists no staves still counts as having one.
            part.staves = std::max (1, staffNumber);
        });

    if (reader.score.parts.empty())
        fail (tr ("Partition MuseScore sans partie."));
}

/** Step 8 of the root: each volta's numbers on the measures it covers, within the part.
    Ending numbers lie in 1..99, so the spans are counted per number where they open and close
    and the measures are walked once: any number of spans over the whole piece costs one pass. */
void spreadVoltas (MuseScoreReader& reader)
{
    // Slots 0 to 99, so that an ending number is its own index; slot 0 stays unused.
    constexpr size_t numbers = 100;
    for (size_t p = 0; p < reader.voltas.size(); ++p)
    {
        auto& measures = reader.score.parts[p].measures;
        if (reader.voltas[p].empty() || measures.empty())
            continue;

        // One row more than there are measures, so a span reaching the last measure has a row to
        // close in.
        std::vector<std::array<int32_t, numbers>> change (measures.size() + 1,
                                                          std::array<int32_t, numbers>{});
        for (const auto& span : reader.voltas[p])
        {
            if (span.firstMeasure >= measures.size())
                continue;
            // The count is cut to the measures left before it is added, so even a huge one can't
            // wrap the sum.
            const auto end = span.firstMeasure
                             + std::min<uint64_t> (span.measureCount, measures.size() - span.firstMeasure);
            for (const auto number : span.endings)
                if (number > 0 && (size_t) number < numbers)
                {
                    // Ending 1 over measures 4 and 5 adds 1 in row 4 and takes it away in row 6,
                    // the first measure past the span.
                    ++change[span.firstMeasure][(size_t) number];
                    --change[end][(size_t) number];
                }
        }

        // Holds how many spans of each number cover the current measure. Where two overlap the sum
        // stays above 0 until both have closed.
        std::array<int32_t, numbers> open{};
        for (size_t i = 0; i < measures.size(); ++i)
            for (size_t number = 1; number < numbers; ++number)
                if ((open[number] += change[i][number]) > 0)
                    measures[i].endings.insert ((int32_t) number);
    }
}

juce::String lastMetaTag (const juce::XmlElement& scoreElement, const char* name)
{
    juce::String text;
    forEachChildNamed (scoreElement, "metaTag",
                       [&] (const juce::XmlElement& tag)
                       {
                           // A tag that appears more than once overwrites the earlier ones, even
                           // with an empty text.
                           if (tag.getStringAttribute ("name") == name)
                               text = tag.getAllSubText();
                       });
    return oneLine (text);
}

/** The title written in the frames above the music: the last VBox of the first staff that
    holds a Text of style Title. */
juce::String frameTitle (const juce::XmlElement& scoreElement)
{
    juce::String title;
    if (const auto* staff = firstChildNamed (scoreElement, "Staff"))
        forEachChildNamed (*staff, "VBox",
                           [&] (const juce::XmlElement& frame)
                           {
                               for (const auto* text : frame.getChildIterator())
                                   if (isNamed (*text, "Text")
                                       && text::toLowerCase (childText (*text, "style")) == "title")
                                   {
                                       const auto written = oneLine (childText (*text, "text"));
                                       if (written.isNotEmpty())
                                       {
                                           title = written;
                                           // Leaves only the current frame, with its first title
                                           // that is not empty. A later frame may still replace
                                           // it.
                                           break;
                                       }
                                   }
                           });
    return title;
}
} // namespace

Song readMuseScoreRoot (MuseScoreReader& reader, const juce::XmlElement& root, const juce::String& fileName)
{
    if (!isNamed (root, "museScore"))
        fail (tr ("Ce fichier n'est pas une partition MuseScore (élément museScore attendu)."));

    const auto version = root.getStringAttribute ("version");
    int32_t major = 0;
    // Only the part before the first dot is compared: "3.02" gives 3. An unreadable version is
    // refused like an old one.
    if (!parseInteger (version.upToFirstOccurrenceOf (".", false, false), major) || major <= 1)
        fail (i18n::translateWithArgs ("Version de MuseScore non gérée : %1 (2.x, 3.x et 4.x seulement).",
                                       { version }));
    reader.majorVersion = major;

    const auto* scoreElement = firstChildNamed (root, "Score");
    if (scoreElement == nullptr)
        fail (tr ("Partition MuseScore vide (élément Score absent)."));

    double division = 0.0;
    // A missing or non-positive division keeps the reader's own value; it divides every version 2
    // tick, so 0 must not get through.
    if (parseDecimal (childText (*scoreElement, "Division"), division) && division > 0.0)
        reader.division = division;

    // Must be known before the staves are read, since readKeySig decides by it whether to convert
    // a written key.
    if (const auto* style = firstChildNamed (*scoreElement, "Style"))
        reader.concertPitch = childText (*style, "concertPitch") == "1";

    // Fills the staff table and the lists for each part that the loop below and readStaff index
    // into.
    readParts (reader, *scoreElement);

    for (const auto* staff : scoreElement->getChildIterator())
    {
        int32_t id = 0;
        // Staff elements without a readable id, or with one that no part declared, are skipped.
        if (!isNamed (*staff, "Staff") || !integerAttribute (*staff, "id", id))
            continue;
        if (const auto found = reader.staves.find (id); found != reader.staves.end())
            reader.readStaff (*staff, found->second);
    }

    // Needs the final number of measures and all collected spans, so it can't run staff by staff.
    spreadVoltas (reader);

    // The title comes from the metadata, else from a frame above the music, else from the file
    // name.
    auto title = lastMetaTag (*scoreElement, "workTitle");
    if (title.isEmpty())
        title = frameTitle (*scoreElement);
    if (title.isEmpty())
        title = fileName;

    // Flattening gets the message for a score without notes. The composer is set afterwards,
    // directly on the finished song, and is empty if the file names none.
    auto song = flattenImportedScore (reader.score, title, tr ("Aucune note dans ce fichier MuseScore."));
    song.composer = lastMetaTag (*scoreElement, "composer");
    return song;
}
} // namespace mv::score
