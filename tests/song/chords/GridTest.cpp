/*
 * Builds small songs note by note and mark by mark, turns them into bars of chord cells and
 * compares the whole result as one line of text. The tests go from plain marks to recognition from
 * notes: a Song is filled, buildChordGrid reads it under the options from withSource, and describe
 * flattens the bars or the list of chord changes. Times are in quarter beats, so bar n of a 4/4
 * song starts at 4n. The last tests check the search for the bar at a beat, and the names,
 * defaults and labels of the options.
 */
#include "song/chords/Grid.h"
#include "i18n/Translation.h"

#include <gtest/gtest.h>

#include <array>

using namespace mv;

namespace
{
// Fields not given here keep the defaults of SongNote. A test that needs a hand sets it
// afterwards, through notes.back() or in a loop over the notes.
SongNote note (int pitch, double start, double length)
{
    SongNote n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    return n;
}

// Appends one note per pitch, all with the same start and length. An empty list adds nothing,
// which is how RecognitionSteps writes a silent half. The notes are not sorted here: callers add
// chords in time order or call song.sort() before building the grid.
void addChord (Song& song, std::initializer_list<int> pitches, double start, double length)
{
    for (auto p : pitches)
        song.notes.push_back (note (p, start, length));
}

// MIDI pitches with 60 as middle C: 53, 60, 65, 69 is F C F A with its root lowest, and gFifth is
// G and D with the third left out. An initializer_list only points at its numbers, but those bound
// to these namespace variables live as long as the variables, so copies of them may be kept in the
// case tables.
const std::initializer_list<int> cMajor{ 60, 64, 67 }, fMajor{ 53, 60, 65, 69 }, gMajor{ 55, 59, 62 },
    gFifth{ 55, 62 };

/** Bars as "symbol@beat" cells, "*" marking carried ones, bars separated by "|". */
juce::String describe (const ChordGrid& grid)
{
    // An empty bar adds an empty text, so the separators still show the number of bars: two empty
    // bars read "|". One empty bar and no bar at all both read "", so a test that must tell them
    // apart checks bars.size() too. Whole beats print as 4 and halves as 0.5.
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

// For the flat list that chordChanges returns. There are no bars to separate, and the carried flag
// is not shown.
juce::String describe (const std::vector<ChordGrid::Cell>& cells)
{
    juce::StringArray texts;
    for (const auto& cell : cells)
        texts.add (cell.symbol + "@" + juce::String (cell.beat));
    return texts.joinIntoString (" ");
}

// Options not named here stay at their defaults, among them the full vocabulary (0). A test that
// wants another value changes the returned copy.
ChordOptions withSource (ChordSource source, ChordStep step = ChordStep::automatic, bool bass = true)
{
    ChordOptions options;
    options.source = source;
    options.step = step;
    options.bass = bass;
    return options;
}
} // namespace

// A started bar counts as a whole one: 10.5 beats reach into the bar at 8 and give 3 bars, while
// 8.0 fills exactly 2. A chord mark past the last note lengthens the grid, as the one at 8.1 does.
// A song without notes gets no bars, even with a mark at 0.
TEST (ChordGrid, BarCountFromNotesAndChordMarks)
{
    struct Case
    {
        // Length of the single note that starts at beat 0, and so the end of the song. At 0 no
        // note is added.
        double songEnd;
        std::vector<double> marks;
        size_t bars;
    };
    const Case cases[] = {
        { 10.5, {}, 3 },         { 8.0, {}, 2 }, { 8.0, { 8.0 }, 2 }, // a mark at the end adds no bar
        { 8.0, { 8.1 }, 3 },     { 0.0, {}, 0 }, { 0.0, { 0.0 }, 0 },
        { 360000.0, {}, 20000 }, // 90,000 bars are cut at 20,000
    };

    for (const auto& c : cases)
    {
        Song song;
        if (c.songEnd > 0)
            song.notes.push_back (note (60, 0, c.songEnd));
        for (auto beat : c.marks)
            song.marks.push_back ({ beat, "C", SongMark::chordSymbol });

        // With the file source the held note only sets the length of the song. The cells come from
        // the marks alone, so a case without marks has bars but no cells.
        const auto grid = buildChordGrid (song, withSource (ChordSource::file));
        EXPECT_EQ (grid.bars.size(), c.bars) << c.songEnd;
        // No time signature is set, so the bars must come out as 4/4: the third one starts at 8
        // and is 4 long.
        for (size_t i = 0; i < grid.bars.size(); ++i)
        {
            EXPECT_EQ (grid.bars[i].start, 4.0 * (double) i);
            EXPECT_EQ (grid.bars[i].length, 4.0);
        }
        // Picks the one case with a mark at 8.0 and 2 bars. The empty() test has to come first,
        // since marks[0] does not exist in the cases without marks.
        if (!c.marks.empty() && c.marks[0] >= 8.0 && c.bars == 2)
        {
            EXPECT_EQ (describe (grid), "|"); // the mark at the end is not placed
        }
    }
}

// Twelve beats make three bars. A bar with no mark on its first beat opens with a carried copy of
// the chord still in force, placed at the start of the bar: the second bar gets *C@4 before its
// own G@6, and the third is only *G@8.
TEST (ChordGrid, ChordMarksAreCarriedAcrossBars)
{
    Song song;
    song.notes.push_back (note (60, 0, 12));
    // The text marker at 2 must not become a cell or end the C, and the spaces around the G must
    // be gone from its symbol.
    song.marks = { { 0, "C", SongMark::chordSymbol },
                   { 2, "Intro", SongMark::textMarker },
                   { 6, " G ", SongMark::chordSymbol } };

    const auto grid = buildChordGrid (song, withSource (ChordSource::automatic));
    EXPECT_EQ (grid.origin, ChordGrid::fromMarks);
    EXPECT_EQ (describe (grid), "C@0|*C@4 G@6|*G@8");
    // Carried cells are no changes, so four cells in the grid leave two here.
    EXPECT_EQ (describe (grid.chordChanges()), "C@0 G@6");
}

// Six bars. The N.C. at 4 leaves nothing to carry, so the bar at 8 stays empty, and so does the
// last one, at 20. The N.C. at 18 is kept although the bar already holds one at 16.
TEST (ChordGrid, NoChordStopsTheCarryAndIsAlwaysAChange)
{
    Song song;
    song.notes.push_back (note (60, 0, 24));
    song.marks = { { 0, "C", 0 }, { 4, "N.C.", 0 }, { 12, "C", 0 }, { 16, "N.C.", 0 }, { 18, "N.C.", 0 } };

    const auto grid = buildChordGrid (song, withSource (ChordSource::file));
    EXPECT_EQ (describe (grid), "C@0|N.C.@4||C@12|N.C.@16 N.C.@18|");
    // C at 12 is listed although the last named chord was also C, because an N.C. lies between
    // them. The N.C. at 18 is listed although it follows another N.C.
    EXPECT_EQ (describe (grid.chordChanges()), "C@0 N.C.@4 C@12 N.C.@16 N.C.@18");
}

TEST (ChordGrid, BassOptionAndMarksBeforeTheFirstBar)
{
    Song song;
    song.notes.push_back (note (60, 0, 4));
    // A mark a hair before 0 counts as rounding: it goes into the first bar and its cell reads
    // beat 0. The mark a whole beat early is dropped and its F is not carried into the bar. It
    // also stands last in the list, out of time order.
    song.marks = { { -0.0000005, "Am7/G", 0 }, { 1, "/E", 0 }, { -1, "F", 0 } };

    // Without the bass a symbol is cut at its slash, so Am7/G becomes Am7. "/E" has nothing before
    // the slash and stays whole, as cutting it would leave an empty symbol.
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
    // The song has two bars of clear chords, yet the file source must not fall back on them: both
    // bars stay empty and the origin says that no chords were found.
    const auto fileOnly = buildChordGrid (song, withSource (ChordSource::file));
    EXPECT_EQ (fileOnly.origin, ChordGrid::noChords);
    EXPECT_EQ (describe (fileOnly), "|");

    // One chord mark: "auto" uses the marks only, even in bars without one; "notes" ignores it.
    song.marks.push_back ({ 0, "Am", 0 });
    // The second bar shows the carried Am although its notes spell G. Marks and recognised chords
    // are not mixed within one grid.
    EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::automatic))), "Am@0|*Am@4");
    const auto fromNotes = buildChordGrid (song, withSource (ChordSource::notes));
    EXPECT_EQ (fromNotes.origin, ChordGrid::fromNotes);
    EXPECT_EQ (describe (fromNotes), "C@0|G@4");

    // Nothing recognisable: origin 0.
    Song silent;
    // Two keys a semitone apart, C and C sharp, match no chord.
    silent.notes.push_back (note (60, 0, 4));
    silent.notes.push_back (note (61, 0, 4));
    EXPECT_EQ (buildChordGrid (silent, withSource (ChordSource::notes)).origin, ChordGrid::noChords);
}

