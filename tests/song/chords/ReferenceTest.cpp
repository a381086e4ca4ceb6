// The chord rows of every piece the program ships, against a teacher's reference row written by
// hand from a harmonic analysis of each score (not from what the recognition answers).
//
// Each row holds one entry per bar of the chord grid (repeats unrolled, pickup bars counted):
// one symbol for the bar, two symbols for its two halves in even metres, one a beat where the
// harmony changes on every beat, "-" where a teacher writes no chord (a single melodic line, a
// pickup, a scale). The grid is built with the default
// options, chords recognised from the notes.
//
// How the rows were written, as a teacher harmonises:
// - the bass at the start of each half and the notes on its strong beats or held make the chord;
//   notes approached and left by step pass, and a passing or neighbour note never adds a seventh;
// - one chord per bar unless the halves differ; a bass moving from the root to the fifth under
//   one harmony writes that harmony over its fifth (G G/D), but a stride or Alberti bass leaping
//   to the chord's fifth and back is the chord; a chord a beat where bass and harmony change on
//   every beat (a ground);
// - a note struck on the strong beat of a new harmony with its bass and held there is a chord
//   tone;
// - two notes, or one pitch class in octaves, are completed from the key: the key's triad on a
//   bare fifth, the diatonic triad holding a third or sixth (tonic, dominant and subdominant
//   first, the bass as root when its triad is major or minor), the dominant of a minor key major;
// - a single line, or a line doubled in octaves, names no chord unless it leaps through a whole
//   triad or seventh (an arpeggio).

#include "song/BuiltInSongs.h"
#include "song/chords/Grid.h"
#include "song/chords/Recognition.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace mv;

