/*
 * Checks how a song becomes a grid of chord bars, from written chord marks or from the notes
 * themselves. The tests build small songs by hand, run them through buildChordGrid with chosen
 * options and turn the result into a short text, so one comparison covers symbols, beats, carried
 * chords and empty bars. Further tests cover songs shipped with the program, the search for the
 * bar at a beat, and the names and labels of the options. Unless a time signature is set, bars are
 * four beats long.
 */
#include "song/ChordGrid.h"
#include "i18n/Translation.h"
#include "song/BuiltInSongs.h"
#include "song/LuamReader.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// Fields not set here keep their defaults.
SongNote note (int pitch, double start, double length)
{
    SongNote n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    return n;
}

// Appends without sorting, so callers add chords in time order or sort afterwards.
void addChord (Song& song, std::initializer_list<int> pitches, double start, double length)
{
    for (auto p : pitches)
        song.notes.push_back (note (p, start, length));
}

// An initializer_list does not own its elements, and copies share one array. Defined at namespace
// scope, these arrays last for the whole program, so the tables below can hold copies.
const std::initializer_list<int> cMajor{ 60, 64, 67 }, fMajor{ 53, 60, 65, 69 }, gMajor{ 55, 59, 62 },
    gFifth{ 55, 62 };

/** Bars as "symbol@beat" cells, "*" marking carried ones, bars separated by "|". */
juce::String describe (const ChordGrid& grid)
{
    // Beats count from the start of the song, not of the bar: "C@0|*C@4 G@6" has G in the middle
    // of the second bar. An empty bar leaves nothing between its separators, so "|" alone means
    // two empty bars.
    juce::StringArray bars;
    for (const auto& bar : grid.bars)
    {
        juce::StringArray cells;
        for (const auto& cell : bar.cells)
            cells.add ((cell.carried ? "*" : "") + cell.symbol + "@" + juce::String (cell.beat));
        bars.add (cells.joinIntoString (" "));
    }
    return bars.joinIntoString ("|");
}

// For the flat list of changes, which has no bars to separate; the carried flag is not shown.
juce::String describe (const std::vector<ChordGrid::Cell>& cells)
{
    juce::StringArray texts;
    for (const auto& cell : cells)
        texts.add (cell.symbol + "@" + juce::String (cell.beat));
    return texts.joinIntoString (" ");
}

ChordOptions withSource (ChordSource source, ChordStep step = ChordStep::automatic, bool bass = true)
{
    ChordOptions options;
    options.source = source;
    options.step = step;
    options.bass = bass;
    return options;
}
} // namespace

TEST (ChordGrid, BarCountFromNotesAndChordMarks)
{
    struct Case
    {
        double songEnd;
        std::vector<double> marks;
        size_t bars;
    };
    // A started bar counts as a whole one: 10.5 beats make 3 bars. A mark past the end of the
    // notes adds a bar, as 8.1 does, but a mark at beat 0 of a song without notes adds none.
    const Case cases[] = {
        { 10.5, {}, 3 },         { 8.0, {}, 2 }, { 8.0, { 8.0 }, 2 }, // a mark at the end adds no bar
        { 8.0, { 8.1 }, 3 },     { 0.0, {}, 0 }, { 0.0, { 0.0 }, 0 },
        { 360000.0, {}, 20000 }, // 90,000 bars are cut at 20,000
    };

    for (const auto& c : cases)
    {
        Song song;
        // For an end of 0 the song stays without notes, rather than getting one of zero length.
        if (c.songEnd > 0)
            song.notes.push_back (note (60, 0, c.songEnd));
        for (auto beat : c.marks)
            song.marks.push_back ({ beat, "C", SongMark::chordSymbol });

        const auto grid = buildChordGrid (song, withSource (ChordSource::file));
        EXPECT_EQ (grid.bars.size(), c.bars) << c.songEnd;
        for (size_t i = 0; i < grid.bars.size(); ++i)
        {
            EXPECT_EQ (grid.bars[i].start, 4.0 * (double) i);
            EXPECT_EQ (grid.bars[i].length, 4.0);
        }
        // Picks out the one case whose mark lies exactly at the end of the song; the mark at 8.1
        // has three bars and is left out.
        if (!c.marks.empty() && c.marks[0] >= 8.0 && c.bars == 2)
        {
            EXPECT_EQ (describe (grid), "|"); // the mark at the end is not placed
        }
    }
}