// The step sets the spans in which chords are looked for: a whole bar, its halves or its beats.
// Neighbouring spans of one bar that get the same chord share a single cell, at the beat of the
// first. Automatic splits a 4/4 bar only where its halves differ and leaves a 3/4 bar whole.
TEST (ChordGrid, RecognitionSteps)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        ChordStep step;
        // The chords follow each other without gaps. An empty list of pitches is a rest of the
        // given length.
        std::vector<std::pair<std::initializer_list<int>, double>> chords; // chord and length, in order
        const char* expected;
    };
    // With a step of a bar, three beats of F outweigh one of C. G followed by its bare fifth stays
    // one G, since the fifth names nothing new. A beat in 6/8 is an eighth, 0.5 in quarter beats,
    // so the six cells run from 0 to 2.5. In beatDropsARepeatInTheBar the four beats read F F C C,
    // and only those at 0 and 2 are kept.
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
        // Start of the next chord in quarter beats, whatever the time signature: the six eighths
        // of 6/8 put it at 0, 0.5, 1 and so on.
        double at = 0.0;
        for (const auto& [pitches, length] : c.chords)
        {
            addChord (song, pitches, at, length);
            at += length;
        }
        song.sort();

        auto options = withSource (ChordSource::notes, c.step);
        // 1 is the simple vocabulary, with fewer chord forms to choose from, so the cases turn on
        // where a bar is split rather than on added notes.
        options.vocabulary = 1;
        EXPECT_EQ (describe (buildChordGrid (song, options)), c.expected) << c.what;
    }
}

