// Score files written the way notation programs write them, read to the notes that sound:
// octave lines (with ties across their edges), transposing parts and their keys, chord symbols
// with root and bass, ties shared by voices.
// The fixtures are also the fuzz seeds of their readers (fuzz/corpus).
#include "ExpectedNotes.h"
#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "formats/MusicXmlWriter.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;
using importtest::Expected;
using importtest::expectNotes;

namespace
{
constexpr int right = 0, left = 1;

Song readFixture (const char* path)
{
    const auto file = juce::File (QP_SOURCE_DIR).getChildFile ("fuzz/corpus").getChildFile (path);
    Song song;
    juce::String error;
    const bool museScore = file.hasFileExtension ("mscx;mscz");
    EXPECT_TRUE (museScore ? score::readMuseScoreFile (file, song, error)
                           : score::readMusicXmlFile (file, song, error))
        << path << ": " << error;
    return song;
}

std::vector<SongMark> chordMarks (const std::vector<std::pair<double, const char*>>& marks)
{
    std::vector<SongMark> result;
    for (const auto& [beat, text] : marks)
        result.push_back ({ beat, utf8 (text), SongMark::chordSymbol });
    return result;
}
} // namespace

TEST (ImportFixtures, OctaveLinesMoveTheNotesTheyCover)
{
    // 8va over the first bar of both voices of the treble staff, 15ma over two beats, "8va alta"
    // from the second beat of bar 3 to the end of the bar; 8vb, 15mb and "8va bassa" below.
    expectNotes (readFixture ("MuseScore/octave-lines.mscx"),
                 {
                     { 0, 4, 36, left, 0, 0 },   { 0, 2, 79, right, 0, 0 },  { 0, 1, 84, right, 0, 0 },
                     { 1, 1, 86, right, 0, 0 },  { 2, 1, 88, right, 0, 0 },  { 3, 1, 89, right, 0, 0 },
                     { 4, 2, 19, left, 0, 0 },   { 4, 1, 103, right, 0, 0 }, { 5, 1, 105, right, 0, 0 },
                     { 6, 2, 43, left, 0, 0 },   { 6, 1, 83, right, 0, 0 },  { 7, 1, 84, right, 0, 0 },
                     { 8, 4, 36, left, 0, 0 },   { 8, 1, 76, right, 0, 0 },  { 9, 1, 89, right, 0, 0 },
                     { 10, 1, 91, right, 0, 0 }, { 11, 1, 93, right, 0, 0 }, { 12, 4, 48, left, 0, 0 },
                     { 12, 4, 84, right, 0, 0 },
                 });

    // Version 2 opens a line with Ottava and closes it with endSpanner.
    expectNotes (readFixture ("MuseScore/octave-lines-version2.mscx"), { { 0, 2, 52, left, 0, 0 },
                                                                         { 2, 2, 67, right, 0, 0 },
                                                                         { 4, 4, 84, right, 0, 0 },
                                                                         { 8, 4, 72, right, 0, 0 } });
}

TEST (ImportFixtures, ATieAcrossAnOctaveLinesEdgeSoundsAtThePitchItStartsFrom)
{
    // C5 under an 8va line tied over the line's end to C5, then E5 tied into a line starting on
    // its continuation: one C6 and one E5 of eight beats each.
    for (const auto* path : { "MuseScore/octave-line-ties.mscx", "MuseScore/octave-line-ties-version2.mscx" })
    {
        SCOPED_TRACE (path);
        expectNotes (readFixture (path), { { 0, 8, 84, right, 0, 0 }, { 8, 8, 76, right, 0, 0 } });
    }
}

TEST (ImportFixtures, ATransposingStaffReadsInTheSameSoundingKeyInEveryFormat)
{
    // A B flat trumpet written in B flat major over a bassoon in A flat major: the same piece as
    // MusicXML, as a version 3 file and, compressed, as a version 2 file.
    for (const auto* path : { "MusicXml/transposing-key.musicxml", "MuseScore/transposing-key.mscx",
                              "MuseScore/transposing-key.mscz" })
    {
        SCOPED_TRACE (path);
        const auto song = readFixture (path);
        EXPECT_EQ (song.keyFifths, -4);
        expectNotes (song, {
                               { 0, 4, 44, left, 0, -1 },
                               { 0, 1, 68, right, 0, -1 },
                               { 1, 1, 70, right, 0, -1 },
                               { 2, 1, 72, right, 0, 0 },
                               { 3, 1, 73, right, 0, -1 },
                               { 4, 2, 51, left, 0, -1 },
                               { 4, 2, 75, right, 0, -1 },
                               { 6, 2, 44, left, 0, -1 },
                               { 6, 1, 74, right, 0, 0 },
                               { 7, 1, 71, right, 0, 0 },
                           });
    }
}

