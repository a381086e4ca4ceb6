// Songs written by the MusicXML export come back the same through the reader.
#include "ExportTestSongs.h"
#include "formats/ExportFormats.h"
#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "formats/MusicXmlWriter.h"
#include "i18n/Utf8.h"
#include "song/Accidentals.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

using namespace mv;
using exporttest::note;

namespace
{
// Adds to a note what the plain helper does not take. Zero stands for no finger, no written
// accidental and no foot mark.
SongNote fingered (SongNote n, int finger, int spelling = 0, int foot = 0)
{
    n.finger = finger;
    n.spelling = (int8_t) spelling;
    n.foot = foot;
    return n;
}

/** A piano song on the grid: chords, two voices in the left hand, a note held over a bar
    line, dotted values and triplets, spelt black keys, fingers, chord symbols and rehearsal
    marks on bar lines. */
Song pianoSong()
{
    // The list has the right hand first, then the left, in quarter notes from the start of a 3/4
    // song. Pitch 74 lasts from 4 to 8 and must be cut at beat 6 for writing and joined again on
    // reading. Pitch 48 lasts from 0 to 3 while 55, 52 and 54 move above it, which needs a second
    // voice in the same staff.
    auto song = exporttest::songOf (
        {
            fingered (note (0.0, 1.0, 72), 5),
            fingered (note (1.0, 1.5, 76), 3), // dotted quarter
            fingered (note (1.0, 1.5, 79), 5, 0),
            note (2.5, 0.5, 78), // F sharp below
            note (3.0, 1.0 / 3.0, 70),
            note (3.0 + 1.0 / 3.0, 1.0 / 3.0, 71),
            note (3.0 + 2.0 / 3.0, 1.0 / 3.0, 73),
            note (4.0, 4.0, 74), // held over the bar line at 6
            note (8.0, 0.25, 65),
            note (8.25, 0.75, 64),
            // left hand: a long note under moving ones
            fingered (note (0.0, 3.0, 48, 1), 5),
            fingered (note (0.0, 1.0, 55, 1), 1),
            note (1.0, 1.0, 52, 1),
            note (2.0, 1.0, 54, 1),
            note (3.0, 3.0, 46, 1),
            note (6.0, 3.0, 41, 1),
        },
        3, 4);
    // Black keys carry the accidental they are written with.
    for (auto& n : song.notes)
        if (n.pitch == 78 || n.pitch == 54)
            n.spelling = 1;
        else if (n.pitch == 70 || n.pitch == 46)
            n.spelling = -1;
        else if (n.pitch == 73)
            n.spelling = 1;
    song.title = utf8 ("Aller-retour à l'école");
    song.composer = utf8 ("Anonyme du XVIIIᵉ siècle");
    song.tempo = 104.0;
    song.keyFifths = -2;
    // Positions a writer could lose: 1.5 lies inside held notes where none begins, beats 0 and 6
    // carry two marks each, and 10 to 11.5 lie after the last note, which ends at 9.
    song.marks = { { 0.0, "Bbmaj7", SongMark::chordSymbol },    { 0.0, "A", SongMark::rehearsalMark },
                   { 1.5, "Cm7/Bb", SongMark::chordSymbol },    { 3.0, "N.C.", SongMark::chordSymbol },
                   { 6.0, "B", SongMark::rehearsalMark },       { 6.0, "F#dim", SongMark::chordSymbol },
                   { 7.0, "Ebsus4", SongMark::chordSymbol },    { 8.0, "Bb7b9/D", SongMark::chordSymbol },
                   { 9.0, "Abmaj7#11", SongMark::chordSymbol }, { 10.0, "C7no3", SongMark::chordSymbol },
                   { 11.0, "Gadd9", SongMark::chordSymbol },    { 11.5, "C7#5b9", SongMark::chordSymbol } };
    // The comparison pairs notes and marks by index, so the song must be in sorted order before it
    // is written.
    song.sort();
    return song;
}

/** Pedal notes with heel and toe marks under both hands. */
Song organSong()
{
    // Hand 2 is the pedals. Their notes carry foot marks 1, 4 and 3 and share their starts with
    // notes of the hands, so the three staves overlap in time.
    auto song = exporttest::songOf ({
        note (0.0, 2.0, 67),
        note (0.0, 2.0, 52, 1),
        fingered (note (0.0, 1.0, 36, 2), 0, 0, 1),
        fingered (note (1.0, 1.0, 38, 2), 0, 0, 4),
        fingered (note (2.0, 2.0, 43, 2), 0, 0, 3),
        note (2.0, 2.0, 71),
    });
    song.title = "Orgue";
    song.instrument = "organ";
    return song;
}

// Returns nothing because ASSERT needs that. A fatal mismatch leaves this function only, and the
// caller goes on with its next song.
void expectSameMusic (const Song& read, const Song& written, const char* what)
{
    SCOPED_TRACE (what);
    EXPECT_EQ (read.title, written.title);
    EXPECT_EQ (read.composer, written.composer);
    EXPECT_DOUBLE_EQ (read.tempo, written.tempo);
    EXPECT_EQ (read.keyFifths, written.keyFifths);
    EXPECT_EQ (read.timeSignatureNumerator(), written.timeSignatureNumerator());
    EXPECT_EQ (read.timeSignatureDenominator(), written.timeSignatureDenominator());

    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ (read.notes.size(), written.notes.size());
    for (size_t i = 0; i < read.notes.size(); ++i)
    {
        const auto& r = read.notes[i];
        const auto& w = written.notes[i];
        SCOPED_TRACE ("note " + std::to_string (i) + " pitch " + std::to_string (w.pitch));
        // Not compared exactly: triplet starts such as 3 + 1/3 have no exact binary value and may
        // come back a rounding step away.
        EXPECT_NEAR (r.start, w.start, 1e-9);
        EXPECT_NEAR (r.length, w.length, 1e-9);
        // A key held while the other hand strikes it is written whole and cut again on reading.
        EXPECT_NEAR (r.writtenLength, w.writtenLength, 1e-9);
        EXPECT_EQ (r.pitch, w.pitch);
        EXPECT_EQ (r.hand, w.hand);
        EXPECT_EQ (r.finger, w.finger);
        EXPECT_EQ (r.foot, w.foot);
        // As written: a black key the key signature spells comes back with its accidental given.
        EXPECT_EQ (noteAlteration (r, read.keyFifths, NoteWriting::solfege),
                   noteAlteration (w, written.keyFifths, NoteWriting::solfege));
    }

    ASSERT_EQ (read.marks.size(), written.marks.size());
    for (size_t i = 0; i < read.marks.size(); ++i)
    {
        EXPECT_NEAR (read.marks[i].beat, written.marks[i].beat, 1e-9) << i;
        EXPECT_EQ (read.marks[i].text, written.marks[i].text) << i;
        EXPECT_EQ (read.marks[i].kind, written.marks[i].kind) << i;
    }
}
} // namespace

