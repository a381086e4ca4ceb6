// The engraving's geometry on the shipped pieces, the built-in songs and fixtures of our own: no
// two heads of a chord overlap unless they form a second across the stem, beamed stems end on
// their beam, accidentals never meet, rests stay clear of their hand's notes, and the usual
// engraving choices (stem directions, beam groups, accidentals against the key).

#include "library/SongFiles.h"
#include "notation/ScoreEngraving.h"
#include "notation/ScoreSpacing.h"
#include "song/BuiltInSongs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace mv;
using namespace mv::notation;

namespace
{
Song load (const juce::File& file)
{
    Song song;
    juce::String error;
    EXPECT_TRUE (loadSongFile (file, song, error)) << file.getFullPathName() << ": " << error;
    return song;
}

juce::File fixture (const char* name)
{
    return juce::File (QP_TEST_DATA_DIR).getChildFile ("fixtures").getChildFile (name);
}

/** Every song the checks run on: the shipped library, the built-in songs and the fixtures. */
std::vector<std::pair<juce::String, Song>> allSongs()
{
    std::vector<std::pair<juce::String, Song>> songs;
    const juce::File library (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque");
    for (const auto& file : library.findChildFiles (juce::File::findFiles, true, "*.luam"))
        songs.emplace_back (file.getFileName(), load (file));
    for (const auto& file : fixture ("").findChildFiles (juce::File::findFiles, false, "*"))
        songs.emplace_back (file.getFileName(), load (file));
    for (auto& song : builtInSongs())
        songs.emplace_back (song.title, std::move (song));
    return songs;
}

/** The x of a chord at the narrowest spacing its bar gets, in steps from the bar's start. */
float chordX (const EngravingFacts& facts, const EngravedBar& bar, const EngravedChord& chord)
{
    return (float) (chord.beat - bar.start) * facts.barNeed (bar.index);
}

/** The geometry every engraved bar must keep, as failure messages. */
std::vector<std::string> faultsOf (const EngravingFacts& facts, const EngravedBar& bar)
{
    std::vector<std::string> faults;
    const auto fault = [&] (const std::string& what, const EngravedChord& chord)
    {
        faults.push_back ("bar " + std::to_string (bar.index + 1) + " beat " + std::to_string (chord.beat)
                          + ": " + what);
    };

    for (size_t c = 0; c < bar.chords.size(); ++c)
    {
        const auto& chord = bar.chords[c];
        for (uint32_t i = 0; i < chord.headCount; ++i)
            for (uint32_t j = i + 1; j < chord.headCount; ++j)
            {
                const auto& a = bar.head (chord, i);
                const auto& b = bar.head (chord, j);
                if (a.duplicate || b.duplicate)
                    continue;
                const bool second = std::abs (a.position - b.position) <= 1;
                if (second && a.x == b.x)
                    fault ("a second on one side of the stem", chord);
                if (a.box().intersects (b.box()) && !(second && a.x != b.x && std::abs (a.x - b.x) >= 2.4f))
                    fault ("heads overlap", chord);
            }

        for (uint32_t i = 0; i < chord.accidentalCount; ++i)
        {
            const auto box = bar.accidentals[chord.firstAccidental + i].box();
            for (uint32_t j = i + 1; j < chord.accidentalCount; ++j)
                if (box.intersects (bar.accidentals[chord.firstAccidental + j].box()))
                    fault ("accidentals overlap", chord);
            for (uint32_t k = 0; k < chord.headCount; ++k)
                if (box.intersects (bar.head (chord, k).box()))
                    fault ("an accidental over a head", chord);
        }

        if (chord.hasStem)
        {
            const float far = chord.stemUp ? chord.lowest : chord.highest;
            const float near = chord.stemUp ? chord.highest : chord.lowest;
            if (chord.stemFrom != far)
                fault ("the stem does not start at the far head", chord);
            if (std::abs (chord.stemTo - near) < 6.0f)
                fault ("a short stem", chord);
            if ((chord.stemTo - near) * (chord.stemUp ? 1.0f : -1.0f) <= 0.0f)
                fault ("the stem points the wrong way", chord);
        }
        if (chord.beam >= 0)
        {
            const auto& beam = bar.beams[(size_t) chord.beam];
            if (std::abs (chord.stemTo - beam.positionAt (beam.fractionOf (chord.beat))) > 1e-4f)
                fault ("a stem that does not end on its beam", chord);
            if (chord.stemUp != beam.up || chord.flags != 0)
                fault ("a beamed chord against its beam", chord);
            if (std::abs (beam.lastPosition - beam.firstPosition) > 2.0f + 1e-4f)
                fault ("a beam steeper than a staff space", chord);
        }
        else if (chord.hasStem && !chord.hollow && chord.flags != chord.beamLevels)
            fault ("a lone short chord without its flags", chord);

        // Laid out at the narrowest spacing, the next chord of the same staff leaves this one
        // room, unless they are two voices at one onset, which step aside in the chord itself.
        for (size_t d = c + 1; d < bar.chords.size(); ++d)
        {
            const auto& next = bar.chords[d];
            if (next.staff != chord.staff || next.beat == chord.beat)
                continue;
            const auto a = chord.extent.movedBy (chordX (facts, bar, chord), 0.0f);
            const auto b = next.extent.movedBy (chordX (facts, bar, next), 0.0f);
            if (a.intersects (b))
                fault ("runs into the next chord (" + std::to_string (a.right) + " past "
                           + std::to_string (b.left) + ")",
                       chord);
            break;
        }
    }

    for (const auto& rest : bar.rests)
    {
        if (!rest.atBeat)
            continue;
        const float x = (float) (rest.beat - bar.start) * facts.barNeed (bar.index) + EngravedRest::offset;
        const auto box = rest.box().movedBy (x, 0.0f);
        for (const auto& chord : bar.chords)
            for (uint32_t k = 0; k < chord.headCount && chord.staff == rest.staff; ++k)
                if (box.intersects (bar.head (chord, k).box().movedBy (chordX (facts, bar, chord), 0.0f)))
                    faults.push_back ("bar " + std::to_string (bar.index + 1)
                                      + ": a rest over a head at beat " + std::to_string (rest.beat));
    }
    return faults;
}
} // namespace

TEST (Engraving, EveryBarOfEverySongKeepsItsGeometry)
{
    for (const bool byKey : { true, false })
        for (auto& [name, song] : allSongs())
        {
            SCOPED_TRACE (name.toStdString() + (byKey ? " (key signature)" : " (each accidental)"));
            ScoreEngraving engraving;
            engraving.follow (song, 1, { NoteWriting::simple, byKey });
            const auto& facts = engraving.facts();
            size_t notesSeen = 0;
            for (const auto* bar : engraving.span (0.0, song.lengthInBeats()))
            {
                for (const auto& fault : faultsOf (facts, *bar))
                    ADD_FAILURE() << fault;
                for (const auto& head : bar->heads)
                    notesSeen += head.tiedIn ? 0u : 1u;
            }
            EXPECT_EQ (notesSeen, song.notes.size()) << "every note engraved once";
        }
}

TEST (Engraving, LedgerLines)
{
    struct Case
    {
        int lowest, highest;
        std::vector<int> lines;
    };
    const Case cases[] = {
        { -2, -2, { -2 } },         // middle C under the treble staff
        { 10, 10, { 10 } },         // middle C above the bass staff
        { -1, -1, {} },             // D4 hangs under the bottom line
        { -4, 3, { -2, -4 } },      // A3 on the treble staff, with a note inside it
        { 11, 11, { 10 } },         // B5
        { -3, 12, { -2, 10, 12 } }, // a chord from below the staff to C6
        { 4, 8, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ledgerLinePositions (c.lowest, c.highest), c.lines) << c.lowest << ".." << c.highest;
}

TEST (Engraving, HeadStemFlagsAndDotOfALoneNote)
{
    struct Case
    {
        double length;
        int pitch, hand;
        bool hollow, stem, stemUp;
        int flags;
        bool dotted;
        int dot; ///< the dot's position
        bool doubleDotted = false;
    };
    const Case cases[] = {
        { 1.0, 64, 0, false, true, true, 0, false, 0 },  // quarter E4, stem up
        { 1.0, 71, 0, false, true, false, 0, false, 0 }, // quarter on the middle line: stem down
        { 1.999, 65, 0, true, true, true, 0, false, 0 }, // hollow from 2 beats
        { 1.99, 65, 0, false, true, true, 0, false, 0 },
        { 3.0, 67, 0, true, true, true, 0, true, 3 },          // dotted half on a line: dot raised
        { 3.0, 65, 0, true, true, true, 0, true, 1 },          // in a space: not raised
        { 4.0, 65, 0, true, false, true, 0, false, 0 },        // whole: no stem
        { 0.75, 47, 1, false, true, true, 1, true, 3 },        // dotted eighth B2, bass staff
        { 0.5, 50, 1, false, true, false, 1, false, 0 },       // eighth on the bass middle line
        { 0.375, 65, 0, false, true, true, 2, true, 1 },       // two flags and a dot
        { 0.25, 53, 2, false, true, false, 2, false, 0 },      // pedal staff, above its middle
        { 0.125, 65, 0, false, true, true, 3, false, 0 },      // thirty-second: three flags
        { 1.75, 64, 0, false, true, true, 0, true, 1, true },  // double-dotted quarter
        { 0.875, 64, 0, false, true, true, 1, true, 1, true }, // double-dotted eighth: its flag
        { 3.5, 64, 0, true, true, true, 0, true, 1, true },    // double-dotted half
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "length " << c.length << " pitch " << c.pitch << " hand " << c.hand);
        Song song;
        song.notes.push_back ({ 0.0, c.length, c.pitch, c.hand });
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        const auto& bar = engraving.bar (0);
        ASSERT_EQ (bar.chords.size(), 1u);
        const auto& chord = bar.chords[0];
        EXPECT_EQ (chord.hollow, c.hollow);
        EXPECT_EQ (chord.hasStem, c.stem);
        if (c.stem)
        {
            EXPECT_EQ (chord.stemUp, c.stemUp);
        }
        EXPECT_EQ (chord.flags, c.flags);
        EXPECT_EQ (chord.dotted, c.dotted);
        EXPECT_EQ (chord.doubleDotted, c.doubleDotted);
        if (c.doubleDotted)
        {
            EXPECT_GE (chord.extent.right, chord.dotX + size::dotPitch + size::dotSize) << "both dots";
        }
        if (c.dotted)
        {
            EXPECT_EQ (bar.heads[chord.firstHead].dot, c.dot);
        }
    }
}

TEST (Engraving, ChordsShareOneStemTurnedByTheirExtremeHeads)
{
    // C4 E4 G4 on the treble staff (all below the middle line): one stem, up. E5 G5 C6: down.
    // G4 D5 reaches further above the middle line than below it: down.
    Song song;
    for (const int pitch : { 60, 64, 67 })
        song.notes.push_back ({ 0.0, 1.0, pitch, 0 });
    for (const int pitch : { 76, 79, 84 })
        song.notes.push_back ({ 1.0, 1.0, pitch, 0 });
    for (const int pitch : { 67, 74 })
        song.notes.push_back ({ 2.0, 1.0, pitch, 0 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& bar = engraving.bar (0);
    ASSERT_EQ (bar.chords.size(), 3u);
    EXPECT_EQ (bar.chords[0].headCount, 3u);
    EXPECT_TRUE (bar.chords[0].stemUp);
    EXPECT_FLOAT_EQ (bar.chords[0].stemFrom, -2.0f);     // from C4 ...
    EXPECT_FLOAT_EQ (bar.chords[0].stemTo, 2.0f + 7.0f); // ... to a full stem above G4
    EXPECT_FALSE (bar.chords[1].stemUp);
    EXPECT_FALSE (bar.chords[2].stemUp);
}

TEST (Engraving, SecondsPutOneHeadAcrossTheStem)
{
    // Stem up (C4 D4 E4 low on the treble staff): D4 goes right of the stem. Stem down (A5 B5):
    // A5 goes left of it.
    Song song;
    for (const int pitch : { 60, 62, 64 })
        song.notes.push_back ({ 0.0, 1.0, pitch, 0 });
    for (const int pitch : { 81, 83 })
        song.notes.push_back ({ 1.0, 1.0, pitch, 0 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& bar = engraving.bar (0);
    const auto xs = [&] (const EngravedChord& chord)
    {
        std::vector<float> x;
        for (uint32_t k = 0; k < chord.headCount; ++k)
            x.push_back (bar.head (chord, k).x);
        return x;
    };
    ASSERT_TRUE (bar.chords[0].stemUp);
    EXPECT_EQ (xs (bar.chords[0]), (std::vector<float>{ 0.0f, size::displacedHead, 0.0f }));
    ASSERT_FALSE (bar.chords[1].stemUp);
    EXPECT_EQ (xs (bar.chords[1]), (std::vector<float>{ -size::displacedHead, 0.0f }));
}

TEST (Engraving, AccidentalsStackInColumnsLeftOfTheHeads)
{
    // C#4 E#4 A#4 (a sixth: one column holds C# and A#) and then F#4 G#4 (a second: two columns).
    Song song;
    for (const int pitch : { 61, 65, 70 })
        song.notes.push_back ({ 0.0, 1.0, pitch, 0, 0, 0, 1 });
    for (const int pitch : { 66, 68 })
        song.notes.push_back ({ 1.0, 1.0, pitch, 0, 0, 0, 1 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, { NoteWriting::solfege, true });
    const auto& bar = engraving.bar (0);
    const auto columns = [&] (const EngravedChord& chord)
    {
        std::set<float> x;
        for (uint32_t k = 0; k < chord.accidentalCount; ++k)
            x.insert (bar.accidentals[chord.firstAccidental + k].x);
        return x.size();
    };
    ASSERT_EQ (bar.chords[0].accidentalCount, 3u);
    EXPECT_EQ (columns (bar.chords[0]), 2u); // E# between C# and A# needs its own column
    ASSERT_EQ (bar.chords[1].accidentalCount, 2u);
    EXPECT_EQ (columns (bar.chords[1]), 2u);
}

TEST (Engraving, AccidentalsAgainstTheKeyHoldToTheEndOfTheBar)
{
    // In C major: F#4, F#4, F natural, F#5 in bar 1, then F#4 in bar 2; a left-hand F#3 in
    // bar 1 keeps its own staff's memory.
    const auto shownIn = [] (const Song& s, bool byKey)
    {
        ScoreEngraving engraving;
        engraving.follow (s, 1, { NoteWriting::simple, byKey });
        std::vector<std::optional<int>> shown (s.notes.size());
        for (const auto* bar : engraving.span (0.0, s.lengthInBeats()))
            for (const auto& chord : bar->chords)
            {
                EXPECT_LE (chord.accidentalCount, 1u);
                if (chord.accidentalCount == 1)
                    shown[bar->head (chord, 0).note] = bar->accidentals[chord.firstAccidental].value;
            }
        return shown;
    };
    using A = std::vector<std::optional<int>>;
    Song cMajor;
    const std::tuple<double, double, int, int> notes[] = { { 0, 0.5, 66, 0 }, { 0.5, 0.5, 66, 0 },
                                                           { 1, 1, 65, 0 },   { 2, 1, 78, 0 },
                                                           { 3, 1, 54, 1 },   { 4, 1, 66, 0 } };
    for (const auto& [start, length, pitch, hand] : notes)
        cMajor.notes.push_back ({ start, length, pitch, hand });
    EXPECT_EQ (shownIn (cMajor, true), (A{ 1, std::nullopt, 0, 1, 1, 1 }));
    // "Each" never draws a natural, and repeats every sharp.
    EXPECT_EQ (shownIn (cMajor, false), (A{ 1, 1, std::nullopt, 1, 1, 1 }));
    // G major: F# is in the key; F natural needs its sign.
    auto gMajor = cMajor;
    gMajor.keyFifths = 1;
    EXPECT_EQ (shownIn (gMajor, true),
               (A{ std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt }));

    // In E flat: B flat, E flat and A flat carry nothing; B natural does, and holds in its bar
    // and octave only; the next bar is back in the key. "Each" shows the key's flats too.
    Song eFlat;
    eFlat.keyFifths = -3;
    eFlat.setTimeSignature (3, 4);
    for (const auto& [beat, pitch] :
         { std::pair (0.0, 70), std::pair (0.5, 63), std::pair (1.0, 68), std::pair (1.5, 71),
           std::pair (2.0, 71), std::pair (2.5, 83), std::pair (3.0, 70) })
        eFlat.notes.push_back ({ beat, 0.5, pitch, 0 });
    EXPECT_EQ (shownIn (eFlat, true),
               (A{ std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, 0, std::nullopt }));
    EXPECT_EQ (shownIn (eFlat, false), (A{ -1, -1, -1, std::nullopt, std::nullopt, std::nullopt, -1 }));
}

TEST (Engraving, BeamsFollowTheBeatsOfTheTimeSignature)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        std::vector<double> lengths;          ///< one hand, one after another from beat 0
        std::vector<std::vector<int>> groups; ///< beamed chords, by index; others keep flags
    };
    const Case cases[] = {
        { "4/4 eighths by half bar", 4, 4, std::vector<double> (8, 0.5), { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } } },
        { "4/4 sixteenths by beat", 4, 4, std::vector<double> (8, 0.25), { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } } },
        { "3/4 eighths by beat", 3, 4, std::vector<double> (6, 0.5), { { 0, 1 }, { 2, 3 }, { 4, 5 } } },
        { "6/8 by dotted quarter", 6, 8, std::vector<double> (6, 0.5), { { 0, 1, 2 }, { 3, 4, 5 } } },
        { "3/8 sixteenths together", 3, 8, std::vector<double> (6, 0.25), { { 0, 1, 2, 3, 4, 5 } } },
        { "dotted eighth and sixteenth", 2, 4, { 0.75, 0.25, 1.0 }, { { 0, 1 } } },
        { "quarter between eighths", 2, 4, { 0.5, 1.0, 0.5 }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        song.setTimeSignature (c.numerator, c.denominator);
        double beat = 0.0;
        for (size_t i = 0; i < c.lengths.size(); ++i)
        {
            song.notes.push_back ({ beat, c.lengths[i], 72 + (int) (i % 3), 0 });
            beat += c.lengths[i];
        }
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        const auto& bar = engraving.bar (0);
        std::vector<std::vector<int>> groups (bar.beams.size());
        for (size_t i = 0; i < bar.chords.size(); ++i)
            if (bar.chords[i].beam >= 0)
                groups[(size_t) bar.chords[i].beam].push_back ((int) i);
        EXPECT_EQ (groups, c.groups);
    }
}

TEST (Engraving, BeamSlopeIsClampedAndPartialBeamsPoint)
{
    // An octave leap under a beam of two rises half a staff space, no more; a dotted eighth and
    // a sixteenth share the primary beam and the sixteenth gets a stub pointing back to it.
    Song song;
    song.setTimeSignature (2, 4);
    song.notes.push_back ({ 0.0, 0.5, 60, 0 });
    song.notes.push_back ({ 0.5, 0.5, 72, 0 });
    song.notes.push_back ({ 1.0, 0.75, 67, 0 });
    song.notes.push_back ({ 1.75, 0.25, 69, 0 });
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& bar = engraving.bar (0);
    ASSERT_EQ (bar.beams.size(), 2u);
    EXPECT_FLOAT_EQ (bar.beams[0].lastPosition - bar.beams[0].firstPosition, 1.0f);
    const auto& dotted = bar.beams[1];
    ASSERT_EQ (dotted.segments.size(), 2u);
    EXPECT_EQ (dotted.segments[1].level, 2);
    EXPECT_EQ (dotted.segments[1].stub, -1);
    EXPECT_EQ (dotted.segments[1].from, 3u);
}

TEST (Engraving, AStrideLeapKeepsItsFlags)
{
    // C2 C3 then E3 G3 C4 in eighths: two chords a tenth and more apart keep a stem and a flag
    // each; A2 E3 A3 in sixteenths stay under one beam.
    Song song;
    song.setTimeSignature (2, 4);
    for (const int pitch : { 36, 48 })
        song.notes.push_back ({ 0.0, 0.5, pitch, 1 });
    for (const int pitch : { 52, 55, 60 })
        song.notes.push_back ({ 0.5, 0.5, pitch, 1 });
    for (int i = 0; i < 4; ++i)
        song.notes.push_back ({ 1.0 + 0.25 * i, 0.25, i % 2 == 0 ? 45 : 52 + (i / 2) * 5, 1 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& bar = engraving.bar (0);
    ASSERT_EQ (bar.chords.size(), 6u);
    EXPECT_EQ (bar.chords[0].beam, -1);
    EXPECT_EQ (bar.chords[0].flags, 1);
    EXPECT_TRUE (bar.chords[0].stemUp);
    EXPECT_FALSE (bar.chords[1].stemUp);
    ASSERT_EQ (bar.beams.size(), 1u);
    EXPECT_EQ (bar.beams[0].firstChord, 2u);
}

TEST (Engraving, VoicesStartingTogetherTakeOppositeStems)
{
    // A half note and two quarters in one hand from beat 0: two voices, stems apart.
    Song song;
    song.notes.push_back ({ 0.0, 2.0, 67, 0 });
    song.notes.push_back ({ 0.0, 1.0, 72, 0 });
    song.notes.push_back ({ 1.0, 1.0, 74, 0 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& bar = engraving.bar (0);
    ASSERT_EQ (bar.chords.size(), 3u);
    EXPECT_EQ (bar.chords[0].voice, 1);
    EXPECT_TRUE (bar.chords[0].stemUp);
    EXPECT_EQ (bar.chords[1].voice, 2);
    EXPECT_FALSE (bar.chords[1].stemUp);
}

TEST (Engraving, RestsMoveClearOfTheirHandsNotes)
{
    // Dense sixteenths around a sixteenth rest: at the narrowest spacing the rest is placed
    // where no head of its hand is, and a whole-bar rest is centred.
    Song song;
    song.setTimeSignature (2, 4);
    const std::pair<double, int> notes[] = { { 0.0, 84 }, { 0.25, 86 }, { 0.75, 88 }, { 1.0, 62 } };
    for (const auto& [beat, pitch] : notes)
        song.notes.push_back ({ beat, beat < 1.0 ? 0.25 : 1.0, pitch, 0 });
    song.notes.push_back ({ 0.0, 2.0, 48, 1 });
    song.notes.push_back ({ 4.0, 2.0, 48, 1 });
    song.sort();
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    for (const auto* bar : engraving.span (0.0, 6.0))
        EXPECT_TRUE (faultsOf (engraving.facts(), *bar).empty());
    const auto& bar = engraving.bar (1);
    const auto wholeBar = std::find_if (bar.rests.begin(), bar.rests.end(),
                                        [] (const EngravedRest& r) { return r.staff == 1; });
    ASSERT_NE (wholeBar, bar.rests.end());
    EXPECT_FALSE (wholeBar->atBeat);
}

TEST (Engraving, BarLineStepsLeftOfAFirstAccidental)
{
    Song song;
    song.notes.push_back ({ 0.0, 1.0, 66, 0 }); // F#4
    song.notes.push_back ({ 4.0, 1.0, 65, 0 }); // F4
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    // Half a space between the bar line and the sharp; a staff space before a plain head.
    EXPECT_FLOAT_EQ (engraving.bar (0).barLineX, accidentalGlyphBox (1).left - size::barLineToSign);
    EXPECT_FLOAT_EQ (engraving.bar (1).barLineX, -size::barLineToHead);
}

TEST (EngravingCache, BarsAreEngravedOnceAndAnEditRedoesTheBarsItTouches)
{
    Song song;
    for (int i = 0; i < 400; ++i)
        song.notes.push_back ({ (double) i, 1.0, 60 + i % 12, i % 2 });
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    EXPECT_EQ (engraving.span (8.0, 20.0).size(), 4u);
    EXPECT_EQ (engraving.barsEngraved(), 4u);
    engraving.follow (song, 1, {});
    engraving.span (10.0, 24.0);
    EXPECT_EQ (engraving.barsEngraved(), 5u) << "only the new bar";

    // Another pitch in bar 3: that bar is engraved again, the others are kept.
    const auto before = engraving.version();
    song.notes[13].pitch = 90;
    engraving.follow (song, 2, {});
    EXPECT_GT (engraving.version(), before);
    EXPECT_EQ (engraving.changedAt (3), engraving.version());
    EXPECT_LE (engraving.changedAt (2), before);
    EXPECT_LE (engraving.changedAt (4), before);
    engraving.span (8.0, 24.0);
    EXPECT_EQ (engraving.barsEngraved(), 6u) << "bar 3 again";

    // A note written into bar 1: the notes after it are one index on, in the bars kept too.
    song.notes.insert (song.notes.begin() + 5, { 4.5, 0.5, 64, 0 });
    engraving.follow (song, 3, {});
    const auto located = engraving.locate (22); // note 21 before, in bar 5
    ASSERT_NE (located.head, nullptr);
    EXPECT_EQ (located.head->note, 22u);
    EXPECT_EQ (located.bar->index, 5);
    EXPECT_EQ (engraving.barsEngraved(), 6u) << "bar 5 kept";
    EXPECT_EQ (engraving.changedAt (1), engraving.version());

    // Another metre engraves everything again.
    song.setTimeSignature (3, 4);
    engraving.follow (song, 4, {});
    EXPECT_EQ (engraving.barsEngraved(), 0u);
    EXPECT_EQ (engraving.changedAt (5), engraving.version());

    // Another writing keeps the facts but engraves the bars again.
    engraving.follow (song, 4, { NoteWriting::solfege, true });
    EXPECT_EQ (engraving.span (0.0, 2.0).size(), 1u);
    EXPECT_EQ (engraving.changedAt (0), engraving.version());
    EXPECT_EQ (engraving.locate (100000).head, nullptr);
}

TEST (ScoreSpacing, TheShortestGapGetsAHeadAndAnAccidental)
{
    // Quarters need the narrowest beat; sixteenths 7 steps each, 28 per beat; a flurry shorter
    // than a thirty-second counts as one.
    struct Case
    {
        const char* what;
        std::vector<double> starts; ///< each note lasts until the next, the last a beat
        float need;
    };
    const Case cases[] = {
        { "quarters", { 0, 1, 2, 3 }, 9.0f },
        { "eighths", { 0, 0.5, 1, 1.5 }, 14.0f },
        { "sixteenths", { 0, 0.25, 0.5, 0.75 }, 28.0f },
        { "a grace-like flurry", { 0, 0.03, 0.06, 1 }, 56.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        for (size_t i = 0; i < c.starts.size(); ++i)
            song.notes.push_back (
                { c.starts[i], i + 1 < c.starts.size() ? c.starts[i + 1] - c.starts[i] : 1.0, 72, 0 });
        const auto facts = gatherFacts (song);
        EXPECT_FLOAT_EQ (neededStepsPerBeat (facts, 0.0, 3.0), c.need);
    }
    // Needs count per bar: a dense second bar leaves the first as it is.
    Song song;
    song.notes.push_back ({ 0.0, 4.0, 60, 0 });
    for (int i = 0; i < 16; ++i)
        song.notes.push_back ({ 4.0 + 0.25 * i, 0.25, 60, 0 });
    const auto facts = gatherFacts (song);
    EXPECT_FLOAT_EQ (facts.barNeed (0), 9.0f);
    EXPECT_FLOAT_EQ (facts.barNeed (1), 28.0f);
    EXPECT_FLOAT_EQ (facts.barNeed (7), 9.0f);
}
