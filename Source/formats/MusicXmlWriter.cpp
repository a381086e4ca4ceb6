/*
 * Turns a song into MusicXML text in two passes. The first groups notes into chords and voices for
 * each staff, then walks the measures in time order, recording rests, notes, cursor moves and
 * marks as a flat list of items, while a running greatest common divisor is kept of their tick
 * counts. The second pass streams the header and then the items; it has to come last because the
 * divisions value near the top depends on the durations in the whole score. Positions are integer
 * ticks from the moment beats are rounded, so measure and voice arithmetic is exact. What cannot
 * be carried over unchanged is reported as lines in an optional list of losses.
 */
#include "formats/MusicXmlWriter.h"

#include "formats/ExportXmlStream.h"
#include "formats/HarmonyDegrees.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/Accidentals.h"
#include "song/NotesAsWritten.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace mv::editor
{
namespace
{
// Rows must stay in descending order, because splitGreedily takes the longest value first. Each
// length is a multiple of the last row, 420, so a multiple of 420 splits with nothing left over.
constexpr std::array<NoteType, 11> plainTypes{ { { 26880, "whole", 0, false },
                                                 { 20160, "half", 1, false },
                                                 { 13440, "half", 0, false },
                                                 { 10080, "quarter", 1, false },
                                                 { 6720, "quarter", 0, false },
                                                 { 5040, "eighth", 1, false },
                                                 { 3360, "eighth", 0, false },
                                                 { 2520, "16th", 1, false },
                                                 { 1680, "16th", 0, false },
                                                 { 840, "32nd", 0, false },
                                                 { 420, "64th", 0, false } } };

// Each length is two thirds of the plain value of the same name: a quarter of 6720 becomes 4480.
// They descend too, and are multiples of 1120, the last row.
constexpr std::array<NoteType, 5> tripletTypes{ { { 17920, "whole", 0, true },
                                                  { 8960, "half", 0, true },
                                                  { 4480, "quarter", 0, true },
                                                  { 2240, "eighth", 0, true },
                                                  { 1120, "16th", 0, true } } };

// Bounds the item list and the output when a stray note or mark lies extremely far into the song;
// writeScore reports the cut as a loss.
constexpr int maxMeasures = 100000;
constexpr const char* doctype =
    "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
    "\"http://www.musicxml.org/dtds/partwise.dtd\">";

// The returned pointer refers to a row of the table itself. With the two constant tables it stays
// valid for the whole run, which lets pieces and items keep it without owning it.
template <size_t size>
const NoteType* exactRow (const std::array<NoteType, size>& table, int64_t ticks)
{
    for (const auto& row : table)
        if (row.ticks == ticks)
            return &row;
    return nullptr;
}

// Appends pieces from longest to shortest until less than the smallest row is left. That remainder
// would be dropped, so callers must first check that ticks is a multiple of the last row. With the
// plain table, 8400 gives a quarter (6720) and a 16th (1680).
template <size_t size>
void splitGreedily (const std::array<NoteType, size>& table, int64_t ticks, std::vector<NotePiece>& pieces)
{
    for (const auto& row : table)
        for (; ticks >= row.ticks; ticks -= row.ticks)
            pieces.push_back ({ row.ticks, &row });
}

// Appends without clearing, so a reused vector must be emptied by the caller. For a positive
// length the pieces add up exactly to ticks. Order of choice matters: 3360 is both a plain eighth
// and three times 1120, and comes out as the single eighth; 5600 is no multiple of 420 and becomes
// triplet pieces of 4480 and 1120. A length that fits neither grid, such as 1000, stays one piece
// with a null type. Zero adds nothing.
void appendNoteTypes (int64_t ticks, std::vector<NotePiece>& pieces)
{
    if (auto* row = exactRow (plainTypes, ticks))
        pieces.push_back ({ ticks, row });
    else if (auto* triplet = exactRow (tripletTypes, ticks))
        pieces.push_back ({ ticks, triplet });
    else if (ticks % 420 == 0)
        splitGreedily (plainTypes, ticks, pieces);
    else if (ticks % 1120 == 0)
        splitGreedily (tripletTypes, ticks, pieces);
    else
        pieces.push_back ({ ticks, nullptr });
}

// The tolerance of a thousandth of a tick absorbs floating-point error: a third of a beat lands on
// 2240 and is not counted, while an eleventh of a beat, about 610.9 ticks, is.
bool offGrid (double beats)
{
    const auto ticks = beats * (double) ticksPerQuarter;
    return std::isfinite (ticks) && std::abs (ticks - std::round (ticks)) > 0.001;
}

/** Where a note sounds on the grid: at least one tick long. */
int64_t noteStartTick (const SongNote& note) { return beatsToTicks (note.start); }
// Rounds the end itself instead of adding a rounded length to the start, so a note ending on the
// beat where another starts gets the same tick and the two do not overlap by a rounding step. The
// one-tick minimum keeps zero-length notes from producing empty segments.
int64_t noteEndTick (const SongNote& note)
{
    return std::max (beatsToTicks (note.start + note.length), noteStartTick (note) + 1);
}

/** The alteration of the signs at `p` (any number of #, b, their signs and the double ones),
    moving `p` past them. */
int readAlterationSigns (juce::String::CharPointerType& p)
{
    int alter = 0;
    // The string's terminating zero matches no sign, so the loop also stops at the end of the
    // text. In "Bb7b9" read after the B, it takes one flat and stops at the 7; the later flat
    // stays in the quality.
    for (;; ++p)
    {
        const auto c = *p;
        if (c == '#' || c == 0x266f)
            ++alter;
        else if (c == 'b' || c == 0x266d)
            --alter;
        else if (c == 0x1d12a) // double sharp
            alter += 2;
        else if (c == 0x1d12b) // double flat
            alter -= 2;
        else
            return alter;
    }
}

/** Step letter, alteration and octave of a note as the song model spells it. */
struct WrittenPitch
{
    char step;
    int alter;
    int octave;
};

// Removes the alteration from the pitch to find the white key that names the step, then takes
// letter and octave from that key, not from the sounding pitch. Pitch 60 with alteration 1 has
// natural 59, hence B sharp in octave 3; pitch 61 with alteration 1 has natural 60, hence C sharp
// in octave 4.
WrittenPitch writtenPitch (const SongNote& note, int keyFifths)
{
    static constexpr const char* letters = "CCDDEFFGGAAB";
    int alter = noteAlteration (note, keyFifths, NoteWriting::solfege);
    auto natural = (int64_t) note.pitch - alter;
    // A spelling whose natural is a black key or outside 0..127 has no usable step letter. The
    // fallback respells the note: white keys plain, black keys as a sharp in keys with zero or
    // more sharps and as a flat otherwise.
    if (natural < 0 || natural > 127 || isBlackKey ((int) natural))
    {
        alter = isBlackKey (note.pitch) ? (keyFifths >= 0 ? 1 : -1) : 0;
        natural = (int64_t) note.pitch - alter;
    }
    // The second modulo keeps the index within 0..11 even for a negative natural, where the
    // remainder operator in C++ would give a negative value.
    const auto pitchClass = (int) (((natural % 12) + 12) % 12);
    const auto octave = (int) ((natural - pitchClass) / 12 - 1);
    return { letters[pitchClass], alter, octave };
}

/** A real number with at most six significant digits, without exponent or trailing zeros. */
juce::String tempoText (double tempo)
{
    if (!std::isfinite (tempo) || tempo == 0.0)
        return "0";

    // Position of the leading digit: 120 gives 2 and therefore 3 decimals, 0.05 gives -2 and 7
    // decimals, so six significant digits remain in both cases.
    const auto magnitude = (int) std::floor (std::log10 (std::abs (tempo)));
    const int decimals = std::max (0, 5 - magnitude);
    // Fixed notation cannot drop digits left of the point, so larger numbers are rounded
    // beforehand: 1234567 has magnitude 6, unit 10, and becomes 1234570.
    if (magnitude > 5)
    {
        const auto unit = std::pow (10.0, magnitude - 5);
        tempo = std::round (tempo / unit) * unit;
    }

    // Large enough for the extremes of a double in fixed notation: about 309 digits before the
    // point, or some 330 characters for the smallest values. The result's error code is therefore
    // not checked.
    char buffer[400];
    const auto result =
        std::to_chars (buffer, buffer + sizeof (buffer), tempo, std::chars_format::fixed, decimals);
    std::string text (buffer, result.ptr);
    // Zeros may be removed only after a decimal point; without this test 100000 would shrink to 1.
    if (text.find ('.') != std::string::npos)
    {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return juce::String (text);
}

/** The writer's record of one element to stream, in document order. */
struct Item
{
    enum Kind : uint8_t
    {
        measureStart, // ref = measure index
        measureEnd,
        noChordHarmony, // ref = mark index
        harmony,
        words,
        rehearsal,
        rest,
        measureRest,
        forward,
        backup,
        note // ref = note index
    };

    // Bits that combine freely: a middle piece of a long note carries both ties, and its upper
    // chord notes inChord as well. Only a piece that begins where the chord begins gets
    // firstPiece, and fingering and foot signs depend on it.
    enum Flags : uint8_t
    {
        inChord = 1,
        tieStop = 2,
        tieStart = 4,
        firstPiece = 8
    };

    Kind kind;
    uint8_t flags = 0;
    // Counted from 1 as in MusicXML, while staff indexes in the writer count from 0; stays 0 on
    // items that belong to no staff.
    uint8_t staff = 0;
    // Null when the length has no single written value, or when the item is not a note or an
    // ordinary rest. Not owned: points into the constant tables.
    const NoteType* type = nullptr;
    int32_t voice = 0;
    // Which list this indexes depends on kind: measures, song.marks or song.notes. Unused kinds
    // leave it 0.
    int32_t ref = 0;
    int64_t ticks = 0; // duration or offset
};
} // namespace

// Rounds to the nearest tick, so with 6720 ticks to the quarter a third of a beat is exactly 2240.
// Infinite and NaN positions become 0 because converting them to an integer has no defined result.
int64_t beatsToTicks (double beats)
{
    if (!std::isfinite (beats))
        return 0;
    // Far beyond any song: keeps the arithmetic below within 64 bits.
    constexpr double limit = 1.0e15;
    return (int64_t) std::llround (std::clamp (beats * (double) ticksPerQuarter, -limit, limit));
}

// Zero ticks gives an empty list. The type pointers refer to constant tables, so the result may be
// kept as long as wanted.
std::vector<NotePiece> noteTypeFor (int64_t ticks)
{
    std::vector<NotePiece> pieces;
    appendNoteTypes (ticks, pieces);
    return pieces;
}

// Splits one staff into voices whose chords never overlap: each chord goes to the first voice that
// is already free at its start, and a new voice opens when none is. With chords at 0-26880 and
// 0-6720, the long one takes voice 0 and the short one voice 1; a chord at 6720-13440 then follows
// in voice 1. The chords keep pointers into song.notes, so the song must outlive the result and
// its note list must not change meanwhile.
std::vector<StaffVoice> collectStaffVoices (const Song& song, int hand)
{
    struct Placed
    {
        int64_t start, end;
        const SongNote* note;
    };
    std::vector<Placed> placed;
    for (const auto& note : song.notes)
        if (note.hand == hand)
            placed.push_back ({ noteStartTick (note), noteEndTick (note), &note });

    // Equal (start, end) pairs make one chord; starts ascend, longer chords first.
    std::stable_sort (placed.begin(), placed.end(),
                      [] (const Placed& a, const Placed& b)
                      {
                          if (a.start != b.start)
                              return a.start < b.start;
                          if (a.end != b.end)
                              return a.end > b.end;
                          return a.note->pitch < b.note->pitch;
                      });

    // One voice exists even for a staff without notes, which is what lets writeMeasure fill it
    // with rests. The lowest possible end marks it free for any start, including negative ones.
    std::vector<StaffVoice> voices (1);
    std::vector<int64_t> voiceEnds (1, std::numeric_limits<int64_t>::min());

    for (size_t i = 0; i < placed.size();)
    {
        StaffChord chord{ placed[i].start, placed[i].end, {} };
        // The sort has put equal pairs next to each other, so one run forward gathers the whole
        // chord. The outer loop has no increment of its own; the first note matches its own chord,
        // so i moves on each time.
        for (; i < placed.size() && placed[i].start == chord.startTick && placed[i].end == chord.endTick; ++i)
            chord.notes.push_back (placed[i].note);

        size_t v = 0;
        // An end equal to the new start counts as free, so consecutive notes stay in one voice.
        while (v < voices.size() && voiceEnds[v] > chord.startTick)
            ++v;
        if (v == voices.size())
        {
            voices.emplace_back();
            voiceEnds.push_back (0);
        }
        voiceEnds[v] = chord.endTick;
        voices[v].chords.push_back (std::move (chord));
    }
    return voices;
}

// Splits a symbol into root, quality and bass: "Bb7b9/D" gives B with alteration -1, quality "7b9"
// and bass D. Only a capital A to G can open it; lower case and empty text give no result, and
// writeMarks then writes the mark as words.
std::optional<ChordSymbolParts> parseChordSymbol (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto root = p.getAndAdvance();
    if (root < 'A' || root > 'G')
        return std::nullopt;

    ChordSymbolParts parts;
    parts.rootStep = (char) root;
    parts.rootAlter = readAlterationSigns (p);

    const juce::String rest (p);
    parts.quality = rest;

    // Only the last slash can introduce a bass, and only if a letter and its signs are all that
    // follow it. Thus "C6/9" keeps the quality "6/9", while "C6/9/E" has quality "6/9" and bass E.
    const auto slash = rest.lastIndexOfChar ('/');
    if (slash >= 0)
    {
        const auto bassText = rest.substring (slash + 1);
        auto bass = bassText.getCharPointer();
        const auto letter = bass.getAndAdvance();
        if (letter >= 'A' && letter <= 'G')
        {
            const auto alter = readAlterationSigns (bass);
            if (bass.isEmpty())
            {
                parts.bassStep = (char) letter;
                parts.bassAlter = alter;
                parts.quality = rest.substring (0, slash);
            }
        }
    }
    return parts;
}

/** The state of one export: measures are collected as items, then streamed. */
class MusicXmlWriter
{
public:
    MusicXmlWriter (const Song& s, const juce::String& r, juce::StringArray* l, const juce::String& f)
        : song (s)
        , rights (r)
        , footer (f)
        , losses (l)
    {
        // At least one tick, since writeScore divides by it. Four beats make 26880.
        measureTicks = std::max<int64_t> (1, beatsToTicks (song.beatsPerBar()));
        staffCount = song.hasPedalNotes() ? 3 : 2;
    }

    juce::String writeScore();

private:
    void writeMeasure (int64_t index);
    void writeMarks (int64_t measureStart, int64_t measureEnd);
    void writeNote (const StaffChord& chord, int64_t from, int64_t to, int32_t voice, uint8_t staff);
    void writeGap (int64_t from, int64_t to, bool asRests, int32_t voice, uint8_t staff);
    void addScaledElement (Item item);

    void streamHeader (ExportXmlStream& xml) const;
    void streamAttributes (ExportXmlStream& xml) const;
    void streamItem (ExportXmlStream& xml, const Item& item) const;
    void streamDuration (ExportXmlStream& xml, const char* tag, int64_t ticks) const;
    void streamTypeOf (ExportXmlStream& xml, const NoteType* type) const;
    // Callers may pass no list; the export is then the same and the losses go unreported.
    void addLoss (const juce::String& line) const
    {
        if (losses != nullptr)
            losses->add (line);
    }

    const Song& song;
    const juce::String& rights;
    const juce::String& footer;
    juce::StringArray* losses;

    int64_t measureTicks = 1;
    int staffCount = 2;
    std::array<std::vector<StaffVoice>, 3> staffVoices;
    int offGridNotes = 0;
    int unreadableChords = 0;

    // Every element whose text is a tick count shares this divisor (the rescaling).
    int64_t divisor = ticksPerQuarter;
    std::vector<Item> items;
    // Parallel to song.marks, same index, so that each mark is rounded once and measure count and
    // placement agree.
    std::vector<int64_t> markTicks;
    size_t nextMark = 0;
    std::vector<NotePiece> pieces; // reused by each segment
};

// Items with a tick count must be added here, not pushed directly, or the later division by
// divisor could truncate. Starting from one quarter, durations of 3360 and 26880 bring the divisor
// to 3360: divisions becomes 2, the durations 1 and 8. A count of 0 leaves the divisor unchanged.
void MusicXmlWriter::addScaledElement (Item item)
{
    divisor = std::gcd (divisor, item.ticks);
    items.push_back (item);
}

// Order matters: voices and mark ticks must exist before the measures are collected, and all
// measures must be collected before anything is streamed, because only then is the divisor final.
juce::String MusicXmlWriter::writeScore()
{
    for (int hand = 0; hand < staffCount; ++hand)
        staffVoices[(size_t) hand] = collectStaffVoices (song, hand);

    int64_t lastTick = 0;
    for (const auto& note : song.notes)
    {
        lastTick = std::max (lastTick, beatsToTicks (note.start + note.length));
        if (offGrid (note.start) || offGrid (note.length))
            ++offGridNotes;
    }
    markTicks.reserve (song.marks.size());
    for (const auto& mark : song.marks)
    {
        markTicks.push_back (beatsToTicks (mark.beat));
        // A measure holds ticks up to but not including its end, so a mark exactly on a barline
        // needs the next measure; the extra tick makes the count include it.
        lastTick = std::max (lastTick, markTicks.back() + 1);
    }

    // Rounds up: with measures of 26880 ticks, a last tick of 30000 gives 2. An empty song still
    // gets one measure, of rests.
    auto measureCount = std::max<int64_t> (1, (lastTick + measureTicks - 1) / measureTicks);
    if (measureCount > maxMeasures)
    {
        addLoss (i18n::translate ("morceau trop long pour MusicXML"));
        measureCount = maxMeasures;
    }

    items.reserve ((size_t) measureCount * 4 + song.notes.size() * 2 + song.marks.size());
    for (int64_t m = 0; m < measureCount; ++m)
        writeMeasure (m);

    if (offGridNotes > 0)
        addLoss (i18n::translateWithArgs ("%1 notes hors de la grille de 6720 tics par noire, arrondies",
                                          { juce::String (offGridNotes) }));
    // Counted by writeMarks during the measure loop, so this test cannot move above it.
    if (unreadableChords > 0)
        addLoss (i18n::translateWithArgs ("%1 symboles d'accord illisibles, écrits en texte",
                                          { juce::String (unreadableChords) }));
    // Written as a negated range so that a NaN tempo, which fails both comparisons, is reported
    // too.
    if (!(song.tempo >= 20.0 && song.tempo <= 400.0))
        addLoss (i18n::translate ("tempo hors de 20 à 400 : écrit, mais non relu par Quenbrel Piano"));

    ExportXmlStream xml (doctype, 4096 + items.size() * 256);
    streamHeader (xml);
    for (const auto& item : items)
        streamItem (xml, item);
    return xml.finish();
}

// Writes marks first, then the voices one after another, each starting again from the barline.
// Measures must be requested in ascending order, since each voice remembers the first chord that
// has not yet ended.
void MusicXmlWriter::writeMeasure (int64_t index)
{
    const auto measureStart = index * measureTicks;
    const auto measureEnd = measureStart + measureTicks;
    items.push_back ({ Item::measureStart, 0, 0, nullptr, 0, (int32_t) index, 0 });

    writeMarks (measureStart, measureEnd);

    bool firstVoice = true;
    int64_t reached = measureStart;
    for (int staffIndex = 0; staffIndex < staffCount; ++staffIndex)
    {
        const auto staff = (uint8_t) (staffIndex + 1);
        auto& voices = staffVoices[(size_t) staffIndex];
        for (size_t v = 0; v < voices.size(); ++v)
        {
            auto& voice = voices[v];
            auto& chords = voice.chords;
            // Skips only chords that ended by the barline. One still sounding stays current and is
            // written again in this measure, clipped and tied.
            while (voice.nextChord < (int64_t) chords.size()
                   && chords[(size_t) voice.nextChord].endTick <= measureStart)
                ++voice.nextChord;

            const bool hasMusic = voice.nextChord < (int64_t) chords.size()
                                  && chords[(size_t) voice.nextChord].startTick < measureEnd;
            // Further voices appear only in measures where they sound; the first voice of each
            // staff is always written, so no staff is left without content.
            if (v > 0 && !hasMusic)
                continue;

            // MusicXML keeps one time cursor for the whole part. It is moved back by the distance
            // the previous voice really covered, which may be less than a measure because further
            // voices are not filled to the end.
            if (!firstVoice)
                addScaledElement ({ Item::backup, 0, 0, nullptr, 0, 0, reached - measureStart });
            firstVoice = false;

            // The first voices of the staves are numbered 1, 5 and 9, so players on different
            // staves do not share a voice number there.
            const auto voiceNumber = (int32_t) (4 * staffIndex + (int) v + 1);
            if (!hasMusic)
            {
                addScaledElement ({ Item::measureRest, 0, staff, nullptr, voiceNumber, 0, measureTicks });
                reached = measureEnd;
                continue;
            }

            auto position = measureStart;
            for (auto c = (size_t) voice.nextChord; c < chords.size() && chords[c].startTick < measureEnd;
                 ++c)
            {
                const auto from = std::max (chords[c].startTick, measureStart);
                const auto to = std::min (chords[c].endTick, measureEnd);
                if (from > position)
                    writeGap (position, from, v == 0, voiceNumber, staff);
                writeNote (chords[c], from, to, voiceNumber, staff);
                position = to;
            }
            // The first voice must account for the full measure in visible rests; the others
            // simply stop after their last chord.
            if (v == 0 && position < measureEnd)
            {
                writeGap (position, measureEnd, true, voiceNumber, staff);
                position = measureEnd;
            }
            reached = position;
        }
    }

    items.push_back ({ Item::measureEnd, 0, 0, nullptr, 0, 0, 0 });
}

// Takes marks from where the previous measure stopped until one reaches this measure's end, so the
// marks are expected in ascending beat order. They are added while the cursor is at the barline,
// which is why their offset is counted from there.
void MusicXmlWriter::writeMarks (int64_t measureStart, int64_t measureEnd)
{
    for (; nextMark < song.marks.size() && markTicks[nextMark] < measureEnd; ++nextMark)
    {
        const auto& mark = song.marks[nextMark];
        auto kind = Item::words;
        if (mark.kind == SongMark::chordSymbol)
        {
            if (mark.text == "N.C." || mark.text == "NC")
                kind = Item::noChordHarmony;
            else if (parseChordSymbol (mark.text))
                kind = Item::harmony;
            else
                ++unreadableChords;
        }
        else if (mark.kind == SongMark::rehearsalMark)
        {
            kind = Item::rehearsal;
        }

        const auto offset = markTicks[nextMark] - measureStart;
        // A mark lying before this measure, for instance at a negative beat, is placed on the
        // barline instead of getting a negative offset.
        addScaledElement ({ kind, 0, 1, nullptr, 0, (int32_t) nextMark, offset < 1 ? 0 : offset });
    }
}

// Silence in a staff's first voice is printed as rests, split like notes; in further voices it is
// an invisible forward move, so the staff is not cluttered with a second set of rests.
void MusicXmlWriter::writeGap (int64_t from, int64_t to, bool asRests, int32_t voice, uint8_t staff)
{
    if (!asRests)
    {
        addScaledElement ({ Item::forward, 0, staff, nullptr, voice, 0, to - from });
        return;
    }

    pieces.clear();
    appendNoteTypes (to - from, pieces);
    for (const auto& piece : pieces)
        addScaledElement ({ Item::rest, 0, staff, piece.type, voice, 0, piece.ticks });
}

// Writes the part of a chord between from and to, both already clipped to the measure. In measures
// of 26880, a chord at 20160-33600 becomes a quarter with a tie start, then in the next measure a
// quarter with a tie stop.
void MusicXmlWriter::writeNote (const StaffChord& chord, int64_t from, int64_t to, int32_t voice,
                                uint8_t staff)
{
    pieces.clear();
    appendNoteTypes (to - from, pieces);

    auto pieceStart = from;
    for (const auto& piece : pieces)
    {
        const auto pieceEnd = pieceStart + piece.ticks;
        uint8_t flags = 0;
        // Compared with the chord's own start, not with from, so a piece continuing over a barline
        // also counts as tied.
        if (pieceStart > chord.startTick)
            flags |= Item::tieStop;
        else
            flags |= Item::firstPiece;
        if (pieceEnd < chord.endTick)
            flags |= Item::tieStart;

        // All notes of a piece come before the next piece. The first advances the cursor and the
        // rest, marked inChord, share its onset.
        for (size_t n = 0; n < chord.notes.size(); ++n)
        {
            // Valid because the chord pointers were taken from this same song's note list.
            const auto index = (int32_t) (chord.notes[n] - song.notes.data());
            addScaledElement ({ Item::note, (uint8_t) (flags | (n > 0 ? Item::inChord : 0)), staff,
                                piece.type, voice, index, piece.ticks });
        }
        pieceStart = pieceEnd;
    }
}

// Leaves score-partwise and part open so that the measures nest inside them. The order of the
// blocks follows the MusicXML schema, and readers that validate reject another one.
void MusicXmlWriter::streamHeader (ExportXmlStream& xml) const
{
    xml.open ("score-partwise");
    xml.attribute ("version", "4.0");

    if (song.title.isNotEmpty())
    {
        xml.open ("work");
        xml.leaf ("work-title", song.title);
        xml.close();
        xml.leaf ("movement-title", song.title);
    }

    xml.open ("identification");
    if (song.composer.isNotEmpty())
    {
        xml.open ("creator");
        xml.attribute ("type", "composer");
        xml.text (song.composer);
        xml.close();
    }
    if (rights.isNotEmpty())
        xml.leaf ("rights", rights);
    xml.open ("encoding");
    xml.leaf ("software", productName);
    xml.leaf ("encoding-date", juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    xml.close();
    xml.close();

    if (footer.isNotEmpty())
    {
        xml.open ("credit");
        xml.attribute ("page", "1");
        xml.leaf ("credit-type", "rights");
        xml.open ("credit-words");
        xml.attribute ("justify", "center");
        xml.attribute ("valign", "bottom");
        xml.text (footer);
        xml.close();
        xml.close();
    }

    xml.open ("part-list");
    xml.open ("score-part");
    xml.attribute ("id", "P1");
    const bool organ = song.hasPedalNotes() || song.instrument == "organ";
    xml.leaf ("part-name", organ ? i18n::translate ("Orgue") : i18n::translate ("Piano"));
    xml.close();
    xml.close();

    xml.open ("part");
    xml.attribute ("id", "P1");
}

// Written once, in the first measure. The division for divisions is exact because the divisor
// began as one quarter and only ever shrinks to a factor of itself.
void MusicXmlWriter::streamAttributes (ExportXmlStream& xml) const
{
    xml.open ("attributes");
    xml.leaf ("divisions", ticksPerQuarter / divisor);
    xml.open ("key");
    xml.leaf ("fifths", (int64_t) std::clamp (song.keyFifths, -7, 7));
    xml.close();
    xml.open ("time");
    xml.leaf ("beats", (int64_t) song.timeSignatureNumerator());
    xml.leaf ("beat-type", (int64_t) song.timeSignatureDenominator());
    xml.close();
    xml.leaf ("staves", (int64_t) staffCount);
    for (int staff = 1; staff <= staffCount; ++staff)
    {
        xml.open ("clef");
        xml.attribute ("number", (int64_t) staff);
        xml.leaf ("sign", staff == 1 ? "G" : "F");
        xml.leaf ("line", staff == 1 ? "2" : "4");
        xml.close();
    }
    xml.close();

    // One text serves both the printed metronome and the playback sound element, so the two cannot
    // differ by rounding.
    const auto tempo = tempoText (song.tempo);
    xml.open ("direction");
    xml.attribute ("placement", "above");
    xml.open ("direction-type");
    xml.open ("metronome");
    xml.leaf ("beat-unit", "quarter");
    xml.leaf ("per-minute", tempo);
    xml.close();
    xml.close();
    xml.leaf ("staff", "1");
    xml.open ("sound");
    xml.attribute ("tempo", tempo);
    xml.close();
    xml.close();
}

// Exact for each item, since addScaledElement folded its ticks into the divisor beforehand.
void MusicXmlWriter::streamDuration (ExportXmlStream& xml, const char* tag, int64_t ticks) const
{
    xml.leaf (tag, ticks / divisor);
}

// With a null type only the duration tells the length. For triplets the type names the plain value
// and the modification says three in the time of two.
void MusicXmlWriter::streamTypeOf (ExportXmlStream& xml, const NoteType* type) const
{
    if (type == nullptr)
        return;
    xml.leaf ("type", type->type);
    for (int d = 0; d < type->dots; ++d)
        xml.empty ("dot");
    if (type->triplet)
    {
        xml.open ("time-modification");
        xml.leaf ("actual-notes", "3");
        xml.leaf ("normal-notes", "2");
        xml.close();
    }
}

void MusicXmlWriter::streamItem (ExportXmlStream& xml, const Item& item) const
{
    switch (item.kind)
    {
        case Item::measureStart:
            xml.open ("measure");
            xml.attribute ("number", (int64_t) item.ref + 1);
            if (item.ref == 0)
                streamAttributes (xml);
            break;

        case Item::measureEnd:
            xml.close();
            break;

        case Item::noChordHarmony:
            xml.open ("harmony");
            // A harmony needs a root even when there is no chord; the empty text attribute keeps
            // this placeholder C from being printed.
            xml.open ("root");
            xml.open ("root-step");
            xml.attribute ("text", "");
            xml.text ("C");
            xml.close();
            xml.close();
            xml.open ("kind");
            xml.attribute ("text", "N.C.");
            xml.text ("none");
            xml.close();
            streamDuration (xml, "offset", item.ticks);
            xml.close();
            break;

        case Item::harmony:
        {
            // Dereferenced without a test because writeMarks chose this kind only after the same
            // text had parsed.
            const auto parts = *parseChordSymbol (song.marks[(size_t) item.ref].text);
            const char step[2] = { parts.rootStep, 0 };
            xml.open ("harmony");
            xml.open ("root");
            xml.leaf ("root-step", step);
            if (parts.rootAlter != 0)
                xml.leaf ("root-alter", (int64_t) parts.rootAlter);
            xml.close();
            // The kind and degrees make the chord for programs that read them alone ("ma7#11" is
            // a major seventh with a sharp eleventh); the kind's text keeps the symbol as written,
            // so its degrees are not printed again. "other" only where no kind makes it.
            const auto split = score::splitQuality (parts.quality);
            xml.open ("kind");
            xml.attribute ("text", parts.quality);
            xml.text (split ? split->kind : "other");
            xml.close();
            if (parts.bassStep != 0)
            {
                const char bass[2] = { parts.bassStep, 0 };
                xml.open ("bass");
                xml.leaf ("bass-step", bass);
                if (parts.bassAlter != 0)
                    xml.leaf ("bass-alter", (int64_t) parts.bassAlter);
                xml.close();
            }
            if (split)
                for (const auto& degree : split->degrees)
                {
                    // Indexed by degree.type, so the order of these words must follow the values
                    // of that type.
                    static const char* const types[] = { "add", "alter", "subtract" };
                    xml.open ("degree");
                    xml.attribute ("print-object", "no");
                    xml.leaf ("degree-value", (int64_t) degree.value);
                    xml.leaf ("degree-alter", (int64_t) degree.alter);
                    xml.leaf ("degree-type", types[degree.type]);
                    xml.close();
                }
            streamDuration (xml, "offset", item.ticks);
            xml.close();
            break;
        }

        case Item::words:
        case Item::rehearsal:
        {
            const auto& text = song.marks[(size_t) item.ref].text;
            const auto* tag = item.kind == Item::words ? "words" : "rehearsal";
            xml.open ("direction");
            xml.attribute ("placement", "above");
            xml.open ("direction-type");
            if (text.isEmpty())
                xml.empty (tag);
            else
                xml.leaf (tag, text);
            xml.close();
            streamDuration (xml, "offset", item.ticks);
            xml.leaf ("staff", "1");
            xml.close();
            break;
        }

        case Item::rest:
            xml.open ("note");
            xml.empty ("rest");
            streamDuration (xml, "duration", item.ticks);
            xml.leaf ("voice", (int64_t) item.voice);
            streamTypeOf (xml, item.type);
            xml.leaf ("staff", (int64_t) item.staff);
            xml.close();
            break;

        case Item::measureRest:
            xml.open ("note");
            xml.open ("rest");
            // Marks a rest for the full measure whatever the metre, so no note type is written.
            xml.attribute ("measure", "yes");
            xml.close();
            streamDuration (xml, "duration", item.ticks);
            xml.leaf ("voice", (int64_t) item.voice);
            xml.leaf ("staff", (int64_t) item.staff);
            xml.close();
            break;

        case Item::forward:
            xml.open ("forward");
            streamDuration (xml, "duration", item.ticks);
            xml.leaf ("voice", (int64_t) item.voice);
            xml.leaf ("staff", (int64_t) item.staff);
            xml.close();
            break;

        case Item::backup:
            xml.open ("backup");
            streamDuration (xml, "duration", item.ticks);
            xml.close();
            break;

        case Item::note:
        {
            const auto& note = song.notes[(size_t) item.ref];
            const auto pitch = writtenPitch (note, song.keyFifths);
            const char step[2] = { pitch.step, 0 };
            const bool tieStop = (item.flags & Item::tieStop) != 0;
            const bool tieStart = (item.flags & Item::tieStart) != 0;

            // The children follow the order the schema fixes: chord, pitch, duration, tie, voice,
            // type, staff, notations.
            xml.open ("note");
            if ((item.flags & Item::inChord) != 0)
                xml.empty ("chord");
            xml.open ("pitch");
            xml.leaf ("step", step);
            if (pitch.alter != 0)
                xml.leaf ("alter", (int64_t) pitch.alter);
            xml.leaf ("octave", (int64_t) pitch.octave);
            xml.close();
            streamDuration (xml, "duration", item.ticks);
            // The tie elements concern sound; the tied elements further down draw the curve. A
            // middle piece has both, stop before start.
            for (const auto& [present, type] : { std::pair (tieStop, "stop"), std::pair (tieStart, "start") })
                if (present)
                {
                    xml.open ("tie");
                    xml.attribute ("type", type);
                    xml.close();
                }
            xml.leaf ("voice", (int64_t) item.voice);
            streamTypeOf (xml, item.type);
            xml.leaf ("staff", (int64_t) item.staff);

            // Only the piece where the note is struck shows its fingering or foot sign; tied
            // continuations would otherwise repeat it.
            const bool first = (item.flags & Item::firstPiece) != 0;
            const bool fingering = first && note.finger >= 1 && note.finger <= 5;
            const bool foot = first && note.foot >= 1 && note.foot <= 4;
            if (tieStop || tieStart || fingering || foot)
            {
                xml.open ("notations");
                for (const auto& [present, type] :
                     { std::pair (tieStop, "stop"), std::pair (tieStart, "start") })
                    if (present)
                    {
                        xml.open ("tied");
                        xml.attribute ("type", type);
                        xml.close();
                    }
                if (fingering || foot)
                {
                    xml.open ("technical");
                    if (fingering)
                        xml.leaf ("fingering", (int64_t) note.finger);
                    if (foot)
                    {
                        // Foot values 1 to 4 mean toe above, heel above, toe below and heel below:
                        // odd is toe, and the first two go above the note.
                        xml.open (note.foot % 2 == 1 ? "toe" : "heel");
                        xml.attribute ("placement", note.foot <= 2 ? "above" : "below");
                        xml.close();
                    }
                    xml.close();
                }
                xml.close();
            }
            xml.close();
            break;
        }
    }
}

juce::String songToMusicXml (const Song& song, const juce::String& rights, juce::StringArray* losses,
                             const juce::String& footer)
{
    // The file is a page: a note held while the other hand strikes its key is written whole.
    if (const auto written = songAsWritten (song))
        return MusicXmlWriter (*written, rights, losses, footer).writeScore();
    return MusicXmlWriter (song, rights, losses, footer).writeScore();
}
} // namespace mv::editor