TEST (ChordGrid, ChordMarksAreCarriedAcrossBars)
{
    Song song;
    song.notes.push_back (note (60, 0, 12));
    // The text marker must not appear as a chord, and the spaces around G must be removed. The
    // second bar has no mark on its first beat, so it opens with the C carried from the first.
    song.marks = { { 0, "C", SongMark::chordSymbol },
                   { 2, "Intro", SongMark::textMarker },
                   { 6, " G ", SongMark::chordSymbol } };

    const auto grid = buildChordGrid (song, withSource (ChordSource::automatic));
    EXPECT_EQ (grid.origin, ChordGrid::fromMarks);
    EXPECT_EQ (describe (grid), "C@0|*C@4 G@6|*G@8");
    // Carried cells are left out, so only beats where a new chord starts remain.
    EXPECT_EQ (describe (grid.chordChanges()), "C@0 G@6");
}

TEST (ChordGrid, NoChordStopsTheCarryAndIsAlwaysAChange)
{
    Song song;
    song.notes.push_back (note (60, 0, 24));
    // The bar at 8 stays empty because "N.C." is not carried as a chord would be. Two in one bar
    // are both kept, and both count as changes although they are equal. Kind 0 is read as a chord
    // symbol here.
    song.marks = { { 0, "C", 0 }, { 4, "N.C.", 0 }, { 12, "C", 0 }, { 16, "N.C.", 0 }, { 18, "N.C.", 0 } };

    const auto grid = buildChordGrid (song, withSource (ChordSource::file));
    EXPECT_EQ (describe (grid), "C@0|N.C.@4||C@12|N.C.@16 N.C.@18|");
    EXPECT_EQ (describe (grid.chordChanges()), "C@0 N.C.@4 C@12 N.C.@16 N.C.@18");
}

TEST (ChordGrid, BassOptionAndMarksBeforeTheFirstBar)
{
    Song song;
    song.notes.push_back (note (60, 0, 4));
    // A beat a hair below zero still belongs to the first bar, while the mark at -1 is dropped.
    // Without the bass, "Am7/G" loses its "/G", but "/E" has nothing before the slash and stays as
    // it is.
    song.marks = { { -0.0000005, "Am7/G", 0 }, { 1, "/E", 0 }, { -1, "F", 0 } };

    EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::file, ChordStep::automatic, false))),
               "Am7@0 /E@1");
    EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::file, ChordStep::automatic, true))),
               "Am7/G@0 /E@1");
}

TEST (ChordGrid, SourceDecidesBetweenMarksAndNotes)
{
    Song song;
    addChord (song, cMajor, 0, 4);
    addChord (song, gMajor, 4, 4);

    // No chord marks: "auto" recognises, "file" gives empty bars.
    EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::automatic))), "C@0|G@4");
    const auto fileOnly = buildChordGrid (song, withSource (ChordSource::file));
    EXPECT_EQ (fileOnly.origin, ChordGrid::noChords);
    EXPECT_EQ (describe (fileOnly), "|");

    // One chord mark: "auto" uses the marks only, even in bars without one; "notes" ignores it.
    song.marks.push_back ({ 0, "Am", 0 });
    // The second bar holds G in the notes but shows the carried Am: marks and notes are not mixed.
    EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::automatic))), "Am@0|*Am@4");
    const auto fromNotes = buildChordGrid (song, withSource (ChordSource::notes));
    EXPECT_EQ (fromNotes.origin, ChordGrid::fromNotes);
    EXPECT_EQ (describe (fromNotes), "C@0|G@4");

    // Nothing recognisable: origin 0.
    Song silent;
    // Two notes a semitone apart form no chord that can be named.
    silent.notes.push_back (note (60, 0, 4));
    silent.notes.push_back (note (61, 0, 4));
    EXPECT_EQ (buildChordGrid (silent, withSource (ChordSource::notes)).origin, ChordGrid::noChords);
}