namespace
{
struct ReferenceRow
{
    const char* piece; // "builtin:<id>" or a path under Resources/
    const char* bars;  // "|" between bars, " " between halves
};

// clang-format off
const ReferenceRow referenceRows[] = {
    // Built-in songs.
    { "builtin:exercice-1", "-|-|-|-" },
    { "builtin:au-clair-de-la-lune", "-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-" },
    { "builtin:ode-a-la-joie", "C|G|C|G|C|G|C|C" },
    // 6, 14: F over C falls to E on the second beat; 7: the E over the held G passes.
    { "builtin:vive-le-vent", "C|C|C|C|F|C|G|G|C|C|C|C|F|C|G7|C" },
    { "builtin:exercice-2", "C|F/C|G/B|C" },

    // Library exercises: scales and Hanon are single lines doubled in octaves.
    { "Bibliotheque/exercices/arpeges-do-fa-sol.luam", "C|C|F|F|G|G|C|C|F|F|G|G" },
    { "Bibliotheque/exercices/cadence-do-majeur.luam", "C|F|G|C|C|F|G|C" },
    { "Bibliotheque/exercices/gamme-de-do-majeur.luam", "-|-|-|-|-|-|-|-|-|-|-|-" },
    { "Bibliotheque/exercices/gamme-de-sol-majeur.luam", "-|-|-|-|-|-|-|-|-|-|-|-" },
    { "Bibliotheque/exercices/hanon-1.luam", "-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-" },
    // 3, 7, 11: the five-finger line breaks the C chord.
    { "Bibliotheque/exercices/position-de-do.luam", "-|-|C|-|-|-|C|-|-|-|C|-" },

    // Library pieces.
    { "Bibliotheque/morceaux/anonyme-ah-vous-dirai-je-maman.luam",
      "C|C|F|C|F|C|G|C|C|G7|C|G|C|G7|C|G|C|C|F|C|F|C|G|C" },
    // One chord a bar in 3/4 where the bass moves each beat: 1 the tonic, 5 and 13 the dominant
    // over the C that leads to it (its seventh), 3 and 7 the lone B in octaves is the tonic's
    // third, 4 B over D.
    { "Bibliotheque/morceaux/anonyme-god-save-the-king.luam", "G|D|G/B|G/D|D7|G|G/B|G|Am|D7|G|G|D7|G" },
    // A minor: the dominant is major; 1: the D struck with the new bass on the third beat and held
    // there is its seventh; the passing D of 3 and 7 adds none.
    { "Bibliotheque/morceaux/anonyme-korobeiniki.luam", "Am E7|Am|E|Am|Dm|C|E|Am" },
    // 1, 5, 13: the bass D under the passing B and A is the tonic's fifth; 4, 8, 16: the G and B
    // on the downbeat lean on the dominant; 9: the C on the third beat is the seventh; 11: the
    // passing D and G add nothing.
    { "Bibliotheque/morceaux/anonyme-nos-galan.luam",
      "G G/D|G|D G|D G|G G/D|G|D G|D G|D7|G D|Em A|A D|G G/D|G|C D|D G" },
    { "Bibliotheque/morceaux/anonyme-yankee-doodle.luam", "G G/D|G D|G G/D|G D|G G/D|C G|D|G" },
    // The theme's repeat unrolled; 2 and 6 are the right hand alone.
    { "Bibliotheque/morceaux/beethoven-lettre-a-elise.luam",
      "-|-|Am|E|Am|-|Am|E|Am|-|Am|E|Am|-|Am|E|Am" },
    // 2, 6, 14: F# over the bass A belongs to D; 12: the D struck with the new bass E on the
    // downbeat, a neighbour of E, is the seventh of the dominant's dominant.
    { "Bibliotheque/morceaux/beethoven-ode-a-la-joie.luam",
      "D|D D/A|D|A|D|D D/A|D|A D|A D|A D|A D|E7 A|D|D D/A|D|A D" },
    { "Bibliotheque/morceaux/bourgeois-old-hundredth.luam",
      "G Em|D C|G/B Em|D G|G Em|G/B D|Em C|G D|Em D/F#|G D|G/B C|D G|G Em|C D/F#|Am G/B|D G" },
    { "Bibliotheque/morceaux/brahms-berceuse.luam", "-|Eb|Eb|Bb|Eb|Bb7|Bb7|Bb|Eb|Ab|Eb|Ab|Eb|Ab|Eb|Bb7|Eb" },
    // 1-3: the theme alone in the bass; 4 leaps through D; 6: chromatic neighbours over the
    // tonic pedal; 8: A held over the pedal is the seventh.
    { "Bibliotheque/morceaux/grieg-antre-du-roi-de-la-montagne.luam", "-|-|-|D|Bm|Bm|Bm|Bm7|Bm" },
    // Bare fifths in the left hand: the key's triads; 18 and 22: G on the strong part is the
    // seventh.
    { "Bibliotheque/morceaux/gruber-douce-nuit.luam",
      "D|D|D|D|A|A|D|D|G|G|D|D|G|G|D|D|A|A7|D|D|D|A7|D|D" },
    // The stride bass leaping to the fifth and back under one chord is that chord.
    { "Bibliotheque/morceaux/joplin-the-entertainer.luam", "-|C|C|G7|C|C|C Am7|D7|G|C|C|G7|C" },
    // The repeat unrolled; 8: the tonic in second inversion before the dominant.
    { "Bibliotheque/morceaux/mozart-marche-turque.luam",
      "-|Am|Am|Am|Am|Am E7|Am Dm|Am/E E7|Am|Am|Am|Am|Am|Am E7|Am Dm|Am/E E7|Am" },
    // The ground changes bass and harmony on every beat: a chord a beat, the ground alone in 1-2
    // naming the same chords.
    { "Bibliotheque/morceaux/pachelbel-canon-re-majeur.luam",
      "D A Bm F#m|G D G A|D A Bm F#m|G D G A|D A Bm F#m|G D G A|D A Bm F#m|G D G A|D" },
    // Both sections played twice. 7: the left hand breaks G over D; 13: ii before V on the
    // third beat; 15, 47: C D D in the bass is the dominant with its seventh; 22, 54: parallel
    // sixths, the first one IV over B; 24, 56: the C natural turns D into the dominant of G;
    // 30, 62: tenths over a moving bass, C over E on the downbeat.
    { "Bibliotheque/morceaux/petzold-menuet-sol-majeur.luam",
      "G|G/B|C|G/B|Am|G|G/D|D|G/B|G/B|C|G/B|Am|G|D7|G|"
      "G|G/B|C|G/B|Am|G|G/D|D|G/B|G/B|C|G/B|Am|G|D7|G|"
      "G|D/F#|Em|A|A|G/B|D|D7|G/B|C|G/B|D|D|C/E|G|G|"
      "G|D/F#|Em|A|A|G/B|D|D7|G/B|C|G/B|D|D|C/E|G|G" },
    { "Bibliotheque/morceaux/piae-cantiones-tempus-adest-floridum.luam",
      "G|G G/D|C D|G|G|G G/D|C D|G|G D/F#|Em G/D|C D|G|G/B D|Em D|G D/F#|Em C|G" },
    // 1-4 before the melody; the melody's passing and leaning notes add nothing.
    { "Bibliotheque/morceaux/satie-gymnopedie-1.luam",
      "Gmaj7|Dmaj7|Gmaj7|Dmaj7|Gmaj7|Dmaj7|Gmaj7|Dmaj7|Gmaj7|Dmaj7|Gmaj7|Dmaj7" },
    // 7: A over A is the supertonic; 15: C D C A, the C on the third beat is the seventh.
    { "Bibliotheque/morceaux/pierpont-jingle-bells.luam",
      "G G/D|G G/D|G G/D|G G/D|C C/G|G G/D|Am|D|G G/D|G G/D|G G/D|G G/D|C C/G|G G/D|D7|G" },
    // Every chord breaks a five-note chord: 12 the leading-tone seventh of D minor over G,
    // spelt from the written C# and Bb; 14, 22, 23, 28 diminished sevenths named from their
    // written notes (23: the C of the figure passes); 26, 30: every tone of G7sus4 sounds;
    // 33-34: F and G7 over the tonic pedal.
    { "Bibliotheque/morceaux/bach-prelude-do-majeur.luam",
      "C|Dm7/C|G7/B|C|Am/C|D7/C|G/B|Cmaj7/B|Am7|D7|G|C#dim7/G|Dm/F|Bdim7/F|C/E|Fmaj7/E|Dm7|G7|C|C7|"
      "Fmaj7|F#dim7|Bdim7/Ab|G7|C/G|G7sus4|G7|F#dim7/G|C/G|G7sus4|G7|C7|F/C|G7/C|C" },

    // The course.
    // 13-16: the first bars with a bass; 14: E passes over the held G.
    { "songs/course/01-StartWithMiddleC.luam", "-|-|-|-|-|-|-|-|-|-|-|-|C|G|C G|C" },
    { "songs/course/02-ChordOfCMajor.luam", "C|C|C|C|C|C|C|C|C|C|C|C" },
    // Only the first bar has a bass under the five fingers; the rest are lines and unisons.
    { "songs/course/03-UpAndDown.luam", "C|-|-|-|-|-|-|-|-|-|-|-" },
    // 10: a bare fifth on D, the key's triad.
    { "songs/course/04-ClairDeLaLune.luam", "C|C G|C G|C|C|C G|C G|C|G|Dm|G G/D|G|C|C G|C G|C" },
    { "songs/course/05-ChordOfFMajor.luam", "F|F|F|F|F|F|F|F|C|F|C|F" },
    // 5-7: the held note over the moving bass; 9-11: the hands in contrary motion, 10 in sixths D
    // over F.
    { "songs/course/06-DownAndUp.luam", "C|G|C|C|C/G|G/D|C/E|C|C|Dm/F|C/E|C" },
    // 3: the fourth F over the held C; 5: the second D held over C.
    { "songs/course/07-IntervalsRightHand.luam", "C|C|C F/C|C|Csus2|C|F|C" },
    // Under the held C and E: 1 F with its seventh E, 3 and 5 the C chord over a foreign bass.
    { "songs/course/08-IntervalsLeftHand.luam", "C/G Fmaj7|C/G C/E|C/G C/D|C/G C|C/F|C/E|G/D|C" },

    // Traditional songs.
    // 8, 16: the C over the bass D is a neighbour of B: no seventh.
    { "songs/traditional/02-LavendersBlue.luam", "-|G|G|D|D7|G|G|D|G|G|G|D|D7|G|G|D|G" },
    // Played twice; 4: the B flat over G adds the seventh to the first half's C.
    { "songs/traditional/03-SkipToMyLou.luam",
      "F F/C|F F/C|C C/G|C C7/G|F F/C|F F/C|C C/G|F|F F/C|F F/C|C C/G|C C7/G|F F/C|F F/C|C C/G|F" },
    { "songs/traditional/04-FrereJacques.luam", "C C/G|C C/G|C C/G|C C/G|C C/G|C C/G|C C/G|C" },
    // D dorian under a C major signature: bare fifths name the mode's triads.
    { "songs/traditional/05-ScarboroughFair.luam", "Dm|Dm|C|Dm|Am|Dm|G|Am|Dm|Dm|Am|F|C|Dm|C|C|Dm" },
    // 9 and 25: the half cadence on the major dominant, the A before the next phrase passing.
    { "songs/traditional/06-Greensleeves.luam",
      "-|Am|C|G|Em|Am|Am|E|E|Am|C|G|Em|Am|E|Am|Am|C|C|G|Em|Am|Am|E|E|C|C|G|Em|Am|E|Am|Am" },
    // 15: B held on the downbeat over D.
    { "songs/traditional/07-AmazingGrace.luam", "-|G|G|C|G|G|G|D|D|G|G|C|G|G|G/D|G|G" },
};
// clang-format on

Song loadPiece (const juce::String& piece)
{
    if (piece.startsWith ("builtin:"))
    {
        for (auto& song : builtInSongs())
            if (song.id == piece)
                return song;
        ADD_FAILURE() << piece;
        return {};
    }
    Song song;
    juce::String error;
    const auto file = juce::File (QP_SOURCE_DIR).getChildFile ("Resources").getChildFile (piece);
    EXPECT_TRUE (readLuamFile (file, song, error)) << piece << ": " << error;
    return song;
}

/** One cell of a grid: a half of a bar in even metres, else the whole bar. */
struct GridCell
{
    double from = 0.0, to = 0.0;
    juce::String symbol; // empty for no chord
};

bool splitsInHalves (const Song& song, double barLength)
{
    const auto numerator = song.timeSignatureNumerator();
    const auto denominator = song.timeSignatureDenominator();
    const auto unit = 4.0 / (denominator < 2 ? 1.0 : (double) denominator);
    return numerator % 2 == 0 && std::abs (barLength - numerator * unit) <= 0.000001;
}

/** The grid's cells bar by bar, each half (or each beat, where the reference or the grid changes
    chord within a half) taking the last chord started at or before it. */
std::vector<std::vector<GridCell>> cellsOf (const Song& song, const ChordGrid& grid,
                                            const std::vector<std::vector<juce::String>>& reference)
{
    std::vector<std::vector<GridCell>> bars;
    for (size_t b = 0; b < grid.bars.size(); ++b)
    {
        const auto& bar = grid.bars[b];
        auto parts = splitsInHalves (song, bar.length) ? 2 : 1;
        const auto beats = song.timeSignatureNumerator();
        const bool byBeat = (b < reference.size() && (int) reference[b].size() > parts)
                            || std::any_of (bar.cells.begin(), bar.cells.end(),
                                            [&] (const ChordGrid::Cell& c)
                                            {
                                                const auto at = (c.beat - bar.start) * parts / bar.length;
                                                return std::abs (at - std::round (at)) > 0.000001;
                                            });
        if (parts == 2 && byBeat && beats >= 4)
            parts = beats;
        std::vector<GridCell> cells;
        for (int h = 0; h < parts; ++h)
        {
            GridCell cell;
            cell.from = bar.start + h * bar.length / parts;
            cell.to = cell.from + bar.length / parts;
            for (const auto& c : bar.cells)
                if (c.beat <= cell.from + 0.000001)
                    cell.symbol = c.symbol;
            cells.push_back (cell);
        }
        bars.push_back (cells);
    }
    return bars;
}

/** The reference's cells: "C" fills both halves, "C G" one each, "-" is no chord. */
std::vector<std::vector<juce::String>> referenceCells (const char* row)
{
    std::vector<std::vector<juce::String>> bars;
    for (const auto& bar : juce::StringArray::fromTokens (row, "|", ""))
    {
        std::vector<juce::String> cells;
        for (const auto& symbol : juce::StringArray::fromTokens (bar, " ", ""))
            cells.push_back (symbol == "-" ? juce::String() : symbol);
        bars.push_back (cells);
    }
    return bars;
}

int pitchClassOfName (const juce::String& name)
{
    static const char* const letters = "C D EF G A B";
    const auto letter = name[0];
    const auto* at = std::strchr (letters, (char) letter);
    if (letter == 0 || at == nullptr)
        return -1;
    auto pc = (int) (at - letters);
    for (int i = 1; i < name.length(); ++i)
        pc += name[i] == '#' ? 1 : (name[i] == 'b' ? -1 : 0);
    return (pc + 12) % 12;
}

/** The tones a symbol names that must sound: its bass and every tone beyond its triad (a seventh,
    a sixth, an added or suspended tone, an altered fifth). The root, the third and the perfect
    fifth of a chord heard incomplete are the key's to supply. Empty for a symbol it cannot read. */
std::vector<int> tonesThatMustSound (const juce::String& symbol)
{
    const auto slash = symbol.indexOfChar ('/');
    const auto chord = slash > 0 ? symbol.substring (0, slash) : symbol;
    const auto rootLength = chord.length() > 1 && (chord[1] == '#' || chord[1] == 'b') ? 2 : 1;
    const auto root = pitchClassOfName (chord.substring (0, rootLength));
    const auto suffix = chord.substring (rootLength);
    for (const auto& t : chordTemplates())
        if (suffix == t.suffix && root >= 0)
        {
            std::vector<int> tones;
            for (auto interval : t.intervals)
                if (interval != 0 && interval != 3 && interval != 4 && interval != 7)
                    tones.push_back ((root + interval) % 12);
            if (slash > 0)
                tones.push_back (pitchClassOfName (symbol.substring (slash + 1)));
            return tones;
        }
    return {};
}

bool sounds (const Song& song, int pitchClass, double from, double to)
{
    for (const auto& n : song.notes)
        if (n.start < to - 0.000001 && n.start + n.length > from + 0.000001 && n.pitch % 12 == pitchClass)
            return true;
    return false;
}
} // namespace