TEST (MusicXmlRoundTrip, SongsComeBackFromTheText)
{
    for (const auto& [song, what] : { std::pair (pianoSong(), "piano"), std::pair (organSong(), "organ") })
    {
        const auto text = editor::songToMusicXml (song, {}, nullptr, {});
        Song read;
        juce::String error;
        // "autre" is a title neither song has, so a title missing from the text would show up in
        // the comparison.
        ASSERT_TRUE (score::readMusicXmlText (text, "autre", read, error)) << error;
        expectSameMusic (read, song, what);
    }
}

TEST (MusicXmlRoundTrip, SongsComeBackFromCompressedAndPlainFiles)
{
    exporttest::ScratchFolder scratch;
    const auto song = pianoSong();
    // The same song goes through both kinds of file, compressed and plain, and the name's
    // extension is the only thing that changes.
    for (const auto* name : { "partition.mxl", "partition.musicxml" })
    {
        const auto file = scratch.folder.getChildFile (name);
        juce::String error;
        ASSERT_TRUE (editor::writeMusicXmlFile (song, file, error, "CC0", nullptr, "pied")) << error;
        Song read;
        ASSERT_TRUE (score::readMusicXmlFile (file, read, error)) << error;
        expectSameMusic (read, song, name);
    }
}

TEST (MusicXmlRoundTrip, EveryShippedAndBuiltInSongAndImportFixtureComesBack)
{
    // A copy, since the songs read from files are added to it below.
    std::vector<Song> songs = builtInSongs();
    // The path of the source tree is fixed when the test is built, so the test needs that tree in
    // place when it runs.
    const juce::File source (QP_SOURCE_DIR);
    for (const auto* folder : { "Resources/Bibliotheque", "Resources/songs" })
        for (const auto& entry : juce::RangedDirectoryIterator (source.getChildFile (folder), true, "*.luam"))
        {
            Song song;
            juce::String error;
            ASSERT_TRUE (readLuamFile (entry.getFile(), song, error)) << error;
            songs.push_back (std::move (song));
        }
    // Guards the loops above: a moved or empty folder would give no entries and no failure, and
    // the test would pass on few songs.
    ASSERT_GT (songs.size(), 30u);

    // The import fixtures: octave lines, transposing parts, chord symbols, ties across voices.
    for (const auto* fixture : { "MuseScore/octave-lines.mscx", "MuseScore/octave-lines-version2.mscx",
                                 "MuseScore/chord-symbols.mscx", "MuseScore/tied-voices.mscx",
                                 "MusicXml/tied-voices.musicxml", "MusicXml/transposing-parts.musicxml" })
    {
        const auto file = source.getChildFile ("fuzz/corpus").getChildFile (fixture);
        Song song;
        juce::String error;
        // The extension picks the reader, so MuseScore fixtures are first imported, then written
        // and read back as MusicXML.
        ASSERT_TRUE (file.hasFileExtension ("mscx") ? score::readMuseScoreFile (file, song, error)
                                                    : score::readMusicXmlFile (file, song, error))
            << fixture << ": " << error;
        songs.push_back (std::move (song));
    }

    for (const auto& song : songs)
    {
        // Filled by the export with what it could not write. It must stay empty for each song, so
        // a loss is reported by name before the comparison shows its effects.
        juce::StringArray losses;
        const auto text = editor::songToMusicXml (song, {}, &losses, {});
        EXPECT_TRUE (losses.isEmpty()) << song.title << ": " << losses.joinIntoString (" | ");
        Song read;
        juce::String error;
        ASSERT_TRUE (score::readMusicXmlText (text, "autre", read, error)) << song.title << ": " << error;
        // The raw pointer stays valid during the call because the title belongs to a song in the
        // list.
        expectSameMusic (read, song, song.title.toRawUTF8());
    }
}