// One C held for two bars. Each bar is recognised by itself, so the second cell is a full C@4 and
// not the carried *C@4 that a chord mark would give. It is chordChanges that drops it, because its
// symbol equals the one before.
TEST (ChordGrid, EqualChordsInConsecutiveBarsStayButAreNoChange)
{
    Song song;
    addChord (song, cMajor, 0, 8);
    const auto grid = buildChordGrid (song, withSource (ChordSource::notes));
    EXPECT_EQ (describe (grid), "C@0|C@4");
    EXPECT_EQ (describe (grid.chordChanges()), "C@0");
}

TEST (ChordGrid, ALongSongsBarsAreReadEachOnceInOrder)
{
    // A song long enough for its bars to be shared among threads (and of a count no share
    // divides): each bar keeps its own chord, none lost, doubled or moved.
    const std::initializer_list<int> aMinor{ 57, 60, 64 };
    // The chord depends on the bar number modulo 4, so neighbouring bars differ and a bar that is
    // lost, doubled or moved by one place shows up as a wrong symbol.
    const std::array<std::initializer_list<int>, 4> chords{ cMajor, fMajor, gMajor, aMinor };
    const std::array<const char*, 4> names{ "C", "F", "G", "Am" };
    Song song;
    constexpr int bars = 1001;
    for (int bar = 0; bar < bars; ++bar)
        addChord (song, chords[(size_t) bar % 4], 4.0 * bar, 4.0);
    song.sort();
    const auto grid = buildChordGrid (song, ChordOptions{});
    // Stops the test on a wrong count, because the loop below indexes the bars by number.
    ASSERT_EQ (grid.bars.size(), (size_t) bars);
    // Wrong bars are counted and checked once, so a fault in many bars gives one message instead
    // of hundreds.
    int wrong = 0;
    for (int bar = 0; bar < bars; ++bar)
    {
        const auto& cells = grid.bars[(size_t) bar].cells;
        // The size is tested first, so cells[0] is not read in an empty bar. The beats can be
        // compared exactly, as multiples of 4 of this size have no rounding in a double.
        if (cells.size() != 1 || cells[0].symbol != names[(size_t) bar % 4] || cells[0].beat != 4.0 * bar)
            ++wrong;
    }
    EXPECT_EQ (wrong, 0);
}