TEST (ChordGrid, RecognitionSteps)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        ChordStep step;
        // The chords follow one another without gaps, and an empty list is a silence of that
        // length.
        std::vector<std::pair<std::initializer_list<int>, double>> chords; // chord and length, in order
        const char* expected;
    };
    // The automatic step splits a 4/4 bar only when its halves name different chords. A silent
    // half does not split it, nor does the bare G-D fifth, which lies within the G triad before
    // it. With the bar step the chord held for 3 of 4 beats wins. In 6/8 a beat is an eighth, so
    // the cells are 0.5 apart.
    const Case cases[] = {
        { "autoHalvesAgree", 4, 4, ChordStep::automatic, { { fMajor, 2 }, { fMajor, 2 } }, "F@0" },
        { "autoHalvesDiffer", 4, 4, ChordStep::automatic, { { fMajor, 2 }, { cMajor, 2 } }, "F@0 C@2" },
        { "autoHalfSilent", 4, 4, ChordStep::automatic, { { fMajor, 2 }, { {}, 2 } }, "F@0" },
        { "autoBareFifthWithinItsTriad",
          4,
          4,
          ChordStep::automatic,
          { { gMajor, 2 }, { gFifth, 2 } },
          "G@0" },
        { "autoNeverSplitsThreeFour",
          3,
          4,
          ChordStep::automatic,
          { { fMajor, 1.5 }, { cMajor, 1.5 } },
          "F@0" },
        { "halfKeepsEqualHalvesOnce", 4, 4, ChordStep::half, { { fMajor, 2 }, { fMajor, 2 } }, "F@0" },
        { "bar", 4, 4, ChordStep::bar, { { fMajor, 3 }, { cMajor, 1 } }, "F@0" },
        { "beatInFourFour",
          4,
          4,
          ChordStep::beat,
          { { fMajor, 1 }, { cMajor, 1 }, { gMajor, 1 }, { cMajor, 1 } },
          "F@0 C@1 G@2 C@3" },
        { "beatInSixEight",
          6,
          8,
          ChordStep::beat,
          { { fMajor, 0.5 },
            { cMajor, 0.5 },
            { gMajor, 0.5 },
            { cMajor, 0.5 },
            { fMajor, 0.5 },
            { gMajor, 0.5 } },
          "F@0 C@0.5 G@1 C@1.5 F@2 G@2.5" },
        { "beatDropsARepeatInTheBar", 4, 4, ChordStep::beat, { { fMajor, 2 }, { cMajor, 2 } }, "F@0 C@2" },
    };

    for (const auto& c : cases)
    {
        Song song;
        song.setTimeSignature (c.numerator, c.denominator);
        double at = 0.0;
        for (const auto& [pitches, length] : c.chords)
        {
            // The running position places each chord where the last one ended: lengths 1.5 and 1.5
            // in 3/4 give starts 0 and 1.5.
            addChord (song, pitches, at, length);
            at += length;
        }
        song.sort();

        auto options = withSource (ChordSource::notes, c.step);
        options.vocabulary = 1;
        EXPECT_EQ (describe (buildChordGrid (song, options)), c.expected) << c.what;
    }
}

TEST (ChordGrid, EqualChordsInConsecutiveBarsStayButAreNoChange)
{
    Song song;
    addChord (song, cMajor, 0, 8);
    const auto grid = buildChordGrid (song, withSource (ChordSource::notes));
    // Each bar is recognised by itself, so the second C is not marked as carried, unlike one that
    // comes from a chord mark. It still counts as no change.
    EXPECT_EQ (describe (grid), "C@0|C@4");
    EXPECT_EQ (describe (grid.chordChanges()), "C@0");
}