TEST (ChordReference, ChordRowsAgreeWithATeachersReading)
{
    int cells = 0, agreeing = 0, withChord = 0, agreeingWithChord = 0, silentTones = 0;
    juce::StringArray report;

    for (const auto& row : referenceRows)
    {
        const auto song = loadPiece (row.piece);
        ChordOptions options;
        options.source = ChordSource::notes;
        const auto grid = buildChordGrid (song, options);
        const auto expected = referenceCells (row.bars);
        const auto produced = cellsOf (song, grid, expected);
        EXPECT_EQ (produced.size(), expected.size()) << row.piece << " bars";

        for (size_t b = 0; b < std::min (produced.size(), expected.size()); ++b)
        {
            const auto& got = produced[b];
            for (size_t h = 0; h < got.size(); ++h)
            {
                const auto& want = expected[b][h * expected[b].size() / got.size()];
                const bool equal = got[h].symbol == want;
                ++cells;
                agreeing += equal ? 1 : 0;
                if (want.isNotEmpty() || got[h].symbol.isNotEmpty())
                {
                    ++withChord;
                    agreeingWithChord += equal ? 1 : 0;
                }
                if (!equal)
                    report.add (juce::String (row.piece) + " bar " + juce::String (b + 1)
                                + (got.size() == 2  ? (h == 0 ? " (1st half)" : " (2nd half)")
                                   : got.size() > 2 ? " (beat " + juce::String (h + 1) + ")"
                                                    : "")
                                + ": " + (got[h].symbol.isEmpty() ? "-" : got[h].symbol) + " instead of "
                                + (want.isEmpty() ? "-" : want));
            }
        }

        for (size_t b = 0; b < grid.bars.size(); ++b)
        {
            const auto& bar = grid.bars[b];
            for (size_t c = 0; c < bar.cells.size(); ++c)
            {
                const auto from = bar.cells[c].beat;
                const auto to = c + 1 < bar.cells.size() ? bar.cells[c + 1].beat : bar.start + bar.length;
                for (auto tone : tonesThatMustSound (bar.cells[c].symbol))
                    if (!sounds (song, tone, from, to))
                    {
                        ++silentTones;
                        ADD_FAILURE() << row.piece << " bar " << b + 1 << ": " << bar.cells[c].symbol
                                      << " names pitch class " << tone << ", which does not sound";
                    }
            }
        }
    }

    const auto share = withChord > 0 ? (double) agreeingWithChord / withChord : 1.0;
    std::cout << "Chord reference: " << agreeingWithChord << " of " << withChord
              << " cells with a chord agree (" << juce::String (100.0 * share, 1) << " %); " << agreeing
              << " of " << cells << " cells in all; " << silentTones << " silent tones\n";
    for (const auto& line : report)
        std::cout << "  " << line << "\n";
    EXPECT_GE (share, 0.99);
    EXPECT_EQ (silentTones, 0);
}