TEST (ChordGrid, HalvesOfABarAsATeacherJoinsThem)
{
    // Bass notes per half under a chord of the accompaniment (as in a stride or a march).
    struct Case
    {
        const char* what;
        int firstBass, secondBass;
        std::initializer_list<int> firstChord, secondChord;
        const char* expected;
    };
    // In aNewChordInTheSecondHalf the upper notes E G C stay while the bass goes from C to A,
    // which makes A C E G, so the bar splits into C and Am7. When the bass only moves to another
    // note of the same chord, as from C to E under G C E, there is one cell and no C/E. A seventh
    // that joins in the second half (F over G B D) names the whole bar G7.
    const Case cases[] = {
        { "aNewChordInTheSecondHalf", 36, 33, { 52, 55, 60 }, { 52, 55, 60 }, "C@0 Am7@2" },
        // A stride bass leaping to the fifth and back under one chord: the chord, no inversion.
        { "theBassMovingToTheFifth", 43, 38, { 53, 55, 59 }, { 53, 55, 59 }, "G7@0" },
        { "theBassMovingToTheThird", 36, 40, { 55, 60, 64 }, { 55, 60, 64 }, "C@0" },
        { "aTriadGrowingItsSeventhOverTheFifth", 43, 38, { 55, 59, 62 }, { 53, 59, 62 }, "G7@0" },
        { "aTriadGrowingItsSeventhOverOneBass", 43, 43, { 55, 59, 62 }, { 53, 59, 62 }, "G7@0" },
        { "theSameChordTwice", 41, 41, { 57, 60, 65 }, { 57, 60, 65 }, "F@0" },
    };
    for (const auto& c : cases)
    {
        Song song;
        // Each bar is bass, chord, bass, chord, one beat each, so either half holds one bass note
        // and the chord struck after it.
        song.notes.push_back (note (c.firstBass, 0, 1));
        addChord (song, c.firstChord, 1, 1);
        song.notes.push_back (note (c.secondBass, 2, 1));
        addChord (song, c.secondChord, 3, 1);
        // Hand 1 is the left hand. The chords belong to it as well, so the whole bar counts as
        // accompaniment and nothing as melody.
        for (auto& n : song.notes)
            n.hand = 1;
        song.sort();
        EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::notes))), c.expected) << c.what;
    }

    // A new bass and melody note struck together on the last beat of a half make no chord of the
    // half: it keeps the chord of its strong beat (G, not A7/G with no C sharp). A bass and a
    // harmony changing on every beat (a ground) make a chord a beat, each on its bass where the
    // key's triad there holds the beat's notes.
    struct Ground
    {
        const char* what;
        std::array<int, 4> bass, melody;
        const char* expected;
    };
    // The first two cases differ only in the second bass note, G (43) or D (38). With D the bass
    // moves on every beat and the bar gets four chords instead of one. In aCanonsGround the melody
    // gives the third or the fifth over each bass: F sharp over D, E over A, D over B, C sharp
    // over F sharp.
    const Ground grounds[] = {
        { "aBassRepeatedOnTheSecondBeat", { 43, 43, 43, 45 }, { 67, 66, 67, 64 }, "G@0" },
        { "aBassAndHarmonyOnEveryBeat", { 43, 38, 43, 45 }, { 67, 66, 67, 64 }, "G@0 D@1 G@2 A@3" },
        { "aCanonsGround", { 50, 45, 47, 42 }, { 78, 76, 74, 73 }, "D@0 A@1 Bm@2 F#m@3" },
        { "theThirdOverEachBass", { 50, 45, 47, 42 }, { 66, 73, 74, 69 }, "D@0 A@1 Bm@2 F#m@3" },
    };
    for (const auto& g : grounds)
    {
        Song ground;
        // Two sharps, as in D major. The key supplies the note that the two voices leave out: A
        // with E is read as A, with C sharp, and F sharp with C sharp as F#m.
        ground.keyFifths = 2;
        for (int i = 0; i < 4; ++i)
        {
            ground.notes.push_back (note (g.bass[(size_t) i], i, 1));
            // Only the bass is put in the left hand. The melody note added next keeps the default
            // hand.
            ground.notes.back().hand = 1;
            ground.notes.push_back (note (g.melody[(size_t) i], i, 1));
        }
        ground.sort();
        EXPECT_EQ (describe (buildChordGrid (ground, withSource (ChordSource::notes))), g.expected) << g.what;
    }

    // A ground bass alone before the voices come in: each of its notes names the key's triad on it;
    // a bass line that steps names nothing, one breaking a chord that chord.
    struct Line
    {
        const char* what;
        std::array<int, 4> bass;
        const char* expected;
    };
    // The same four notes as in aCanonsGround, now without a melody, still give the same four
    // chords. D E F# G moves by step and leaves the first bar empty. D F# A F# stays within one
    // triad and gives a single D.
    const Line lines[] = {
        { "aGroundLeaping", { 50, 45, 47, 42 }, "D@0 A@1 Bm@2 F#m@3|D@4" },
        { "aScale", { 50, 52, 54, 55 }, "|D@4" },
        { "aBrokenChord", { 50, 54, 57, 54 }, "D@0|D@4" }, // an arpeggio
    };
    for (const auto& l : lines)
    {
        Song ground;
        ground.keyFifths = 2;
        for (int i = 0; i < 4; ++i)
        {
            ground.notes.push_back (note (l.bass[(size_t) i], i, 1));
            ground.notes.back().hand = 1;
        }
        // The voices enter in the second bar with D, F sharp, A and D, held for four beats. That
        // is why each expected text ends in D@4, while the first bar has the bass alone.
        for (auto pitch : { 50, 66, 69, 74 })
            ground.notes.push_back (note (pitch, 4, 4));
        ground.sort();
        EXPECT_EQ (describe (buildChordGrid (ground, withSource (ChordSource::notes))), l.expected) << l.what;
    }

    // A melody alone names no chord, whatever its rhythm; a held key neither.
    Song line;
    // Eight eighth notes alternate between D (62) and C (60) in the first bar, and one E is held
    // through the second. Neither bar may get a cell.
    for (int i = 0; i < 8; ++i)
        line.notes.push_back (note (60 + (i % 2 == 0 ? 2 : 0), 0.5 * i, 0.5));
    line.notes.push_back (note (64, 4, 4));
    line.sort();
    const auto grid = buildChordGrid (line, withSource (ChordSource::notes));
    EXPECT_EQ (describe (grid), "|");
    EXPECT_EQ (grid.origin, ChordGrid::noChords);
}

