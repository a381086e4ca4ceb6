/*
 * Checks how an improvisation frame, written as JSON, is read into an ImproFrame or refused with a
 * message. A parameterized test runs a table of broken texts against their exact messages, and the
 * tests after it read good frames through readOk and compare the fields. frameText supplies a
 * valid header, so a case spells out just the members it is about. The last tests cover files, raw
 * bytes, and very long or oversized input that must be handled within a time limit.
 */
#include "practice/improvisation/FrameReader.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace mv;

namespace
{
/** A frame text: the header, then the given members. */
juce::String frameText (const char* members)
{
    // The opening part ends in a comma, so members must hold at least one member and no outer
    // braces of its own.
    return utf8 (R"({ "format": "ktr-impro", "version": 1, )") + utf8 (members) + " }";
}

// Lets a case join pieces as juce::String; the raw pointer stays valid because members outlives
// the call.
juce::String frameText (const juce::String& members) { return frameText (members.toRawUTF8()); }

// A valid free object without bars beside it, so the noBars case can fail on nothing but the
// missing bars.
constexpr const char* free4 = R"("free": { "hand": "right" })";

struct BrokenCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // ASCII letters, digits and underscores.
    const char* name;
    juce::String text;
    // The whole expected message as UTF-8 bytes; the test converts it with utf8() before
    // comparing.
    const char* message;
};

// GoogleTest prints a parameter through this operator when a case fails. The name is enough; some
// of the texts run to 200,000 characters.
std::ostream& operator<< (std::ostream& os, const BrokenCase& c) { return os << c.name; }

// These messages are compared whole, so a change of wording in the reader has to be repeated here.
const char* const formatMsg = "cadre d'improvisation : format \"ktr-impro\" attendu";
const char* const versionMsg = "cadre d'improvisation : version 1 attendue";
const char* const barsMsg = "cadre d'improvisation : bars (≥ 1) et meter (n/4) attendus";
const char* const freeMsg = "cadre d'improvisation : objet free attendu";
const char* const handMsg = "cadre d'improvisation : free.hand = \"right\", \"left\", \"pedal\" ou \"both\"";
const char* const rangeMsg = "cadre d'improvisation : free.range illisible (par exemple \"C4-C6\")";
// Shared by a missing bar, a bar past the end, a beat outside the metre, an unknown note name and
// an absent notes member.
const char* const chordMsg =
    "cadre d'improvisation : accord illisible (bar 1 à bars, beat 1 à n, notes ou \"N.C.\")";
// The table tries notes with scale, and scale with follow. An empty scale does not count as a
// source, as AllowedNotesComeFromOneSource shows.
const char* const exclusiveMsg = "cadre d'improvisation : free.notes, free.scale et free.follow s'excluent";
const char* const followMsg = "cadre d'improvisation : free.follow sans accords";
const char* const scaleMsg =
    "cadre d'improvisation : free.scale illisible (par exemple \"C major\", \"A minor pentatonic\")";
const char* const notesMsg =
    "cadre d'improvisation : free.notes illisible (classes de hauteur, par exemple [\"C\", \"Eb\"])";
const char* const accentMsg =
    "cadre d'improvisation : free.accent illisible (classes de hauteur, par exemple [\"F#\"])";
const char* const rhythmMsg =
    "cadre d'improvisation : free.rhythm illisible (durées Luam, par exemple \"/4 /8 /8 r/4 /2\")";

juce::String deeplyNested()
{
    // Format, version, bars and free are all valid and the brackets balance, so the depth of
    // 100,000 is the one reason to refuse. A parser that recursed for each bracket could run out
    // of stack here.
    return R"({ "format": "ktr-impro", "version": 1, "bars": 2, "free": {}, "x": )"
           + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + " }";
}

// TEST_P needs a fixture class derived from TestWithParam; this one adds no state.
class BrokenFrames : public ::testing::TestWithParam<BrokenCase>
{
};

