/*
 * Checks the chord named for a single span, beats 0 to 4, over a table of small note sets. Each
 * row gives the notes, the vocabulary, whether the bass is wanted and the key, together with the
 * symbol expected and its French form. The test sends the symbol from recogniseChord on to
 * chordLabel, in English and then in French, so recognition and naming are checked in one pass.
 * The language is shared by the whole program, so the fixture puts it back to French after each
 * row. A last test checks the order of the chord tables.
 */
#include "song/chords/Recognition.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/chords/Options.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// The narrow no-break space. The French names have it between the root and a suffix that starts
// with a letter, as in Do m7 or Mi dim, but not before a figure, as in Do7.
const juce::String nnbsp = juce::String::charToString ((juce::juce_wchar) 0x202F);

// A row can write { 60 } for a key held through the whole span. A negative start is a note struck
// before the span, and a start of 4 one that follows it. A spelling of 0 leaves the choice between
// sharp and flat to the key.
struct Sounding
{
    int pitch;
    double start = 0.0, length = 4.0; // through the span [0, 4) unless said otherwise
    int spelling = 0;                 // as written: -1 flat, +1 sharp
};

struct RecognitionCase
{
    // Also the last part of the test's name, so it must be unique in the table and made of letters
    // and digits, without spaces or hyphens, or GoogleTest rejects it.
    const char* what;
    // A note counts only if it really sounds in the span. One that ends at 0 or starts at 4 does
    // not, and neither does a D of 0.08 beats against a held C E G. Notes struck 40 beats before
    // the span are not found, although their length of 50 would carry them through it.
    std::vector<Sounding> notes;
    // C E G Bb is C7 in the full vocabulary and plain C in the simple one. With E in the bass and
    // the simple vocabulary, the same four notes become Edim, since the lowest note favours the
    // chord built on it.
    int vocabulary; // 1 simple, 0 full
    // Decides only whether a slash and bass note are written: E C E G is C/E with it and C
    // without. The lowest note helps to choose the root either way. C D G fits both Csus2 and
    // Gsus4, and G in the bass gives Gsus4 even where no bass is asked for. With D lowest neither
    // root is favoured, and the lower one, C, wins.
    bool bass;
    // Sharps count upwards from 0 and flats downwards. The key spells a root that has no written
    // sign: 63 67 70 is Eb at -3 and at 0 but D# at 2, and 66 70 73 is Gb at -1 but F# at 0. It
    // also supplies a missing third: D in the bass under A, G and E is Dm at 0 and D at 2, where F
    // is sharp.
    int keyFifths;
    // Empty where no chord may be named: nothing sounding, a cluster such as 60 61 62, a scale by
    // itself, or one key held or repeated.
    const char* symbol;
    // Written out in each row instead of being worked out from the symbol, so that it checks
    // chordLabel independently. The bass after the slash is translated too, as in Do/Mi.
    juce::String french; // the symbol as the French interface names it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// RecognitionCase. A failing row then prints its name instead of the raw bytes of the struct.
void PrintTo (const RecognitionCase& c, std::ostream* os) { *os << c.what; }

class ChordRecognition : public ::testing::TestWithParam<RecognitionCase>
{
protected:
    // Runs after a failed ASSERT as well, so a row that stops while the language is English does
    // not pass it on to the next test.
    void TearDown() override { i18n::setLanguage ("fr"); }
};

// The values that recogniseChord takes as its vocabulary. The names keep the rows readable, as the
// smaller vocabulary has the larger number.
constexpr int simple = 1, full = 0;
} // namespace