// Each case is a short passage in two hands, and the text shows both where a chord starts and
// whether a note counts as part of it. In the first two cases a bass of half a beat, G or F, is
// gone before the long C7 chord sounds: it adds neither a slash nor a cell of its own.
TEST (ChordGrid, ChordRowsAsATeacherReadsThem)
{
    // Notes as (pitch, start, length), left hand below 60; 4/4.
    struct Case
    {
        const char* what;
        int keyFifths;
        std::vector<std::array<double, 3>> notes;
        const char* expected;
    };
    // The sevenths are told apart by what follows them. D over a new E in the bass makes E7 when
    // it is held or falls through C to B, but only E when it rises to E. Over a D struck twice,
    // the C at beat 2 does not make D7. In the pedal case the first bar has neither D nor F sharp,
    // only B under F, C sharp, E and C, and is still named Bm.
    const Case cases[] = {
        // A bass after a slash always sounds in the chord's span.
        { "aShortBassUnderALongChord",
          -1,
          { { 43, 0, 0.5 }, { 48, 0.5, 3.5 }, { 55, 0.5, 3.5 }, { 58, 0.5, 3.5 }, { 64, 0.5, 3.5 } },
          "C7@0" },
        { "aShortForeignBassUnderALongChord",
          -1,
          { { 41, 0, 0.5 }, { 48, 0.5, 3.5 }, { 55, 0.5, 3.5 }, { 58, 0.5, 3.5 }, { 64, 0.5, 3.5 } },
          "C7@0" },
        { "aMarchBassCarriedUnderTheNextChord",
          -1,
          { { 43, 0, 1 },
            { 58, 1, 1 },
            { 62, 1, 1 },
            { 67, 1, 1 },
            { 48, 2, 1 },
            { 52, 2, 1 },
            { 58, 2, 1 },
            { 48, 3, 1 },
            { 52, 3, 1 },
            { 58, 3, 1 } },
          "Gm@0 C7@2" },
        // A seventh struck with a new bass on the strong beat of a half and held there is a chord
        // tone; going on by step, or over the same bass struck again, it passes.
        { "aSeventhStruckWithTheBass",
          0,
          { { 45, 0, 2 },
            { 76, 0, 1 },
            { 72, 1, 1 },
            { 40, 2, 2 },
            { 74, 2, 1 },
            { 72, 3, 0.5 },
            { 71, 3.5, 0.5 },
            { 45, 4, 4 },
            { 69, 4, 4 },
            { 72, 4, 4 } },
          "Am@0 E7@2|Am@4" },
        { "aSeventhHeldAsAHalfNote",
          0,
          { { 45, 0, 2 },
            { 76, 0, 1 },
            { 72, 1, 1 },
            { 40, 2, 2 },
            { 74, 2, 2 },
            { 45, 4, 4 },
            { 69, 4, 4 },
            { 72, 4, 4 } },
          "Am@0 E7@2|Am@4" },
        { "aSeventhPassingOnward",
          0,
          { { 45, 0, 2 },
            { 76, 0, 1 },
            { 72, 1, 1 },
            { 40, 2, 2 },
            { 74, 2, 1 },
            { 76, 3, 1 },
            { 45, 4, 4 },
            { 69, 4, 4 },
            { 72, 4, 4 } },
          "Am@0 E@2|Am@4" },
        { "aSeventhOverTheSameBassAgain",
          1,
          { { 50, 0, 2 },
            { 74, 0, 1.5 },
            { 71, 1.5, 0.5 },
            { 50, 2, 2 },
            { 72, 2, 1 },
            { 71, 3, 0.5 },
            { 69, 3.5, 0.5 },
            { 43, 4, 4 },
            { 67, 4, 4 } },
          "D@0|G@4" },
        // Chromatic neighbours in a line over a held tonic pedal decorate the tonic chord.
        { "chromaticNeighboursOverATonicPedal",
          2,
          { { 35, 0, 4 },
            { 47, 0, 4 },
            { 65, 0, 0.5 },
            { 61, 0.5, 0.5 },
            { 65, 1, 1 },
            { 64, 2, 0.5 },
            { 60, 2.5, 0.5 },
            { 64, 3, 1 },
            { 35, 4, 4 },
            { 62, 4, 4 },
            { 66, 4, 4 } },
          "Bm@0|Bm@4" },
    };
    for (const auto& c : cases)
    {
        Song song;
        song.keyFifths = c.keyFifths;
        for (const auto& n : c.notes)
        {
            song.notes.push_back (note ((int) n[0], n[1], n[2]));
            // The bound is strict: pitch 60 goes to the right hand, so the C natural in the
            // chromatic case stays in the melody line with its neighbours.
            song.notes.back().hand = n[0] < 60 ? 1 : 0;
        }
        song.sort();
        EXPECT_EQ (describe (buildChordGrid (song, withSource (ChordSource::notes))), c.expected) << c.what;
    }
}