// Refusal must be all or nothing: the caller gets the message, and the frame it passed in keeps
// both its earlier contents and its defaults.
TEST_P (BrokenFrames, AreRefusedWithTheirMessageAndLeaveTheFrameAlone)
{
    ImproFrame frame;
    // The code and the take are set beforehand to values that no case in the table supplies, so an
    // overwrite or a reset would show.
    frame.code = "kept";
    frame.take.push_back ({ 60, 0.5f, 1.0, 1.0, 0 });
    juce::String error;

    EXPECT_FALSE (readImproFrame (GetParam().text, frame, error));
    EXPECT_EQ (error, utf8 (GetParam().message));
    EXPECT_EQ (frame.code, "kept");
    // 8 is the value of a fresh ImproFrame. Many cases carry a valid "bars": 2 ahead of their
    // mistake, which would appear here if fields were stored before all the checks had passed.
    EXPECT_EQ (frame.bars, 8);
    EXPECT_EQ (frame.take.size(), 1u);
}

// Cases with two mistakes fix the order of the checks: version2 also lacks bars but expects the
// version message, and badHand also has a bad range but expects the hand message. Some numbers are
// picked for arithmetic traps: 65536 bars of 65536 beats make 2 to the power 32, which wraps to 0
// in 32 bits, and 9007199254740993 is 2 to the power 53 plus 1, which a double cannot hold. In
// C4-A9 the upper note would be 129, past the MIDI limit of 127. The lambda at the end names the
// tests.
INSTANTIATE_TEST_SUITE_P (
    ImproFrameReader, BrokenFrames,
    ::testing::Values (
        BrokenCase{ "notJson", "not json", formatMsg }, BrokenCase{ "array", "[1, 2]", formatMsg },
        BrokenCase{ "otherFormat", R"({ "format": "luam", "version": 1 })", formatMsg },
        BrokenCase{ "formatNotText", R"({ "format": 1, "version": 1 })", formatMsg },
        BrokenCase{ "nestedTooDeep", deeplyNested(), formatMsg },
        // A single-quoted string used to hide the nesting from the depth check.
        BrokenCase{ "nestedAfterSingleQuote",
                    R"({"format":"ktr-impro","version":1,"bars":2,"free":{},"x":['"', )"
                        + juce::String::repeatedString ("[", 100000),
                    formatMsg },
        BrokenCase{ "integerPast64Bits", R"({"m":78368488883648488888)", formatMsg },
        BrokenCase{ "exponentPastDouble", R"({"x":1e11111111111)", formatMsg },
        BrokenCase{ "noVersion", R"({ "format": "ktr-impro", "bars": 2 })", versionMsg },
        BrokenCase{ "version2", R"({ "format": "ktr-impro", "version": 2 })", versionMsg },
        BrokenCase{ "noBars", frameText (free4), barsMsg },
        BrokenCase{ "zeroBars", frameText (R"("bars": 0, "free": {})"), barsMsg },
        BrokenCase{ "fractionalBars", frameText (R"("bars": 1.5, "free": {})"), barsMsg },
        BrokenCase{ "meter6_8", frameText (R"("bars": 2, "meter": "6/8", "free": {})"), barsMsg },
        BrokenCase{ "meterWithoutSlash", frameText (R"("bars": 2, "meter": "4", "free": {})"), barsMsg },
        BrokenCase{ "meterZero", frameText (R"("bars": 2, "meter": "0/4", "free": {})"), barsMsg },
        // Longer than a song may be: 20,001 bars of 4/4 is 80,004 beats.
        BrokenCase{ "tooLong", frameText (R"("bars": 20001, "free": {})"), barsMsg },
        BrokenCase{ "productOverflowsInt", frameText (R"("bars": 65536, "meter": "65536/4", "free": {})"),
                    barsMsg },
        BrokenCase{ "hugeBars", frameText (R"("bars": 9007199254740993, "free": {})"), barsMsg },
        BrokenCase{ "hugeMeter", frameText (R"("bars": 1, "meter": "99999999999999999999/4", "free": {})"),
                    barsMsg },
        BrokenCase{ "noFree", frameText (R"("bars": 2)"), freeMsg },
        BrokenCase{ "freeArray", frameText (R"("bars": 2, "free": [])"), freeMsg },
        BrokenCase{ "badHand", frameText (R"("bars": 2, "free": { "hand": "up", "range": "x" })"), handMsg },
        BrokenCase{ "handNotText", frameText (R"("bars": 2, "free": { "hand": 0 })"), handMsg },
        BrokenCase{ "rangeReversed", frameText (R"("bars": 2, "free": { "range": "C6-C4" })"), rangeMsg },
        BrokenCase{ "rangeOneNote", frameText (R"("bars": 2, "free": { "range": "C4" })"), rangeMsg },
        BrokenCase{ "rangeBadLetter", frameText (R"("bars": 2, "free": { "range": "H4-C6" })"), rangeMsg },
        BrokenCase{ "rangeAbove127", frameText (R"("bars": 2, "free": { "range": "C4-A9" })"), rangeMsg },
        BrokenCase{ "chordBarMissing",
                    frameText (R"("bars": 2, "free": {}, "chords": [ { "notes": ["C"] } ])"), chordMsg },
        BrokenCase{ "chordBarPastEnd",
                    frameText (R"("bars": 2, "free": {}, "chords": [ { "bar": 3, "notes": ["C"] } ])"),
                    chordMsg },
        BrokenCase{
            "chordBeat5In4_4",
            frameText (R"("bars": 2, "free": {}, "chords": [ { "bar": 1, "beat": 5, "notes": ["C"] } ])"),
            chordMsg },
        BrokenCase{ "chordBadNote",
                    frameText (R"("bars": 2, "free": {}, "chords": [ { "bar": 1, "notes": ["C", "X"] } ])"),
                    chordMsg },
        BrokenCase{ "chordWithoutNotes",
                    frameText (R"("bars": 2, "free": {}, "chords": [ { "bar": 1, "symbol": "C" } ])"),
                    chordMsg },
        BrokenCase{ "notesAndScale",
                    frameText (R"("bars": 2, "free": { "notes": ["C"], "scale": "C major" })"),
                    exclusiveMsg },
        BrokenCase{ "scaleAndFollow",
                    frameText (R"("bars": 2, "free": { "scale": "C major", "follow": "chords" })"),
                    exclusiveMsg },
        BrokenCase{ "followWithoutChords", frameText (R"("bars": 2, "free": { "follow": "yes" })"),
                    followMsg },
        BrokenCase{ "scaleBadTonic", frameText (R"("bars": 2, "free": { "scale": "H major" })"), scaleMsg },
        BrokenCase{ "scaleUnknown", frameText (R"("bars": 2, "free": { "scale": "C lydian" })"), scaleMsg },
        BrokenCase{ "notesEmpty", frameText (R"("bars": 2, "free": { "notes": [] })"), notesMsg },
        BrokenCase{ "notesNotNames", frameText (R"("bars": 2, "free": { "notes": ["C", 3] })"), notesMsg },
        BrokenCase{ "accentEmpty", frameText (R"("bars": 2, "free": { "accent": [] })"), accentMsg },
        BrokenCase{ "rhythmBadValue", frameText (R"("bars": 2, "free": { "rhythm": "/4 /3" })"), rhythmMsg },
        BrokenCase{ "rhythmOnlyRests", frameText (R"("bars": 2, "free": { "rhythm": "r/4 r/2" })"),
                    rhythmMsg },
        BrokenCase{ "rhythmTrailing", frameText (R"("bars": 2, "free": { "rhythm": "/4t." })"), rhythmMsg }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
ImproFrame readOk (const juce::String& text)
{
    ImproFrame frame;
    juce::String error;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the caller goes on with the frame as it stands, so its own checks may fail too; the reader's
    // error is printed here.
    EXPECT_TRUE (readImproFrame (text, frame, error)) << error;
    return frame;
}

TEST (ImproFrameReader, ReadsTheMetreRangeAndChords)
{
    // The chords are deliberately out of order, and two of them share bar 2, beat 3.5.
    const auto frame = readOk (frameText (R"("code": "ex1", "title": "Blues", "bars": 3, "meter": "3/4",
        "free": { "prompt": "Jouez", "hand": "left", "range": "C-1-G9" },
        "chords": [ { "bar": 2, "beat": 3.5, "symbol": "F", "notes": ["F", "A", "C", "F"] },
                    { "bar": 1, "symbol": "C", "notes": ["C", "E", "G"] },
                    { "bar": 2, "beat": 3.5, "symbol": "N.C.", "notes": ["D"] } ])"));

    EXPECT_EQ (frame.code, "ex1");
    EXPECT_EQ (frame.title, "Blues");
    EXPECT_EQ (frame.prompt, "Jouez");
    EXPECT_EQ (frame.beatsPerBar, 3);
    EXPECT_EQ (frame.bars, 3);
    EXPECT_EQ (frame.hand, ImproFrame::freeLeftHand);
    // Octave n starts at 12 * (n + 1), so C-1 is 0, C4 is 60 and G9 is 120 + 7 = 127: the whole
    // MIDI range.
    EXPECT_EQ (frame.lowest, 0);
    EXPECT_EQ (frame.highest, 127);

    // Sorted by beat, equal beats in file order; notes kept once; "N.C." has none.
    ASSERT_EQ (frame.chords.size(), 3u);
    EXPECT_EQ (frame.chords[0].symbol, "C");
    // Beats count from 0 over the whole frame, while bar and beat in the text count from 1: (2 -
    // 1) * 3 + (3.5 - 1) = 5.5.
    EXPECT_DOUBLE_EQ (frame.chords[1].beat, 5.5);
    // Pitch classes in written order, not sorted: F is 5, A is 9, C is 0, and the second F is
    // dropped.
    EXPECT_EQ (frame.chords[1].notes, (std::vector<int>{ 5, 9, 0 }));
    EXPECT_EQ (frame.chords[2].symbol, "N.C.");
    EXPECT_TRUE (frame.chords[2].notes.empty());
}

TEST (ImproFrameReader, DefaultsAndLongestFrame)
{
    const auto frame = readOk (frameText (R"("bars": 20000, "free": {})"));
    EXPECT_EQ (frame.beatsPerBar, 4);
    EXPECT_EQ (frame.hand, ImproFrame::freeRightHand);
    EXPECT_TRUE (frame.notes.empty());
    // -1 stands for no scale, since 0 is the pitch class of C.
    EXPECT_EQ (frame.scaleTonic, -1);
    // 20,000 bars of 4 beats is exactly the longest length accepted; one bar more is the tooLong
    // case.
    EXPECT_DOUBLE_EQ (frame.lengthInBeats(), 80000.0);

    const auto chordBeats = readOk (frameText (
        R"("bars": 2, "free": {}, "chords": [ { "bar": 2, "beat": 3, "notes": ["C"] }, { "bar": 2, "beat": 4.5, "notes": [] } ])"));
    // In 4/4, bar 2 beat 3 is 4 + 2 = 6, and beat 4.5 is 4 + 3.5 = 7.5. A beat between 4 and 5 is
    // still inside the bar, while 5 is refused. The second chord also shows that an empty notes
    // list is accepted, unlike a missing one.
    EXPECT_DOUBLE_EQ (chordBeats.chords[0].beat, 6.0);
    EXPECT_DOUBLE_EQ (chordBeats.chords[1].beat, 7.5);
}

TEST (ImproFrameReader, AllowedNotesComeFromOneSource)
{
    const auto range = readOk (
        frameText (R"("bars": 1, "free": { "range": "C4-C6", "notes": ["C", "Eb", "c", "B#", "Cb"] })"));
    EXPECT_EQ (range.lowest, 60);
    EXPECT_EQ (range.highest, 84);
    // Lower case is read too, and accidentals wrap around the octave: B# is 11 + 1 = 0 and Cb is 0
    // - 1 = 11. The repeats of 0 are dropped, leaving C, Eb and Cb.
    EXPECT_EQ (range.notes, (std::vector<int>{ 0, 3, 11 }));

    const auto scale = readOk (frameText (R"("bars": 1, "free": { "scale": " A Minor Pentatonic " })"));
    // The steps 0, 3, 5, 7, 10 from A (9), modulo 12, give 9, 0, 2, 4, 7. The list starts at the
    // tonic and is not sorted. Case and outer blanks in the name are ignored.
    EXPECT_EQ (scale.notes, (std::vector<int>{ 9, 0, 2, 4, 7 }));
    EXPECT_EQ (scale.scaleTonic, 9);

    const auto follow = readOk (frameText (
        R"("bars": 1, "free": { "follow": "chords", "scale": "" }, "chords": [ { "bar": 1, "notes": ["C"] } ])"));
    // The empty scale counts as absent, so it does not clash with follow. The notes list stays
    // empty, as the notes are to come from the chords.
    EXPECT_TRUE (follow.followChords);
    EXPECT_TRUE (follow.notes.empty());

    int tonic = -1;
    // The blues steps 0, 3, 5, 6, 7, 10 from Bb (10), modulo 12.
    EXPECT_EQ (scaleIntervals ("Bb blues", &tonic), (std::vector<int>{ 10, 1, 3, 4, 5, 8 }));
    EXPECT_EQ (tonic, 10);
    // Reset, because the call above stored 10. An unknown tonic, or a tonic without a scale name,
    // must return an empty list and leave the caller's variable alone.
    tonic = -1;
    EXPECT_TRUE (scaleIntervals ("X major", &tonic).empty());
    EXPECT_TRUE (scaleIntervals ("C", &tonic).empty());
    EXPECT_EQ (tonic, -1);
}

TEST (ImproFrameReader, AccentsNeedReadableNames)
{
    ImproFrame frame;
    juce::String error;
    // One bad name refuses the whole list, even next to a good one: accents are pitch classes, so
    // a name with an octave such as A0 is not readable.
    EXPECT_FALSE (
        readImproFrame (frameText (R"("bars": 1, "free": { "accent": ["F#", "A0"] })"), frame, error));
    EXPECT_EQ (error, utf8 (accentMsg));
    // F# and Gb are the same pitch class, 6, and are kept once.
    EXPECT_EQ (readOk (frameText (R"("bars": 1, "free": { "accent": ["F#", "Gb"] })")).accents,
               (std::vector<int>{ 6 }));
}

TEST (ImproFrameReader, RhythmPatterns)
{
    struct Case
    {
        const char* pattern;
        // Where the sounding values start, in quarter-note beats; a rest moves the time on without
        // adding an entry.
        std::vector<double> onsets;
        // Length of the whole pattern, rests included.
        double length;
    };
    // In the first pattern the notes start at 0, 1 and 1.5, the rest fills beat 2 to 3, and the
    // half note runs from 3 to 5. In the second, the dotted quarter lasts 1.5, the triplet eighth
    // rest 0.5 * 2/3 = 1/3, and the sixteenth 0.25. Two dots make a half note 2 + 1 + 0.5 = 3.5.
    // An empty pattern is accepted and means no rhythm.
    const Case cases[] = {
        { "/4 /8 /8 r/4 /2", { 0, 1, 1.5, 3 }, 5 },
        { "  /4.  r/8t /16 ", { 0, 1.5 + 1.0 / 3.0 }, 1.5 + 1.0 / 3.0 + 0.25 },
        { "/2.. /1", { 0, 3.5 }, 7.5 },
        { "", {}, 0 },
    };
    for (const auto& c : cases)
    {
        // The temporary std::string lives until the end of the full expression, so c_str() stays
        // valid while frameText reads it.
        const auto frame = readOk (
            frameText ((R"("bars": 1, "free": { "rhythm": ")" + std::string (c.pattern) + "\" }").c_str()));
        // Must stop the test on a mismatch, since the loop indexes both lists by the expected
        // count.
        ASSERT_EQ (frame.rhythm.size(), c.onsets.size()) << c.pattern;
        for (size_t i = 0; i < c.onsets.size(); ++i)
            EXPECT_NEAR (frame.rhythm[i], c.onsets[i], 1e-12) << c.pattern;
        EXPECT_NEAR (frame.rhythmLength, c.length, 1e-12) << c.pattern;
    }
}

TEST (ImproFrameReader, RulesAndTheirWarnings)
{
    // Rules are lenient where the other members are strict: one that is unknown, repeated or out
    // of range becomes a warning, and the frame is still accepted.
    const auto frame = readOk (frameText (R"("bars": 4, "free": { "scale": "G major", "rules": [
        " maxNotes 2 ", "maxNotes 3", "jump high", "passing whatever", "endOn tonic", "maxRest 1.5",
        "chordOnBeat 1", "grid 8t", "repeatMotif 1-2  3-4", "contrast 128" ] })"));

    // The first maxNotes wins; the second is reported as a duplicate and changes nothing.
    EXPECT_EQ (frame.maxNotes, 2);
    // Extra words after passing are ignored without a warning.
    EXPECT_TRUE (frame.passing);
    // The tonic comes from the scale: G is 7.
    EXPECT_EQ (frame.endOn, 7);
    EXPECT_DOUBLE_EQ (frame.maxRest, 1.5);
    EXPECT_TRUE (frame.chordOnBeat.empty()); // no chords
    // A triplet eighth in quarter-note beats: 0.5 * 2/3.
    EXPECT_DOUBLE_EQ (frame.grid, 1.0 / 3.0);
    EXPECT_EQ (frame.motifFirst, 1);
    EXPECT_EQ (frame.motifLast, 2);
    EXPECT_EQ (frame.repeatFirst, 3);
    EXPECT_EQ (frame.repeatLast, 4);
    // 128 is out of range and leaves the field at 0; 127 is accepted in the next test.
    EXPECT_EQ (frame.contrast, 0);
    // Warnings keep the order of the rules and quote their text; just the duplicate gets a suffix.
    EXPECT_EQ (frame.warnings,
               juce::StringArray ({ "maxNotes 3 (doublon)", "jump high", "chordOnBeat 1", "contrast 128" }));
}

TEST (ImproFrameReader, RulesThatLookAtChords)
{
    const auto frame = readOk (frameText (R"("bars": 4, "meter": "3/4", "free": { "rules": [
        "endOn tonic", "chordOnBeat 1, 3 3", "repeatMotif 1-2 3-5", "grid 5", "contrast 127" ] },
        "chords": [ { "bar": 1, "symbol": "Bbm7", "notes": ["Bb", "Db", "F"] },
                    { "bar": 2, "symbol": "x7", "notes": ["C"] },
                    { "bar": 3, "symbol": "N.C." } ])"));

    // Without a scale the tonic is taken from the chord symbols, and Bbm7 is the one here with a
    // readable root.
    EXPECT_EQ (frame.endOn, 10); // "N.C." and an unreadable root are passed over
    // Commas and blanks both separate beats, and the repeated 3 is kept once. Beat 3 is the last
    // one of this 3/4 bar.
    EXPECT_EQ (frame.chordOnBeat, (std::vector<int>{ 1, 3 }));
    // The motif has two bars, while 3-5 has three and runs past the fourth and last bar. The rule
    // is dropped as a whole, so neither the motif nor the repeat is stored.
    EXPECT_EQ (frame.motifFirst, 0);
    EXPECT_EQ (frame.repeatFirst, 0);
    EXPECT_EQ (frame.grid, 0.0);
    EXPECT_EQ (frame.contrast, 127);
    EXPECT_EQ (frame.warnings, juce::StringArray ({ "repeatMotif 1-2 3-5", "grid 5" }));

    const auto noTonic =
        readOk (frameText (R"("bars": 1, "free": { "rules": [ "endOn tonic", "chordOnBeat 5" ] },
        "chords": [ { "bar": 1, "symbol": "N.C." } ])"));
    // No symbol gives a root, so the rule cannot be met and becomes a warning, as does beat 5 in
    // the default 4/4.
    EXPECT_EQ (noTonic.endOn, -1);
    EXPECT_EQ (noTonic.warnings, juce::StringArray ({ "endOn tonic", "chordOnBeat 5" }));
}

// The counterpart of the refusal test: a successful read replaces the frame's settings but does
// not clear a take already in it.
TEST (ImproFrameReader, SuccessKeepsTheTake)
{
    ImproFrame frame;
    frame.take.push_back ({ 60, 0.5f, 1.0, 1.0, 0 });
    juce::String error;
    ASSERT_TRUE (readImproFrame (frameText (R"("bars": 2, "free": {})"), frame, error));
    EXPECT_EQ (frame.bars, 2);
    EXPECT_EQ (frame.take.size(), 1u);
}

TEST (ImproFrameReader, Files)
{
    // Used for its unique path, at which a folder is then created.
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    ImproFrame frame;
    juce::String error;
    const auto missing = folder.getChildFile ("none.impro.json");
    EXPECT_FALSE (readImproFrameFile (missing, frame, error));
    // This message names the path, unlike those about the contents.
    EXPECT_EQ (error, "cadre d'improvisation introuvable : " + missing.getFullPathName());

    const auto good = folder.getChildFile ("good.impro.json");
    ASSERT_TRUE (good.replaceWithText (frameText (R"("bars": 3, "free": {})")));
    EXPECT_TRUE (readImproFrameFile (good, frame, error)) << error;
    EXPECT_EQ (frame.bars, 3);

    // Refused from its size alone.
    const auto big = folder.getChildFile ("big.impro.json");
    {
        // The inner scope closes the stream, so the buffered byte is on disk before the size is
        // read.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        // Positions count from 0, so one byte written at the limit makes a file of limit + 1
        // bytes, the smallest that must be refused, without writing the rest by hand.
        ASSERT_TRUE (out.setPosition (maxImproFrameBytes));
        out.writeByte (' ');
    }
    ASSERT_EQ (big.getSize(), maxImproFrameBytes + 1);
    EXPECT_FALSE (readImproFrameFile (big, frame, error));
    EXPECT_EQ (error, "cadre d'improvisation : fichier trop gros (16 Mo au plus)");
    // Still the value from the good file: a refused file leaves the frame alone, as a refused text
    // does.
    EXPECT_EQ (frame.bars, 3);
}

TEST (ImproFrameReader, IllFormedUtf8IsRefused)
{
    ImproFrame frame;
    juce::String error;
    // The byte FB cannot occur in well-formed UTF-8. The hex escape ends at the bracket, which is
    // not a hex digit.
    EXPECT_FALSE (readImproFrameBytes ("{\"format\":\"ktr-impro\",\"title\":\"\xFB[i", frame, error));
    EXPECT_EQ (error, utf8 (formatMsg));
}

TEST (ImproFrameReader, LongTextsAreReadInLinearTime)
{
    // Each of these took minutes when every dash, rule name or beat was checked against all
    // the others.
    // Built as std::string: appending to a juce::String in a loop is itself quadratic.
    const juce::String dashes = juce::String::repeatedString ("-", 200000);
    std::string ruleList;
    // The names r0 to r199999 are all different, so a search for duplicates finds no early match.
    // They are unknown rules, which bring warnings, not a refusal.
    for (int i = 0; i < 200000; ++i)
        ruleList += (i == 0 ? "\"r" : ", \"r") + std::to_string (i) + "\"";
    const auto rules = juce::String (ruleList);
    // Lists beats 1 to 80000, matching the single bar of 80000/4 below, which is just within the
    // length limit.
    std::string beatList;
    for (int i = 1; i <= 80000; ++i)
        beatList += std::to_string (i) + " ";
    const auto beats = juce::String (beatList);
    const juce::String sharps = "C" + juce::String::repeatedString ("#", 200000) + "4-C6";

    struct Case
    {
        const char* name;
        juce::String text;
        // Whether the text must be accepted; the time limit applies either way.
        bool readable;
    };
    const Case cases[] = {
        { "range of dashes", frameText (R"("bars": 2, "free": { "range": ")" + dashes + "\" }"), false },
        { "range of sharps", frameText (R"("bars": 2, "free": { "range": ")" + sharps + "\" }"), false },
        { "distinct rule names", frameText (R"("bars": 2, "free": { "rules": [)" + rules + "] }"), true },
        { "chord on every beat",
          frameText (R"("bars": 1, "meter": "80000/4", "chords": [ { "bar": 1, "notes": ["C"] } ],
                     "free": { "rules": [ "chordOnBeat )"
                     + beats + "\" ] }"),
          true },
        { "long rhythm word",
          frameText (R"("bars": 2, "free": { "rhythm": "/4)" + juce::String::repeatedString (".", 200000)
                     + "\" }"),
          true },
    };

    for (const auto& c : cases)
    {
        // The steady clock is not moved by changes to the system time.
        const auto started = std::chrono::steady_clock::now();
        ImproFrame frame;
        juce::String error;
        EXPECT_EQ (readImproFrame (c.text, frame, error), c.readable) << c.name << ": " << error;
        // Well under a second alone; the quadratic reading took minutes. The margin is for a
        // loaded machine and the sanitizers.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (30)) << c.name;
    }
}

TEST (ImproFrameReader, RangesWithNegativeOctaves)
{
    // A dash can be a minus sign or the separator, with or without blanks around it. Equal ends
    // are allowed and give a range of one note. Bb3 is 48 + 10 = 58 and D#5 is 72 + 3 = 75.
    const std::pair<const char*, std::pair<int, int>> ranges[] = { { "C4-C6", { 60, 84 } },
                                                                   { "C-1-G9", { 0, 127 } },
                                                                   { "C-1 - C-1", { 0, 0 } },
                                                                   { "Bb3 -D#5", { 58, 75 } } };
    for (const auto& [text, expected] : ranges)
    {
        const auto frame =
            readOk (frameText (R"("bars": 2, "free": { "range": ")" + juce::String (text) + "\" }"));
        EXPECT_EQ (frame.lowest, expected.first) << text;
        EXPECT_EQ (frame.highest, expected.second) << text;
    }
}

// Both factors are 2,000,000,000, so the length would be 4 * 10 to the power 18 beats. The bars
// message is expected although the frame also holds a very short rhythm value and a chordOnBeat
// rule: the length has to be refused before any work that grows with it, hence the tight limit of
// half a second.
TEST (ImproFrameReader, OversizedFrameIsRefusedQuickly)
{
    const auto started = std::chrono::steady_clock::now();
    ImproFrame frame;
    juce::String error;
    EXPECT_FALSE (
        readImproFrame (frameText (R"("bars": 2000000000, "meter": "2000000000/4", "free": { "rhythm": "/64t",
        "rules": [ "chordOnBeat 1" ] }, "chords": [ { "bar": 1, "notes": ["C"] } ])"),
                        frame, error));
    EXPECT_EQ (error, utf8 (barsMsg));
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (500));
}
} // namespace