TEST (ImportFixtures, TransposingPartsSoundWhereTheyAreHeard)
{
    // A B flat trumpet written in D major sounds in C, its chord symbols too; a guitar sounds an
    // octave below its writing.
    const auto song = readFixture ("MusicXml/transposing-parts.musicxml");
    expectNotes (song, {
                           { 0, 2, 52, left, 0, 0 },
                           { 0, 1, 72, right, 0, 0 },
                           { 1, 1, 74, right, 0, 0 },
                           { 2, 2, 58, left, 0, -1 },
                           { 2, 1, 76, right, 0, 0 },
                           { 3, 1, 77, right, 0, 0 },
                           { 4, 4, 60, left, 0, 0 },
                           { 4, 3, 79, right, 0, 0 },
                           { 7, 1, 71, right, 0, 0 },
                       });
    EXPECT_EQ (song.keyFifths, 0);
    EXPECT_EQ (song.marks, chordMarks ({ { 0, "C" }, { 4, "G7/B" } }));
}

TEST (ImportFixtures, ChordSymbolsOfATransposingStaffSoundWithItsNotes)
{
    // An E flat alto saxophone written in E minor (Em B7 Am E7), then in B minor (Bm F#7/A#,
    // Bm/F#): stored as written, named as they sound, root and bass spelt in the sounding key.
    const auto song = readFixture ("MuseScore/transposing-chords.mscx");
    EXPECT_EQ (song.keyFifths, -2);
    juce::StringArray texts;
    for (const auto& mark : song.marks)
        texts.add (juce::String (mark.beat) + " " + mark.text);
    EXPECT_EQ (song.marks, chordMarks ({ { 0, "Gm" },
                                         { 2, "D7" },
                                         { 4, "Cm" },
                                         { 6, "G7" },
                                         { 8, "Dm" },
                                         { 10, "A7/C#" },
                                         { 12, "Dm/A" } }))
        << texts.joinIntoString (", ");
}

TEST (ImportFixtures, ChordSymbolsKeepTheirRootAndBassThroughTheExport)
{
    const auto song = readFixture ("MuseScore/chord-symbols.mscx");
    const auto expected = chordMarks (
        { { 0, "Fmi7b5" }, { 2, "Bb7b9" }, { 4, "Ebma7" }, { 8, "Ab/Bb" }, { 12, "N.C." }, { 14, "C#m/D" } });
    EXPECT_EQ (song.marks, expected);

    juce::StringArray losses;
    const auto text = editor::songToMusicXml (song, {}, &losses, {});
    EXPECT_TRUE (losses.isEmpty()) << losses.joinIntoString (" | ");
    EXPECT_TRUE (text.contains ("<root-step>F</root-step>")) << text;

    Song back;
    juce::String error;
    ASSERT_TRUE (score::readMusicXmlText (text, "retour", back, error)) << error;
    EXPECT_EQ (back.marks, expected);
}

TEST (ImportFixtures, ATieHeldWhileAnotherVoiceStrikesTheKeyStaysWhole)
{
    // D4 held six beats in the first voice while the second voice strikes D4 on beat 4.
    expectNotes (readFixture ("MuseScore/tied-voices.mscx"), { { 0, 6, 62, right, 0, 0 },
                                                               { 0, 2, 67, right, 0, 0 },
                                                               { 2, 1, 65, right, 0, 0 },
                                                               { 3, 1, 62, right, 0, 0 },
                                                               { 4, 4, 64, right, 0, 0 } });
    expectNotes (readFixture ("MusicXml/tied-voices.musicxml"), { { 0, 4, 43, left, 0, 0 },
                                                                  { 0, 6, 62, right, 0, 0 },
                                                                  { 0, 2, 67, right, 0, 0 },
                                                                  { 2, 1, 66, right, 0, 1 },
                                                                  { 3, 1, 62, right, 0, 0 },
                                                                  { 4, 4, 50, left, 0, 0 },
                                                                  { 4, 4, 64, right, 0, 0 } });
}