TEST_P (ChordRecognition, NamesTheChordOfTheSpan)
{
    const auto& c = GetParam();
    std::vector<SongNote> notes;
    for (const auto& s : c.notes)
    {
        SongNote n;
        n.pitch = s.pitch;
        n.start = s.start;
        n.length = s.length;
        // The field in SongNote is a signed byte. The table uses a plain int, and the cast avoids
        // a narrowing warning for its -1, 0 and 1.
        n.spelling = (int8_t) s.spelling;
        notes.push_back (n);
    }
    // The song serves only to put the notes in its own order. Its key is not set, since
    // recogniseChord receives the key as an argument.
    Song song;
    song.notes = notes;
    song.sort();

    // All the notes are passed, also those outside the span, because some rows need what lies
    // around it. In minorKeysDominant an A minor chord before the span and an A after it make E
    // with B the major chord E, although the signature of no sharps or flats has G natural.
    const auto symbol = recogniseChord (song.notes, 0.0, 4.0, c.vocabulary, c.bass, c.keyFifths);
    EXPECT_EQ (symbol, c.symbol);

    // An ASSERT, since the labels below mean nothing if the language could not be set.
    ASSERT_TRUE (i18n::setLanguage ("en"));
    // In English the written name is the symbol itself, so one expected text serves for both
    // checks. A row with an empty symbol must give an empty label as well.
    EXPECT_EQ (chordLabel (symbol, ChordWriting::name), c.symbol);
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (chordLabel (symbol, ChordWriting::name), c.french);
}

