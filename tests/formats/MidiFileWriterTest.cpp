/*
 * Turns songs into Standard MIDI Files and checks the result at three depths: the events held in
 * memory, the song that comes back through the MIDI import, and what the Python library mido reads
 * from disk. The in-memory tests call songToMidiFile and compare tracks as text lines made by
 * describe; the others save with writeMidiFile into a scratch folder first. Ticks are 6720 to a
 * quarter note, so an expected time is the beat times 6720. Track 0 is the conductor, the hands'
 * tracks follow it, and a hand without notes gets no track.
 */
#include "formats/MidiFileWriter.h"
#include "formats/ExportFormats.h"

#include "ExportTestSongs.h"
#include "i18n/Utf8.h"
#include "song/midi/Import.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;
using exporttest::note;
using exporttest::songOf;

namespace
{
using Lines = std::vector<std::string>;

/** "tick what" per event, with the raw bytes of the meta events that matter. */
Lines describe (const juce::MidiMessageSequence& track)
{
    Lines lines;
    for (const auto* holder : track)
    {
        const auto& m = holder->message;
        juce::String line;
        line << juce::String ((juce::int64) m.getTimeStamp()) << " ";
        // In the meta events decoded below, raw[0] is 0xFF, raw[1] the type and raw[2] the length,
        // so the data begins at raw[3]. A tempo of 666667 is stored as 0A 2C 2B and rebuilt as
        // 655360 + 11264 + 43.
        const auto* raw = m.getRawData();
        // A note-on with velocity 0 passes neither note test, since isNoteOff is told not to count
        // it, and would show as "other". The expected "off" lines therefore demand real note-off
        // messages.
        if (m.isNoteOn())
            line << "on " << m.getChannel() << " " << m.getNoteNumber() << " " << (int) m.getVelocity();
        else if (m.isNoteOff (false) && raw[0] >= 0x80 && raw[0] < 0x90)
            line << "off " << m.getChannel() << " " << m.getNoteNumber() << " " << (int) raw[2];
        else if (m.isEndOfTrackMetaEvent())
            line << "end";
        else if (m.isTempoMetaEvent())
            line << "tempo " << (((int) raw[3] << 16) | ((int) raw[4] << 8) | raw[5]);
        else if (m.isTimeSignatureMetaEvent())
            line << "time " << (int) raw[3] << " " << (int) raw[4] << " " << (int) raw[5] << " "
                 << (int) raw[6];
        else if (m.isKeySignatureMetaEvent())
            line << "key " << (int) (juce::int8) raw[3] << " " << (int) raw[4];
        else if (m.isTextMetaEvent())
            line << "text" << m.getMetaEventType() << " " << m.getTextFromTextMetaEvent();
        else
            line << "other";
        lines.push_back (line.toStdString());
    }
    return lines;
}

TEST (SongToMidiFile, ConductorAndHandTracks)
{
    // The fourth argument of note is the hand: 0 right, 1 left, 2 pedal, which the writer puts on
    // channels 1, 2 and 3. The third note has length 0.
    auto song = songOf ({ note (0, 1, 60), note (0, 1, 64), note (1, 0, 62), note (0, 2, 36, 2) }, 6, 8);
    song.title = utf8 ("Sérénade");
    // One sharp beyond the MIDI range of -7 to 7; the conductor shows it held at 7.
    song.keyFifths = 8;
    song.marks = { { 0, "C", SongMark::chordSymbol }, { 4, "Fin", SongMark::rehearsalMark } };

    juce::StringArray losses;
    const auto midi = songToMidiFile (song, &losses, "Pied");
    EXPECT_EQ (midi.getTimeFormat(), 6720);
    ASSERT_EQ (midi.getNumTracks(), 3);
    // Tempo is in microseconds per quarter note: 60,000,000 / 90 rounds to 666667. The denominator
    // is stored as a power of two, so 6/8 gives 6 and 3. The mark at beat 4 falls at 4 * 6720 =
    // 26880, later than the last note, and the conductor ends there.
    EXPECT_EQ (describe (*midi.getTrack (0)),
               (Lines{ utf8 ("0 text3 Sérénade").toStdString(), "0 text1 Pied", "0 tempo 666667",
                       "0 time 6 3 24 8", "0 key 7 0", "0 text6 C", "26880 text6 Fin", "26880 end" }));
    // A length of 0 would put on and off on the same tick, so the 62 is given one tick and ends at
    // 6721.
    EXPECT_EQ (describe (*midi.getTrack (1)),
               (Lines{ "0 text3 Piano RH", "0 on 1 60 90", "0 on 1 64 90", "6720 off 1 60 0",
                       "6720 off 1 64 0", "6720 on 1 62 90", "6721 off 1 62 0", "6721 end" }));
    EXPECT_EQ (describe (*midi.getTrack (2)),
               (Lines{ "0 text3 Pedal", "0 on 3 36 90", "13440 off 3 36 0", "13440 end" }));
    EXPECT_EQ (losses, (juce::StringArray{
                           utf8 ("2 marques écrites en repères MIDI, non relues"),
                           utf8 ("1 notes plus courtes qu'une triple croche, relues plus longues") }));

    // A null losses pointer is accepted, and an empty last text adds no event. The left hand keeps
    // channel 2 although its track moves up to index 1.
    const auto leftOnly = songToMidiFile (songOf ({ note (0, 1, 48, 1) }), nullptr, {});
    ASSERT_EQ (leftOnly.getNumTracks(), 2);
    EXPECT_EQ (describe (*leftOnly.getTrack (1)),
               (Lines{ "0 text3 Piano LH", "0 on 2 48 90", "6720 off 2 48 0", "6720 end" }));
    // Without marks the conductor ends with the last note, even though that note is on another
    // track.
    EXPECT_EQ (describe (*leftOnly.getTrack (0)),
               (Lines{ "0 tempo 666667", "0 time 4 2 24 8", "0 key 0 0", "6720 end" }));
}

TEST (SongToMidiFile, TempoTimeAndKeySignatures)
{
    struct Case
    {
        double tempo;
        // A beatsInBar of 0 leaves the song's own value in place. With 0/0 as the signature, the
        // metre comes from beatsInBar, so 3 gives 3/4.
        int numerator, denominator, beatsInBar, key;
        Lines conductor;
        juce::StringArray losses;
    };
    // Tempo 0 writes no event. Tempos 1 and 3.5 would need 60,000,000 and 17,142,857 microseconds,
    // above the 24-bit limit of 16,777,215, and are held there; 4 fits with 15,000,000; 1e9 would
    // round to 0 and is raised to 1. A denominator must be a power of two, so 6/12, which is half
    // a whole note, becomes 2/4 and is reported.
    const std::vector<Case> cases{
        { 90, 6, 8, 0, 0, { "0 tempo 666667", "0 time 6 3 24 8", "0 key 0 0" }, {} },
        { 0, 3, 2, 0, -8, { "0 time 3 1 24 8", "0 key -7 0" }, {} },
        { 1, 1, 64, 0, 3, { "0 tempo 16777215", "0 time 1 6 24 8", "0 key 3 0" }, {} }, // 24 bits at most
        { 3.5, 0, 0, 3, 0, { "0 tempo 16777215", "0 time 3 2 24 8", "0 key 0 0" }, {} },
        { 4,
          6,
          12,
          0,
          0,
          { "0 tempo 15000000", "0 time 2 2 24 8", "0 key 0 0" },
          { "mesure 6/12 " + utf8 ("écrite") + " 2/4" } },
        { 1e9, 5, 4, 0, 0, { "0 tempo 1", "0 time 5 2 24 8", "0 key 0 0" }, {} },
    };
    for (const auto& c : cases)
    {
        Song song;
        song.tempo = c.tempo;
        song.keyFifths = c.key;
        if (c.beatsInBar > 0)
            song.beatsInBar = c.beatsInBar;
        song.setTimeSignature (c.numerator, c.denominator);
        juce::StringArray losses;
        auto lines = describe (*songToMidiFile (song, &losses, {}).getTrack (0));
        EXPECT_EQ (lines.back(), "0 end");
        lines.pop_back();
        EXPECT_EQ (lines, c.conductor) << c.tempo;
        EXPECT_EQ (losses, c.losses) << c.tempo;
    }
}

TEST (SongToMidiFile, CountsWhatTheFileCannotCarry)
{
    auto song = songOf ({ note (0, 2, 60), note (1, 1, 60), note (1.5, 1, 60), note (2, 1, 61),
                          note (3, 0.1, 62), note (0, 1, 36, 2), note (1, 1, 38, 2), note (0, 1, 60, 1) });
    // Notes are picked by content, so the loop does not depend on the order songOf keeps them in.
    // Testing the hand keeps the left hand's 60, which also starts at 0, from getting a finger.
    for (auto& n : song.notes)
    {
        if (n.hand == 0 && n.start == 0)
            n.finger = 1;
        if (n.hand == 2)
            n.foot = 2;
        if (n.pitch == 61)
            n.spelling = -1; // D flat where the key shows C sharp
    }
    song.marks = { { 1, "A", SongMark::textMarker } };

    juce::StringArray losses;
    const auto midi = songToMidiFile (song, &losses, {});
    // A 32nd note is 0.125 beat, so the note of 0.1 is counted as too short. The right hand's 60s
    // last from 0 to 2, 1 to 2 and 1.5 to 2.5: the second and third begin while an earlier one
    // sounds, hence 2 overlaps.
    EXPECT_EQ (losses,
               (juce::StringArray{ utf8 ("1 doigtés non écrits (pas de place dans un fichier MIDI)"),
                                   "2 indications de pied non " + utf8 ("écrites"),
                                   "orthographe de 1 notes perdue (relue d'" + utf8 ("après l'armure)"),
                                   utf8 ("1 marques écrites en repères MIDI, non relues"),
                                   "1 notes plus courtes qu'une triple croche, relues plus longues",
                                   utf8 ("2 notes de même hauteur qui se recouvrent dans une main") }));

    // The left hand's 60 does not overlap the right hand's; note-offs come first at a tick.
    const auto right = describe (*midi.getTrack (1));
    // Skips the track name and takes six events. Overlapping notes keep their lengths: the first
    // 60 still ends at 13440, although another began at 6720.
    EXPECT_EQ (Lines (right.begin() + 1, right.begin() + 7),
               (Lines{ "0 on 1 60 90", "6720 on 1 60 90", "10080 on 1 60 90", "13440 off 1 60 0",
                       "13440 off 1 60 0", "13440 on 1 61 90" }));
}

TEST (SongToMidiFile, ReadsBackThroughTheMidiImport)
{
    // Starts and lengths are multiples of a quarter of a beat, 1680 ticks, so they survive the way
    // through ticks without rounding and can be compared exactly.
    auto song = songOf ({ note (0, 1, 60), note (0, 1, 64), note (1, 0.5, 65), note (1.5, 2.5, 67),
                          note (0, 4, 48, 1), note (4, 0.25, 72), note (4, 1, 36, 2), note (5, 3, 43, 1) },
                        3, 4);
    song.tempo = 120;
    song.keyFifths = -3;

    exporttest::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("export.mid");
    juce::String error;
    ASSERT_TRUE (writeMidiFile (song, file, error, nullptr, {})) << error;

    Song read;
    ASSERT_TRUE (readMidiFile (file, read, error)) << error;
    ASSERT_EQ (read.notes.size(), song.notes.size());
    for (size_t i = 0; i < song.notes.size(); ++i)
    {
        EXPECT_EQ (read.notes[i].start, song.notes[i].start) << i;
        EXPECT_EQ (read.notes[i].length, song.notes[i].length) << i;
        EXPECT_EQ (read.notes[i].pitch, song.notes[i].pitch) << i;
        EXPECT_EQ (read.notes[i].hand, song.notes[i].hand) << i;
    }
    EXPECT_DOUBLE_EQ (read.tempo, 120.0);
    EXPECT_EQ (read.timeSignatureNumerator(), 3);
    EXPECT_EQ (read.timeSignatureDenominator(), 4);
    EXPECT_EQ (read.keyFifths, -3);
}

TEST (SongToMidiFile, SilencesLongerThanADeltaTimeStayReadable)
{
    // 45,000 beats are 302,400,000 ticks: more than the 28 bits of one delta time.
    auto song = songOf ({ note (0, 1, 60), note (45000, 1, 62), note (45000, 2, 40, 1) });
    // The second mark leaves a gap of 530,880,000 ticks in the conductor, nearly twice the largest
    // delta time.
    song.marks = { { 0, "A", SongMark::textMarker }, { 79000, "B", SongMark::textMarker } };

    exporttest::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("long.mid");
    juce::String error;
    ASSERT_TRUE (writeMidiFile (song, file, error, nullptr, {})) << error;

    juce::MidiFile midi;
    juce::FileInputStream stream (file);
    ASSERT_TRUE (midi.readFrom (stream));
    const auto& conductor = *midi.getTrack (0);
    EXPECT_EQ (conductor.getEndTime(), 79000.0 * 6720);
    EXPECT_EQ (describe (*midi.getTrack (1)).back(), "302406720 end");

    Song read;
    ASSERT_TRUE (readMidiFile (file, read, error)) << error;
    ASSERT_EQ (read.notes.size(), 3u);
    EXPECT_EQ (read.notes[1].start, 45000.0);
    EXPECT_EQ (read.notes[2].start, 45000.0);
    // Length 1 identifies the right hand's 62; the left hand's 40, two beats long, is listed
    // before it.
    EXPECT_EQ (read.notes[2].length, 1.0);
}

TEST (SongToMidiFile, DebianMidoReadsTheFile)
{
    const juce::File python ("/usr/bin/python3");
    juce::ChildProcess probe;
    // The comma expression waits up to 20 seconds before it asks for the exit code, which means
    // something once the process has ended. Any failure here skips the test rather than failing
    // it.
    if (!python.existsAsFile()
        || !probe.start (juce::StringArray{ python.getFullPathName(), "-c", "import mido" })
        || (probe.waitForProcessToFinish (20000), probe.getExitCode() != 0))
        GTEST_SKIP() << "python3-mido is not installed (scripts/setup.sh installs it)";

    auto song = songOf ({ note (0, 1, 60), note (1, 1, 62), note (0, 2, 48, 1) });
    song.title = utf8 ("Valse n°2");
    song.marks = { { 1, utf8 ("Refrain é"), SongMark::rehearsalMark } };

    exporttest::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("valse.midi");
    juce::String error;
    ASSERT_TRUE (writeMidiFile (song, file, error, nullptr, "Pied")) << error;

    // mido decodes meta texts as Latin-1: the script hands back their bytes in hex.
    const char* script = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('type', f.type, 'ticks', f.ticks_per_beat, 'tracks', len(f.tracks))
for track in f.tracks:
    for m in track:
        if m.type in ('track_name', 'text', 'marker'):
            text = m.name if m.type == 'track_name' else m.text
            print(m.type, m.time, text.encode('latin-1').hex())
        elif m.type == 'set_tempo':
            print('tempo', m.tempo)
        elif m.type == 'time_signature':
            print('time', m.numerator, m.denominator, m.clocks_per_click, m.notated_32nd_notes_per_beat)
        elif m.type == 'key_signature':
            print('key', m.key)
        elif m.type in ('note_on', 'note_off'):
            print(m.type, m.time, m.channel, m.note, m.velocity)
        elif m.type == 'end_of_track':
            print('end', m.time)
)";
    juce::ChildProcess mido;
    ASSERT_TRUE (
        mido.start (juce::StringArray{ python.getFullPathName(), "-c", script, file.getFullPathName() }));
    const auto output = mido.readAllProcessOutput();
    ASSERT_EQ (mido.getExitCode(), 0u) << output;

    // Group size 0 leaves out the spaces, as Python's hex() does.
    const auto hex = [] (const juce::String& text)
    { return juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0); };
    // mido gives delta times and counts channels from 0. The conductor's marker is at 6720 and its
    // end 6720 later, so at 13440, two beats. The text "Pied" is written although no pedal note
    // exists, and the pedal still gets no track: three in all.
    const juce::StringArray expected{ "type 1 ticks 6720 tracks 3",
                                      "track_name 0 " + hex (song.title),
                                      "text 0 " + hex ("Pied"),
                                      "tempo 666667",
                                      "time 4 4 24 8",
                                      "key C",
                                      "marker 6720 " + hex (song.marks[0].text),
                                      "end 6720", // at the last note's end
                                      "track_name 0 " + hex ("Piano RH"),
                                      "note_on 0 0 60 90",
                                      "note_off 6720 0 60 0",
                                      "note_on 0 0 62 90",
                                      "note_off 6720 0 62 0",
                                      "end 0",
                                      "track_name 0 " + hex ("Piano LH"),
                                      "note_on 0 1 48 90",
                                      "note_off 13440 1 48 0",
                                      "end 0" };
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()), expected) << output;
}
} // namespace
