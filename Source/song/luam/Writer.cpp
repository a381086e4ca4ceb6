/*
 * Turns a Song into Luam text from top to bottom and saves it to disk. The metre is settled first,
 * because its bar and beat lengths in ticks place the events, marks and notes written later. Notes
 * are not printed as they are met: they are checked, gathered by bar and hand, looked over for
 * overlaps of the same pitch, then printed bar by bar. Tallies of changed and dropped values are
 * kept on the way and become translated warnings for the caller. Small helpers shape numbers,
 * texts and positions, and saveLuamFile adds the folder and file steps around writeLuam.
 */
#include "Writer.h"

#include "Numbers.h"
#include "Positions.h"
#include "song/Accidentals.h"
#include "song/CheckedFileWriting.h"
#include "song/NotesAsWritten.h"
#include "song/SongLimits.h"
#include "song/chords/Symbol.h"

#include "i18n/Translation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace mv
{
namespace
{
// Rounds to the nearest tick, halves away from zero. The clamp comes before the multiplication so
// that a huge time still fits 64 bits, and a time that is not finite becomes 0 because llround has
// no defined result for it.
int64_t toTicks (double beats)
{
    if (!std::isfinite (beats))
        return 0;
    return std::llround (std::clamp (beats, -1.0e9, 1.0e9) * (double) luamTicksPerQuarter);
}

/** Letters, digits and "-", as the reader requires of preset and manual names. */
bool isLuamName (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    for (auto c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// Used for "--" comment lines: a line break inside the text would end the comment and leave the
// rest to be read as statements. A CR LF pair becomes two spaces.
juce::String withoutLineBreaks (const juce::String& text)
{
    return text.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');
}

// The letter and the octave are those of the natural key, not of the sounding one. Pitch 61 with
// accidental 1 has natural 60: "C#4". Pitch 60 with accidental 1 has natural 59: "B#3". The
// accidental must lie in -2 to 2 and lead to a white key, since the black ones hold "?" in the
// table.
juce::String pitchName (int pitch, int accidental)
{
    static constexpr const char* letters[12] = { "C", "?", "D", "?", "E", "F", "?", "G", "?", "A", "?", "B" };
    static constexpr const char* accidentals[5] = { "bb", "b", "", "#", "x" };
    const int natural = pitch - accidental;
    return juce::String (letters[natural % 12]) + accidentals[accidental + 2]
           + juce::String (natural / 12 - 1);
}

// The table starts at seven flats, hence the shift by 7: 0 gives index 7, "C major", and 3 gives
// index 10, "A major". Counts beyond 7 either way take the nearest end.
const char* majorKeyName (int fifths)
{
    static constexpr const char* names[15] = { "Cb major", "Gb major", "Db major", "Ab major", "Eb major",
                                               "Bb major", "F major",  "C major",  "G major",  "D major",
                                               "A major",  "E major",  "B major",  "F# major", "C# major" };
    return names[std::clamp (fifths, -7, 7) + 7];
}

// A checked note, ready to print, with times in ticks. writeLuam fills it by position, so the
// order of the fields must match the braces there.
struct NoteRecord
{
    // Ticks from the start of the note's bar, not of the song.
    int64_t offset = 0;
    int64_t length = 1;
    int pitch = 60;
    // 0 means no fingering, and nothing is printed for it.
    int finger = 0;
    // Index into footNames in writeLuam; 0 means no foot mark.
    int foot = 0;
    int accidental = 0;
    bool spelledByNumber = false; // a black key without a spelling: its number keeps it so
};

/** Writes lines into one growing stream. */
class Text
{
public:
    Text() { stream.preallocate (256); }

    Text& operator<< (const juce::String& text)
    {
        stream << text;
        return *this;
    }

    Text& operator<< (const char* text)
    {
        stream << text;
        return *this;
    }

    juce::String result() const { return stream.toUTF8(); }

private:
    juce::MemoryOutputStream stream;
};
} // namespace

juce::String luamNumber (double value)
{
    char buffer[64];
    // Tries 15, 16, then 17 digits and keeps the first text that gives the same double: 0.1 passes
    // at 15, while 0.1 + 0.2 needs 17 (0.30000000000000004). 17 digits are enough for any finite
    // double, so that text is taken without the test.
    for (int precision = 15; precision <= 17; ++precision)
    {
        const auto result =
            std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, precision);
        const std::string_view text (buffer, (size_t) (result.ptr - buffer));
        const auto back = readCNumber (text);
        // The whole text must be consumed as well: a reader that stopped early could still return
        // an equal value.
        if (precision == 17 || (back.used == text.size() && back.value == value))
            return juce::String (text.data(), text.size());
    }
    return {};
}

juce::String luamPosition (double beats, int64_t barTicks, int64_t beatTicks)
{
    // Clamped before dividing, since a negative time would give negative remainders. With barTicks
    // 1920 and beatTicks 480, 2500 ticks is bar 2500 / 1920 + 1 = 2 with 580 left, beat 580 / 480
    // + 1 = 2 and tick 100: "2:2:100". Bars and beats count from 1, ticks from 0.
    const auto t = std::max<int64_t> (0, toTicks (beats));
    const auto bar = t / barTicks + 1;
    const auto r = t % barTicks;
    return juce::String ((juce::int64) bar) + ":" + juce::String ((juce::int64) (r / beatTicks + 1)) + ":"
           + juce::String ((juce::int64) (r % beatTicks));
}

juce::String luamString (const juce::String& text)
{
    juce::String result ("\"");
    result.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    // One pass over the characters, so the backslashes added here are not escaped a second time,
    // as chained replacements could do.
    for (auto c : text)
    {
        if (c == '\t')
            result << "\\t";
        else if (c == '\n')
            result << "\\n";
        else if (c == '\r')
            result << "\\r";
        else if (c == '"')
            result << "\\\"";
        else if (c == '\\')
            result << "\\\\";
        else
            result += juce::String::charToString (c);
    }
    return result + "\"";
}

// The sections build on each other: the metre gives the tick lengths, the track name is repeated
// by the statements that address it, and the refused names are counted up to the end of the organ
// events before their warning is made.
juce::String writeLuam (const Song& song, const juce::StringArray& headerComments,
                        const juce::String& copyright, juce::StringArray* warningsOut)
{
    juce::StringArray warnings;

    // 1. Metre.
    if (song.beatsInBar < 1)
        warnings.add (i18n::translateWithArgs ("mesure à %1 temps écrite à 1 temps",
                                               { juce::String (song.beatsInBar) }));

    int n = song.timeSignatureNumerator();
    int d = song.timeSignatureDenominator();
    // Any other denominator, or a numerator outside 1 to 64, sends the metre to the replacement
    // below: a whole number of quarters, from 1 to 64, over 4.
    const bool knownDenominator = d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64;
    if (!knownDenominator || n < 1 || n > 64)
    {
        const auto written = (int) std::clamp (roundHalfEven (song.beatsPerBar()), 1.0, 64.0);
        // A beatsInBar below 1 has already been reported above, so the same metre is not reported
        // twice.
        if (song.beatsInBar >= 1)
            warnings.add (
                i18n::translateWithArgs ("mesure %1/%2 que le format Luam ne sait pas écrire : écrite %3/4",
                                         { juce::String (n), juce::String (d), juce::String (written) }));
        n = written;
        d = 4;
    }
    // From here d is a power of two from 1 to 64 and n is at least 1, so the division is defined.
    // In 6/8 a beat is an eighth of a whole and a bar is six of them: "2:4:0" is the fourth eighth
    // of the second bar.
    const int64_t beatTicks = luamTicksPerWhole / d;
    const int64_t barTicks = n * beatTicks;

    // 2. Tempo.
    const double tempo = std::isfinite (song.tempo) ? std::clamp (song.tempo, 1.0, 999.0) : 120.0;
    // Also true when the song's tempo is NaN, which equals nothing, so the 120 written in its
    // place is reported.
    if (!(tempo == song.tempo))
        warnings.add (i18n::translateWithArgs ("tempo %1 hors de 1 à 999 : écrit %2",
                                               { juce::String (song.tempo), luamNumber (tempo) }));

    // 3 to 5. Title, comments, the song call.
    const auto title = song.title.isNotEmpty() ? song.title : i18n::translate ("Sans titre");

    Text out;
    out << "-- " << withoutLineBreaks (title) << "\n";
    for (const auto& line : headerComments)
        out << "-- " << withoutLineBreaks (line) << "\n";

    out << "song {\n  format = \"luam\", version = \"0.5\",\n  title = " << luamString (title) << ",\n";
    if (song.composer.isNotEmpty())
        out << "  composer = " << luamString (song.composer) << ",\n";
    if (copyright.isNotEmpty())
        out << "  copyright = " << luamString (copyright) << ",\n";
    out << "}\n\n";

    // 6. Song settings.
    out << "tempo(\"1:1\", " << luamNumber (tempo) << ")\n";
    out << "time_signature(\"1:1\", \"" << juce::String (n) << "/" << juce::String (d) << "\")\n";
    if (song.keyFifths != 0)
        out << "key_signature(\"1:1\", \"" << majorKeyName (song.keyFifths) << "\")\n";
    out << "\n";

    // 7. Track. Names the reader would refuse are left out rather than written.
    int refusedNames = 0;
    // An empty name comes back uncounted, since having none is no refusal. A refused one is
    // counted and comes back empty, so callers have a single test for "nothing to write".
    const auto checkedName = [&refusedNames] (const juce::String& name)
    {
        if (name.isEmpty() || isLuamName (name))
            return name;
        ++refusedNames;
        return juce::String();
    };

    // A preset or any organ event is enough to make this an organ song, so the tests of this flag
    // below never skip a preset or event that the song has.
    const bool organ = song.hasPedalNotes() || song.instrument == "organ" || song.preset.isNotEmpty()
                       || !song.organEvents.empty();
    // "Orgue" must stay the same as the name spelled out in the preset, cc and manuals statements
    // below.
    const juce::String track = organ ? "Orgue" : "Piano";
    // The instrument is written as the song names it, and left out when it names none, so
    // that it reads back unchanged.
    out << "track \"" << track << "\" { ";
    if (song.instrument.isNotEmpty())
        out << "instrument = " << luamString (song.instrument) << ", ";
    out << "staves = " << (song.hasPedalNotes() ? "3" : "2");
    if (organ)
        if (const auto preset = checkedName (song.preset); preset.isNotEmpty())
            out << ", preset = " << luamString (preset);
    out << " }\n";

    const auto position = [&] (double beat) { return luamString (luamPosition (beat, barTicks, beatTicks)); };

    // 8. Organ events.
    if (organ)
    {
        for (const auto& event : song.organEvents)
        {
            const auto at = position (event.beat);
            if (event.kind == OrganEvent::presetChange)
            {
                const auto code = checkedName (event.preset);
                if (code.isEmpty())
                {
                    // A preset change without a usable code is dropped whole. checkedName has
                    // counted a refused code but not an empty one, so the empty one is counted
                    // here and each dropped change counts once.
                    if (event.preset.isEmpty())
                        ++refusedNames;
                    continue;
                }
                out << "preset(" << at << ", \"Orgue\", " << luamString (code);
                // A refused manual drops just this option; the preset change itself is still
                // written.
                if (const auto manual = checkedName (event.manual); manual.isNotEmpty())
                    out << ", { manual = " << luamString (manual) << " }";
                out << ")\n";
            }
            else if (event.kind == OrganEvent::expressionChange)
            {
                // A level of 0.5 is written as 63.5; one that is not finite is written as 0.
                const double scaled =
                    std::isfinite (event.expression) ? (double) event.expression * 127.0 : 0.0;
                // Not rounded: the reader takes any value of 0 to 127, and a float level times 127
                // is exact in a double, so it reads back as it was.
                const auto value = std::clamp (scaled, 0.0, 127.0);
                out << "cc(" << at << ", \"Orgue\", \"expression\", " << luamNumber (value) << ")\n";
            }
            else
            {
                // Collects the manuals that have a usable name, so the commas fall between those
                // present. With none left, no statement is written.
                juce::StringArray parts;
                const std::pair<const char*, const juce::String*> manuals[] = {
                    { "right = ", &event.right }, { "left = ", &event.left }, { "pedal = ", &event.pedal }
                };
                for (const auto& [key, value] : manuals)
                    if (const auto manual = checkedName (*value); manual.isNotEmpty())
                        parts.add (key + luamString (manual));
                if (!parts.isEmpty())
                    out << "manuals(" << at << ", \"Orgue\", { " << parts.joinIntoString (", ") << " })\n";
            }
        }
    }

    if (refusedNames > 0)
        warnings.add (i18n::translatePlural (
            refusedNames, "%1 nom de jeu ou de clavier omis : lettres, chiffres et - seulement",
            "%1 noms de jeux ou de claviers omis : lettres, chiffres et - seulement"));

    // 9. Marks.
    int marksBeforeStart = 0, marksOfAnotherKind = 0;
    for (const auto& mark : song.marks)
    {
        const auto text = mark.text.trim();
        if (text.isEmpty())
        {
            warnings.add (i18n::translate ("marque vide omise"));
            continue;
        }

        if (mark.kind == SongMark::rehearsalMark)
        {
            out << "rehearsal(" << position (mark.beat) << ", " << luamString (text) << ")\n";
        }
        else
        {
            out << "marker(" << position (mark.beat) << ", " << luamString (text) << ")\n";
            // Chord symbols and free texts are both written as marker, without their kind. A mark
            // is counted when its text alone would suggest the other kind, such as a free text
            // that happens to pass as a chord.
            if (isChordSymbol (text) != (mark.kind == SongMark::chordSymbol))
                ++marksOfAnotherKind;
        }

        // Just a tally: position has already brought the mark to the start.
        if (mark.beat < 0.0)
            ++marksBeforeStart;
    }
    if (marksBeforeStart > 0)
        warnings.add (i18n::translatePlural (marksBeforeStart, "%1 marque avant le début, écrite en 1:1",
                                             "%1 marques avant le début, écrites en 1:1"));
    if (marksOfAnotherKind > 0)
        warnings.add (i18n::translatePlural (marksOfAnotherKind,
                                             "%1 marque relue avec un autre genre (accord / texte libre)",
                                             "%1 marques relues avec un autre genre (accord / texte libre)"));

    // 10. Notes, gathered by bar and hand.
    std::map<int64_t, std::array<std::vector<NoteRecord>, 3>> bars;
    // Start, end, hand, and whether the note already sounds shorter than it is written.
    std::map<int, std::vector<std::tuple<int64_t, int64_t, int, bool>>> byPitch;
    // The first two count notes that are dropped, the other three notes kept with a changed value.
    // A kept note can count in several of these.
    int outOfRange = 0, notNumeric = 0, beforeStart = 0, tooShort = 0, badFingers = 0;
    bool tooLong = false;

    for (const auto& note : song.notes)
    {
        if (note.pitch < 0 || note.pitch > 127)
        {
            ++outOfRange;
            continue;
        }
        // Tested before any conversion: toTicks would turn such values into 0 and the note would
        // land at the start of the song.
        if (!std::isfinite (note.start) || !std::isfinite (note.length)
            || !std::isfinite (note.writtenLength))
        {
            ++notNumeric;
            continue;
        }

        auto s = toTicks (note.start);
        // A note held while the other hand strikes its key is written whole: the reader cuts
        // its sound again.
        auto l = toTicks (writtenLengthOf (note));
        // Tested after rounding, so a start less than half a tick early becomes 0 and is not
        // reported. The length is kept: the whole note moves later instead of losing its front.
        if (s < 0)
        {
            ++beforeStart;
            s = 0;
        }
        // Also catches a positive length so small that it rounds to 0 ticks.
        if (l < 1)
        {
            ++tooShort;
            l = 1;
        }

        int finger = note.finger;
        if (finger != 0 && (finger < 1 || finger > 5))
        {
            ++badFingers;
            finger = 0;
        }

        // Measured in beats on the sounding length. It leads to a warning alone; the notes are all
        // still written.
        if (note.start + note.length > maxSongBeats)
            tooLong = true;

        // s is no longer negative, so the division rounds down, and bars count from 0 here. With
        // 1920 ticks in a bar, s = 4320 gives bar 2 and offset 480, printed under "3:1". A note
        // that crosses a bar line stays whole in the bar where it starts.
        const auto bar = s / barTicks;
        // Any hand other than 0 and 1 goes to the pedal group.
        const int group = note.hand == 0 ? 0 : note.hand == 1 ? 1 : 2;
        const int alteration = noteAlteration (note, song.keyFifths, NoteWriting::solfege);
        bars[bar][(size_t) group].push_back ({ s - bar * barTicks, l, note.pitch, finger, note.foot,
                                               alteration, note.spelling == 0 && alteration != 0 });
        // The end is that of the written length, the one the reader will see, so the overlaps
        // below are those of the text and not of the sound.
        byPitch[note.pitch].emplace_back (s, s + l, note.hand, note.writtenLength > note.length);
    }

    int overlaps = 0;
    for (auto& [pitch, spans] : byPitch)
    {
        // Sorted by start, then end, so comparing neighbours is enough: the earlier note is cut
        // where the next one strikes and no longer reaches a third.
        std::sort (spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
        {
            // A note the other hand strikes after its start is read back cut where it is struck,
            // and written whole: nothing is lost when it already sounded so.
            const auto [start, end, hand, cut] = spans[i];
            const auto [previousStart, previousEnd, previousHand, previousCut] = spans[i - 1];
            // Take a right-hand note from 0 to 960 that already sounds shorter, struck by the left
            // hand at 480: not counted. The same strike by the right hand counts, as do two notes
            // starting together, or a first note that sounded its full length.
            if (start < previousEnd && (hand == previousHand || start == previousStart || !previousCut))
                ++overlaps;
        }
    }

    // 11. Warnings of the notes.
    if (outOfRange > 0)
        warnings.add (i18n::translatePlural (outOfRange, "%1 note omise : hauteur hors de 0 à 127",
                                             "%1 notes omises : hauteur hors de 0 à 127"));
    if (notNumeric > 0)
        warnings.add (i18n::translatePlural (notNumeric, "%1 note omise : début ou durée non numérique",
                                             "%1 notes omises : début ou durée non numérique"));
    if (beforeStart > 0)
        warnings.add (i18n::translatePlural (beforeStart, "%1 note avant le début, ramenée en 1:1",
                                             "%1 notes avant le début, ramenées en 1:1"));
    if (tooShort > 0)
        warnings.add (i18n::translatePlural (tooShort, "%1 note de durée nulle ou négative, écrite à un tic",
                                             "%1 notes de durée nulle ou négative, écrites à un tic"));
    if (badFingers > 0)
        warnings.add (i18n::translatePlural (badFingers, "%1 doigté hors de 1 à 5 omis",
                                             "%1 doigtés hors de 1 à 5 omis"));
    if (overlaps > 0)
        warnings.add (
            i18n::translatePlural (overlaps,
                                   "%1 recouvrement de notes de même hauteur (unisson des deux mains "
                                   "compris) : à la relecture, la plus ancienne est raccourcie ou perdue",
                                   "%1 recouvrements de notes de même hauteur (unisson des deux mains "
                                   "compris) : à la relecture, la plus ancienne est raccourcie ou perdue"));
    if (tooLong)
        warnings.add (
            i18n::translate ("Morceau de plus de 80 000 temps : le lecteur Luam refusera ce fichier."));

    // Added after whatever the list already holds; the caller's earlier warnings stay.
    if (warningsOut != nullptr)
        warningsOut->addArray (warnings);

    // 12. Bars.
    static constexpr const char* handNames[3] = { "right", "left", "pedal" };
    // Indexed by NoteRecord::foot; the empty first name stands for no foot mark and is not
    // printed.
    static constexpr const char* footNames[5] = { "", "rightToe", "rightHeel", "leftToe", "leftHeel" };

    // The map runs in rising bar order whatever the order of the song's notes. Bars without notes
    // have no entry and no block, yet the numbers printed remain the real bar numbers.
    for (const auto& [bar, groups] : bars)
    {
        const auto number = juce::String ((juce::int64) (bar + 1));
        out << "\n-- Mesure " << number << "\n";

        for (size_t group = 0; group < 3; ++group)
        {
            if (groups[group].empty())
                continue;

            // The statement is placed on the first beat of the bar, which is what the offsets in
            // the records count from.
            out << "notes(\"" << number << ":1\", \"" << track << "\", { ";
            bool first = true;
            for (const auto& record : groups[group])
            {
                if (!first)
                    out << ", ";
                first = false;
                out << "{" << juce::String ((juce::int64) record.offset) << ", \""
                    << (record.spelledByNumber ? juce::String (record.pitch)
                                               : pitchName (record.pitch, record.accidental))
                    << "\", " << juce::String ((juce::int64) record.length);
                if (record.finger >= 1 && record.finger <= 5)
                    out << ", finger = " << juce::String (record.finger);
                // The range test also keeps the index inside footNames.
                if (record.foot >= 1 && record.foot <= 4)
                    out << ", foot = \"" << footNames[record.foot] << "\"";
                out << "}";
            }
            out << " }, { hand = \"" << handNames[group] << "\" })\n";
        }
    }

    return out.result();
}

// error is set just when false is returned. The warnings come from building the text, before the
// file is written, so they are filled even when the write then fails.
bool saveLuamFile (const Song& song, const juce::File& target, juce::String& error,
                   const juce::StringArray& headerComments, const juce::String& copyright,
                   juce::StringArray* warnings)
{
    const auto folder = target.getParentDirectory();
    // An existing folder counts as success, and missing parents are created too.
    if (!folder.createDirectory())
    {
        error = i18n::translateWithArgs ("Impossible de créer le dossier %1", { folder.getFullPathName() });
        return false;
    }

    const auto text = writeLuam (song, headerComments, copyright, warnings);
    if (!replaceFileThroughTemporary (target, text))
    {
        error = i18n::translateWithArgs ("Impossible d'écrire %1", { target.getFullPathName() });
        return false;
    }

    return true;
}
} // namespace mv