// Some rows turn on spelling alone. Pitches 63 67 71 divide the octave evenly, so each could be
// the root: written with D sharp, the letters stack in thirds as G B D#, giving Gaug/D#, while
// with E flat they stack as Eb G B, giving Ebaug. In the same way G Bb C# E stacks from C sharp
// and becomes C#dim7/G. Others turn on time: C over G B D is Gsus4 when it is held, but G when it
// resolves to B after one beat.
INSTANTIATE_TEST_SUITE_P (
    Song, ChordRecognition,
    ::testing::Values (
        RecognitionCase{ "majorTriad", { { 60 }, { 64 }, { 67 } }, full, true, 0, "C", "Do" },
        RecognitionCase{ "thirdInTheBass",
                         { { 52 }, { 60 }, { 64 }, { 67 } },
                         full,
                         true,
                         0,
                         "C/E",
                         "Do/Mi" },
        RecognitionCase{ "bassNotAsked", { { 52 }, { 60 }, { 64 }, { 67 } }, full, false, 0, "C", "Do" },
        // A bare fifth is the key's triad on its root, not a power chord.
        RecognitionCase{ "bareFifth", { { 48 }, { 67 } }, full, true, 0, "C", "Do" },
        RecognitionCase{ "seventhInSimpleVocabulary",
                         { { 60 }, { 64 }, { 67 }, { 70 } },
                         simple,
                         true,
                         0,
                         "C",
                         "Do" },
        RecognitionCase{ "seventhInFullVocabulary",
                         { { 60 }, { 64 }, { 67 }, { 70 } },
                         full,
                         true,
                         0,
                         "C7",
                         "Do7" },
        RecognitionCase{ "bassBonusPicksEdim",
                         { { 52 }, { 60 }, { 67 }, { 70 } },
                         simple,
                         true,
                         0,
                         "Edim",
                         "Mi" + nnbsp + "dim" },
        // A third is the key's triad that holds it, the tonic first.
        RecognitionCase{ "thirdIsTheTonicsTriad", { { 64 }, { 67 } }, full, true, 0, "C/E", "Do/Mi" },
        RecognitionCase{ "tieGoesToTheLowerRoot",
                         { { 60 }, { 62 }, { 67 } },
                         full,
                         false,
                         0,
                         "Csus2",
                         "Do" + nnbsp + "sus2" },
        RecognitionCase{ "tieWithDInTheBass",
                         { { 50 }, { 60 }, { 67 } },
                         full,
                         false,
                         0,
                         "Csus2",
                         "Do" + nnbsp + "sus2" },
        RecognitionCase{ "bassBonusBreaksTheTie",
                         { { 55 }, { 60 }, { 62 } },
                         full,
                         false,
                         0,
                         "Gsus4",
                         "Sol" + nnbsp + "sus4" },
        RecognitionCase{ "slashMinorSeventh",
                         { { 58 }, { 60 }, { 63 }, { 67 } },
                         full,
                         true,
                         0,
                         "Cm7/Bb",
                         "Do" + nnbsp + "m7/Sib" },
        RecognitionCase{ "passingNoteIsAbsent",
                         { { 60 }, { 64 }, { 67 }, { 62, 1.0, 0.08 } },
                         full,
                         true,
                         0,
                         "C",
                         "Do" },
        RecognitionCase{ "onlyPartlyInTheSpan",
                         { { 60, -2.0, 4.0 }, { 64, 1.0, 5.0 }, { 67, 3.0, 1.0 } },
                         full,
                         true,
                         0,
                         "C",
                         "Do" },
        RecognitionCase{ "flatKey", { { 63 }, { 67 }, { 70 } }, full, true, -3, "Eb", "Mib" },
        RecognitionCase{ "sharpKey", { { 63 }, { 67 }, { 70 } }, full, true, 2, "D#", utf8 ("Ré#") },
        RecognitionCase{ "neutralKeyEb", { { 63 }, { 67 }, { 70 } }, full, true, 0, "Eb", "Mib" },
        RecognitionCase{ "flatKeyGb", { { 66 }, { 70 }, { 73 } }, full, true, -1, "Gb", "Solb" },
        RecognitionCase{ "neutralKeyFSharp", { { 66 }, { 70 }, { 73 } }, full, true, 0, "F#", "Fa#" },
        RecognitionCase{ "sharpKeyFSharp", { { 66 }, { 70 }, { 73 } }, full, true, 4, "F#", "Fa#" },
        RecognitionCase{ "nothingSounds", {}, full, true, 0, "", "" },
        RecognitionCase{ "startedTooLongBefore",
                         { { 60, -40.0, 50.0 }, { 64, -40.0, 50.0 }, { 67, -40.0, 50.0 } },
                         full,
                         true,
                         0,
                         "",
                         "" },
        RecognitionCase{ "touchingTheSpanOnly",
                         { { 60, -4.0, 4.0 }, { 64, -4.0, 4.0 }, { 67, 4.0, 1.0 } },
                         full,
                         true,
                         0,
                         "",
                         "" },
        RecognitionCase{ "noTemplateFits", { { 60 }, { 61 }, { 62 } }, full, true, 0, "", "" },
        // Where notes move, passing notes no longer make the chord.
        RecognitionCase{ "melodyOverAHeldBassGetsTheBassChord",
                         { { 55 }, { 67, 0, 1 }, { 65, 1, 1 }, { 64, 2, 1 }, { 62, 3, 1 } },
                         full,
                         true,
                         0,
                         "G",
                         "Sol" },
        RecognitionCase{ "seventhOnTheDownbeatOverTheBass",
                         { { 46 }, { 68, 0, 2 }, { 65, 2, 1 }, { 67, 3, 1 } },
                         full,
                         true,
                         -3,
                         "Bb7",
                         "Sib7" },
        RecognitionCase{ "seventhOnAWeakBeatPasses",
                         { { 46 }, { 65, 0, 2 }, { 68, 2, 1 }, { 67, 3, 1 } },
                         full,
                         true,
                         -3,
                         "Bb",
                         "Sib" },
        RecognitionCase{ "thirdTakenFromTheKey",
                         { { 50 }, { 69, 0, 2 }, { 67, 2, 1 }, { 64, 3, 1 } },
                         full,
                         true,
                         0,
                         "Dm",
                         utf8 ("Ré") + nnbsp + "m" },
        RecognitionCase{ "thirdTakenFromAnotherKey",
                         { { 50 }, { 69, 0, 2 }, { 67, 2, 1 }, { 64, 3, 1 } },
                         full,
                         true,
                         2,
                         "D",
                         utf8 ("Ré") },
        RecognitionCase{ "scaleAloneNamesNoChord",
                         { { 71, 0, 1 }, { 72, 1, 1 }, { 74, 2, 1 }, { 76, 3, 1 } },
                         full,
                         true,
                         1,
                         "",
                         "" },
        RecognitionCase{ "repeatedKeyNamesNoChord",
                         { { 71, 0, 1 }, { 71, 1, 1 }, { 71, 2, 1 }, { 71, 3, 1 } },
                         full,
                         true,
                         1,
                         "",
                         "" },
        RecognitionCase{ "heldKeyNamesNoChord", { { 71 } }, full, true, 1, "", "" },
        // A class alone in octaves where other voices sound around it: the key's chord on it.
        RecognitionCase{ "loneClassInOctavesAmongVoices",
                         { { 55, -4, 4 }, { 71, -4, 4 }, { 74, -4, 4 }, { 47 }, { 59 } },
                         full,
                         true,
                         1,
                         "G/B",
                         "Sol/Si" },
        // Two keys struck together.
        RecognitionCase{ "sixthOverTheBassIsTheTonic",
                         { { 43 }, { 62 }, { 71 } },
                         full,
                         true,
                         1,
                         "G",
                         "Sol" },
        RecognitionCase{ "leadingToneUnderItsDominant",
                         { { 54 }, { 69 } },
                         full,
                         true,
                         1,
                         "D/F#",
                         utf8 ("Ré/Fa#") },
        RecognitionCase{ "bareFifthOnTheSupertonic",
                         { { 50 }, { 57 } },
                         full,
                         true,
                         0,
                         "Dm",
                         utf8 ("Ré") + nnbsp + "m" },
        RecognitionCase{ "seventhOverTheBass", { { 43 }, { 65 } }, full, true, 0, "G7", "Sol7" },
        // A minor's dominant is major, with or without its seventh: the key heard from the
        // bars around (the tonic in the bass before and after).
        RecognitionCase{ "minorKeysDominant",
                         { { 45, -4, 4 }, { 60, -4, 4 }, { 64, -4, 4 }, { 40 }, { 59 }, { 45, 4, 4 } },
                         full,
                         true,
                         0,
                         "E",
                         "Mi" },
        RecognitionCase{
            "minorKeysDominantSeventh",
            { { 45, -4, 4 }, { 60, -4, 4 }, { 64, -4, 4 }, { 40 }, { 59 }, { 62 }, { 45, 4, 4 } },
            full,
            true,
            0,
            "E7",
            "Mi7" },
        // A fourth held with the fifth over the root is a suspended chord; resolving to the
        // third on the first beat, it is the triad's appoggiatura.
        RecognitionCase{ "heldFourthIsSus4",
                         { { 43 }, { 55 }, { 60 }, { 62 } },
                         full,
                         true,
                         0,
                         "Gsus4",
                         "Sol" + nnbsp + "sus4" },
        RecognitionCase{ "fourthResolvingIsTheTriad",
                         { { 43 }, { 55 }, { 62 }, { 72, 0, 1 }, { 71, 1, 3 } },
                         full,
                         true,
                         0,
                         "G",
                         "Sol" },
        // A pedal under a chord of its own.
        RecognitionCase{ "pedalUnderAForeignChord",
                         { { 36 }, { 55 }, { 59 }, { 62 }, { 65 } },
                         full,
                         true,
                         0,
                         "G7/C",
                         "Sol7/Do" },
        // Spelt as written, else as the key writes it.
        RecognitionCase{ "rootSpelledWithASharp",
                         { { 63, 0, 4, 1 }, { 66, 0, 4, 1 }, { 70, 0, 4, 1 } },
                         full,
                         true,
                         0,
                         "D#m",
                         utf8 ("Ré#") + nnbsp + "m" },
        RecognitionCase{ "rootSpelledWithAFlat",
                         { { 63, 0, 4, -1 }, { 66, 0, 4, -1 }, { 70, 0, 4, -1 } },
                         full,
                         true,
                         2,
                         "Ebm",
                         "Mib" + nnbsp + "m" },
        // Chords of equal intervals take the root over which the written letters stack in thirds.
        RecognitionCase{ "augmentedOverASharp",
                         { { 63, 0, 4, 1 }, { 67 }, { 71 } },
                         full,
                         true,
                         0,
                         "Gaug/D#",
                         "Sol" + nnbsp + "aug/" + utf8 ("Ré#") },
        RecognitionCase{ "augmentedOnAFlat",
                         { { 63, 0, 4, -1 }, { 67 }, { 71 } },
                         full,
                         true,
                         0,
                         "Ebaug",
                         "Mib" + nnbsp + "aug" },
        RecognitionCase{ "diminishedSeventhByItsLetters",
                         { { 55 }, { 58, 0, 4, -1 }, { 61, 0, 4, 1 }, { 64 } },
                         full,
                         true,
                         0,
                         "C#dim7/G",
                         "Do#" + nnbsp + "dim7/Sol" },
        RecognitionCase{
            "leadingToneOfAMinorKey",
            { { 45, -4, 4 }, { 57, -4, 4 }, { 60, -4, 4 }, { 56 }, { 59 }, { 62 }, { 45, 4, 4 } },
            full,
            true,
            0,
            "G#dim",
            "Sol#" + nnbsp + "dim" },
        RecognitionCase{ "brokenChordOverAPedal",
                         { { 48 }, { 69, 0.5, 0.5 }, { 74, 1, 1 }, { 77, 2, 1 }, { 74, 3, 1 } },
                         full,
                         true,
                         0,
                         "Dm7/C",
                         utf8 ("Ré") + nnbsp + "m7/Do" },
        // A figure's turn between the beats of the weak last beat adds no root to the chord.
        RecognitionCase{ "turnOnTheLastBeatAddsNoRoot",
                         { { 36 },
                           { 60, 0, 0.5 },
                           { 57, 0.5, 0.5 },
                           { 53, 1, 0.5 },
                           { 57, 1.5, 0.5 },
                           { 60, 2, 0.5 },
                           { 57, 2.5, 0.5 },
                           { 53, 3, 0.25 },
                           { 50, 3.25, 0.25 },
                           { 53, 3.5, 0.25 },
                           { 50, 3.75, 0.25 } },
                         full,
                         true,
                         0,
                         "F/C",
                         "Fa/Do" },
        RecognitionCase{ "arpeggioSpellsItsChord",
                         { { 55, 0, 1 }, { 59, 1, 1 }, { 62, 2, 1 }, { 65, 3, 1 } },
                         full,
                         true,
                         0,
                         "G7",
                         "Sol7" }),
    [] (const auto& info) { return std::string (info.param.what); });

// The simple table must be the beginning of the full one, in the same order, so that an index
// below 7 means the same chord in both. A new chord form for the full vocabulary belongs after
// those seven, and the counts here change with it.
TEST (ChordTemplates, SimpleRowsComeFirst)
{
    const auto& basic = basicChordTemplates();
    const auto& all = chordTemplates();
    // Both counts are ASSERTs because the lines below read all[i] for the first seven rows and
    // all[19] directly, which a shorter table would not have.
    ASSERT_EQ (basic.size(), 7u);
    ASSERT_EQ (all.size(), 20u);
    // STREQ compares the characters of the suffixes. EXPECT_EQ on C strings would compare their
    // addresses, which may differ between two tables holding the same text.
    for (size_t i = 0; i < basic.size(); ++i)
        EXPECT_STREQ (all[i].suffix, basic[i].suffix);
    EXPECT_STREQ (all[19].suffix, "7sus4");
    // Each form starts from its root, at distance 0. The call to front() also requires that no row
    // has an empty list of intervals.
    for (const auto& t : all)
        EXPECT_EQ (t.intervals.front(), 0) << t.suffix;
}