// The bars start at 0, 4 and 8, and the answer is the last one that starts no later than the beat.
// A beat short of a start by a tiny rounding error counts as on it: 3.9999995 is in bar 1 and
// -0.0000005 in bar 0. A beat clearly before the song gives -1, and one past the end gives the
// last bar, 2.
TEST (ChordGrid, BarAtBisectsTheBarStarts)
{
    Song song;
    song.notes.push_back (note (60, 0, 12));
    const auto grid = buildChordGrid (song, {});

    const std::pair<double, int> cases[] = { { 0.0, 0 },   { 3.99, 0 },       { 4.0, 1 },  { 3.9999995, 1 },
                                             { -1.0, -1 }, { -0.0000005, 0 }, { 11.9, 2 }, { 500.0, 2 } };
    for (auto [beat, bar] : cases)
        EXPECT_EQ (grid.barAt (beat), bar) << beat;

    // A grid without bars has no index to return, so even beat 0 gives -1.
    EXPECT_EQ (ChordGrid().barAt (0.0), -1);
}

TEST (ChordOptions, NamesAndLabels)
{
    EXPECT_EQ (chordWritingName (ChordWriting::code), "code");
    // A number outside the enum still gets a usable name, that of the fallback: "name" for a
    // writing, "auto" for a source.
    EXPECT_EQ (chordWritingName ((ChordWriting) 9), "name");
    EXPECT_EQ (chordSourceName (ChordSource::notes), "notes");
    EXPECT_EQ (chordSourceName ((ChordSource) -1), "auto");
    EXPECT_EQ (chordStepName (ChordStep::half), "half");
    EXPECT_EQ (chordWritingFromName ("off"), ChordWriting::off);
    EXPECT_EQ (chordSourceFromName ("file"), ChordSource::file);
    EXPECT_EQ (chordStepFromName ("beat"), ChordStep::beat);
    // Names are matched with their case, so "Beat" is unknown and falls back to automatic.
    EXPECT_EQ (chordStepFromName ("Beat"), ChordStep::automatic);
    EXPECT_EQ (chordSourceFromName (""), ChordSource::automatic);

    ChordOptions defaults;
    EXPECT_EQ (defaults.writing, ChordWriting::name);
    EXPECT_EQ (defaults.vocabulary, 0);
    EXPECT_TRUE (defaults.bass);
    EXPECT_EQ (defaults.gridPerLine, 4);
    EXPECT_FALSE (defaults.gridPercent);

    // The labels follow the current language, which is shared by the whole program, so it is set
    // before they are read. Without French the Sol7 below could not be expected.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    // Off gives no label, code gives the symbol as it stands, and name translates the root, here G
    // into Sol.
    EXPECT_EQ (chordLabel ("G7", ChordWriting::off), "");
    EXPECT_EQ (chordLabel ("G7", ChordWriting::code), "G7");
    EXPECT_EQ (chordLabel ("G7", ChordWriting::name), "Sol7");
}