TEST (ChordGrid, ChordRowsNameWhatATeacherWould)
{
    // The default chord row over songs that ship with the program: melodies over a held bass,
    // a scale alone and in octaves, a lullaby with a pickup bar.
    const auto shipped = [] (const char* path)
    {
        Song song;
        juce::String error;
        // Not fatal: after a failed read the song as it stands is returned, and the reader's error
        // text is printed.
        EXPECT_TRUE (readLuamFile (juce::File (QP_SOURCE_DIR).getChildFile (path), song, error)) << error;
        return song;
    };
    const auto builtIn = [] (const char* id)
    {
        // The loop keeps the temporary list alive while it runs, and the song is returned as a
        // copy, so nothing refers to the list afterwards.
        for (auto& song : builtInSongs())
            if (song.id == id)
                return song;
        ADD_FAILURE() << id;
        return Song();
    };

    // One entry per bar, symbols only: the Ode's 32 beats give 8 entries. The separator at the
    // start of the lullaby's text stands for an empty first bar.
    const std::pair<Song, const char*> cases[] = {
        { builtIn ("builtin:ode-a-la-joie"), "C|G|C|G|C|G|C|C" },
        { shipped ("Resources/Bibliotheque/exercices/gamme-de-sol-majeur.luam"), "G|D|D|G|G|D|D|G|G|D|D|G" },
        { shipped ("Resources/Bibliotheque/morceaux/brahms-berceuse.luam"),
          "|Eb|Eb|Bb|Eb|Bb7|Bb7|Bb|Eb|Ab|Eb|Ab|Eb|Ab|Eb|Bb7|Eb" },
    };
    for (const auto& [song, bars] : cases)
    {
        juce::StringArray symbols;
        for (const auto& bar : buildChordGrid (song, {}).bars)
        {
            juce::StringArray cells;
            for (const auto& cell : bar.cells)
                cells.add (cell.symbol);
            symbols.add (cells.joinIntoString (" "));
        }
        EXPECT_EQ (symbols.joinIntoString ("|"), bars) << song.title;
    }
}

TEST (ChordGrid, BarAtBisectsTheBarStarts)
{
    Song song;
    song.notes.push_back (note (60, 0, 12));
    const auto grid = buildChordGrid (song, {});

    // A beat within a tiny tolerance of a bar start belongs to that bar: 3.9999995 gives 1, while
    // 3.99 gives 0. Before the first bar the result is -1; beyond the end it stays at the last
    // bar, so 500 gives 2.
    const std::pair<double, int> cases[] = { { 0.0, 0 },   { 3.99, 0 },       { 4.0, 1 },  { 3.9999995, 1 },
                                             { -1.0, -1 }, { -0.0000005, 0 }, { 11.9, 2 }, { 500.0, 2 } };
    for (auto [beat, bar] : cases)
        EXPECT_EQ (grid.barAt (beat), bar) << beat;

    // A grid without bars gives -1 as well, so callers must check before using the result as an
    // index.
    EXPECT_EQ (ChordGrid().barAt (0.0), -1);
}

TEST (ChordOptions, NamesAndLabels)
{
    EXPECT_EQ (chordWritingName (ChordWriting::code), "code");
    // A value outside the enum gets the default's name, so there is text to return for any number.
    EXPECT_EQ (chordWritingName ((ChordWriting) 9), "name");
    EXPECT_EQ (chordSourceName (ChordSource::notes), "notes");
    EXPECT_EQ (chordSourceName ((ChordSource) -1), "auto");
    EXPECT_EQ (chordStepName (ChordStep::half), "half");
    EXPECT_EQ (chordWritingFromName ("off"), ChordWriting::off);
    EXPECT_EQ (chordSourceFromName ("file"), ChordSource::file);
    EXPECT_EQ (chordStepFromName ("beat"), ChordStep::beat);
    // Names match exactly, including case; an unknown or empty one falls back to the automatic
    // choice.
    EXPECT_EQ (chordStepFromName ("Beat"), ChordStep::automatic);
    EXPECT_EQ (chordSourceFromName (""), ChordSource::automatic);

    ChordOptions defaults;
    EXPECT_EQ (defaults.writing, ChordWriting::name);
    EXPECT_EQ (defaults.vocabulary, 0);
    EXPECT_TRUE (defaults.bass);
    EXPECT_EQ (defaults.gridPerLine, 4);
    EXPECT_FALSE (defaults.gridPercent);

    // Written-out chord names follow the UI language, so French is needed for G to become Sol. The
    // code form keeps the letter, and "off" gives no text.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (chordLabel ("G7", ChordWriting::off), "");
    EXPECT_EQ (chordLabel ("G7", ChordWriting::code), "G7");
    EXPECT_EQ (chordLabel ("G7", ChordWriting::name), "Sol7");
}