// Every chord cell of every piece the program ships, with the default options, for comparing the
// rows of two builds (run with --gtest_also_run_disabled_tests and QP_CHORD_DUMP=<file>).
TEST (ChordReference, DISABLED_DumpShippedChordCells)
{
    juce::StringArray pieces;
    for (const auto& song : builtInSongs())
        pieces.add (song.id);
    const auto resources = juce::File (QP_SOURCE_DIR).getChildFile ("Resources");
    juce::StringArray files;
    for (const auto& file : resources.findChildFiles (juce::File::findFiles, true, "*.luam"))
        files.add (file.getRelativePathFrom (resources));
    files.sort (false);
    pieces.addArray (files);

    juce::StringArray lines;
    for (const auto& piece : pieces)
    {
        const auto song = loadPiece (piece);
        const auto grid = buildChordGrid (song, ChordOptions{});
        for (size_t b = 0; b < grid.bars.size(); ++b)
            for (const auto& cell : grid.bars[b].cells)
                lines.add (piece + " bar " + juce::String (b + 1) + " beat "
                           + juce::String (cell.beat - grid.bars[b].start, 3) + ": " + cell.symbol
                           + (cell.carried ? " (carried)" : ""));
    }
    const auto* target = std::getenv ("QP_CHORD_DUMP");
    if (target != nullptr)
        juce::File (target).replaceWithText (lines.joinIntoString ("\n") + "\n");
    else
        for (const auto& line : lines)
            std::cout << line << "\n";
}
