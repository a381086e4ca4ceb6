/*
 * Builds MIDI files in memory and checks what the import makes of them: the song's notes, tempo,
 * metre, key, hands and spellings, or the message of a refusal. A test chains events onto Track
 * values, fileBytes turns them into the bytes of a file, and import runs those bytes through
 * readMidiData and hands back the outcome as a Result. Cases the framework's writer does not suit
 * are written byte by byte instead, by rawFile or in the test itself. The fixture selects French
 * before each test, because the expected messages are compared as French text.
 */
#include "song/midi/Import.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <tuple>

using namespace mv;

namespace
{
// Ticks to a beat in the files built here, so tick 960 is beat 2 and a length of 3.0 / ppq beats
// is three ticks.
constexpr int ppq = 480;

/** One track of a file made in memory: events at tick positions. */
struct Track
{
    // Events at one tick stay in the order they were added; the key test counts on this when it
    // puts two key signatures at tick 0.
    juce::MidiMessageSequence events;

    // Meta event type 3 is the track name, which the hand rules look at.
    Track& name (const char* text)
    {
        add (juce::MidiMessage::textMetaEvent (3, utf8 (text)), 0);
        return *this;
    }

    // Channels count from 1, as in JUCE, and times are in beats: note (1, 67, 1, 0.5) is switched
    // on at tick 480 and off at tick 720.
    Track& note (int channel, int pitch, double startBeats, double lengthBeats)
    {
        add (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 100), startBeats * ppq);
        add (juce::MidiMessage::noteOff (channel, pitch), (startBeats + lengthBeats) * ppq);
        return *this;
    }

    // Takes the message by value so that it can be stamped with its time here; unlike note, it
    // expects ticks, not beats.
    Track& add (juce::MidiMessage m, double ticks)
    {
        m.setTimeStamp (ticks);
        events.addEvent (m);
        return *this;
    }
};

// A positive time format is ticks per quarter note; zero or less gives a file in SMPTE time
// instead, which the refusal test asks for with -1.
juce::MemoryBlock fileBytes (const std::vector<Track>& tracks, int timeFormat = ppq)
{
    juce::MidiFile midi;
    if (timeFormat > 0)
        midi.setTicksPerQuarterNote (timeFormat);
    else
        midi.setSmpteTimeFormat (25, 40);
    for (const auto& t : tracks)
    {
        // The tracks are const and sorting changes a sequence, so each is copied first.
        auto events = t.events;
        events.sort();
        midi.addTrack (events);
    }
    juce::MemoryOutputStream out;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE (midi.writeTo (out, 1));
    return out.getMemoryBlock();
}

// The outcome of one import; after a refusal the error holds the message, while the song is the
// default one it started as.
struct Result
{
    bool ok;
    Song song;
    juce::String error;
};

// The name "piece" takes the place of a file name: it becomes the title of the song, or appears in
// the message when the bytes cannot be read.
Result import (const juce::MemoryBlock& bytes)
{
    Result r;
    r.ok = readMidiData (bytes.getData(), bytes.getSize(), "piece", r.song, r.error);
    return r;
}

// Lets a test pass its tracks as a braced list; the file then has the default 480 ticks to a beat.
Result import (const std::vector<Track>& tracks) { return import (fileBytes (tracks)); }

/** Notes as "pitch:hand" in song order. */
juce::String hands (const Song& song)
{
    // As the hand tests have it, 0 is the right hand, 1 the left and 2 the pedals.
    juce::StringArray texts;
    for (const auto& n : song.notes)
        texts.add (juce::String (n.pitch) + ":" + juce::String (n.hand));
    return texts.joinIntoString (" ");
}

// MIDI stores a tempo as whole microseconds per quarter note: 120 gives exactly 500000, while 70
// is rounded to 857143 and reads back slightly below 70.
juce::MidiMessage tempo (double bpm)
{
    return juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm));
}

class MidiImport : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no message is compared in the
    // wrong language.
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
};
} // namespace

// Tempo and metre stand in a track of their own, as in many multi-track files. That track has no
// notes, so the file still counts as a single track when hands are given out.
TEST_F (MidiImport, NotesTempoMetreAndTitle)
{
    const auto r =
        import ({ Track().add (tempo (120), 0).add (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0),
                  Track().note (1, 64, 0, 1).note (1, 67, 1, 0.5).note (1, 48, 1, 2) });
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.song.title, "piece");
    EXPECT_TRUE (r.song.id.isEmpty());
    EXPECT_EQ (r.song.tempo, 120.0);
    EXPECT_EQ (r.song.beatsPerBar(), 3.0);
    ASSERT_EQ (r.song.notes.size(), 3u);
    // Pitches 67 and 48 both start at beat 1 and 67 was added first; the song puts the lower pitch
    // first.
    EXPECT_EQ (r.song.notes[1].pitch, 48);
    EXPECT_EQ (r.song.notes[1].start, 1.0);
    EXPECT_EQ (r.song.notes[1].length, 2.0);
    EXPECT_EQ (r.song.notes[2].length, 0.5);
    EXPECT_EQ (hands (r.song), "64:0 48:1 67:0"); // one track: split at middle C
}

// Each refusal has to give its own message and leave the caller's song as it was.
TEST_F (MidiImport, RefusedFilesKeepTheSongAndSayWhy)
{
    // The fixed seed gives the same 300 bytes on every run; they do not form a MIDI header.
    juce::MemoryBlock randomBytes (300);
    std::mt19937 random (7);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) (random() & 0xff);

    const auto goodFile = fileBytes ({ Track().note (1, 60, 0, 1) });
    // The last three bytes are the end-of-track event, so the note is still whole but the track
    // chunk announces more bytes than the file has.
    const juce::MemoryBlock truncated (goodFile.getData(), goodFile.getSize() - 3);

    // The files without notes are each empty in a different way: only channel 10, which is
    // percussion, only a tempo, or only a note-on of velocity 0, which counts as a release. The
    // last file holds one note at beat 80,000; its place in the file is what counts against the
    // limit, even though empty bars at the front are otherwise removed.
    const std::pair<juce::MemoryBlock, const char*> cases[] = {
        { juce::MemoryBlock(), "Impossible de lire piece" },
        { randomBytes, "Impossible de lire piece" },
        { truncated, "Impossible de lire piece" },
        { fileBytes ({ Track().note (1, 60, 0, 1) }, -1), "Fichier MIDI en temps SMPTE : non géré." },
        { fileBytes ({ Track().note (10, 36, 0, 1).note (10, 38, 1, 1) }),
          "Aucune note dans ce fichier MIDI." },
        { fileBytes ({ Track().add (tempo (100), 0) }), "Aucune note dans ce fichier MIDI." },
        { fileBytes ({ Track().add (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0) }),
          "Aucune note dans ce fichier MIDI." },
        { fileBytes ({ Track().note (1, 60, 80000, 1) }),
          "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures)." },
    };

    for (const auto& [bytes, message] : cases)
    {
        // The song is filled beforehand, so that a reader which cleared or partly wrote it before
        // failing would be noticed.
        Song song;
        song.title = "kept";
        song.notes.resize (2);
        juce::String error;
        EXPECT_FALSE (readMidiData (bytes.getData(), bytes.getSize(), "piece", song, error));
        EXPECT_EQ (error, utf8 (message));
        EXPECT_EQ (song.title, "kept");
        EXPECT_EQ (song.notes.size(), 2u);
    }
}

// The content of the song is not checked, since random bytes may happen to form notes; the rule is
// only that a failure is never silent.
TEST_F (MidiImport, DamagedTrackDataNeverCrashes)
{
    // A valid header followed by a track of random bytes: whatever the framework makes of it,
    // the import either succeeds or fails with a message.
    std::mt19937 random (11);
    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryOutputStream out;
        const auto length = 4 + (int) (random() % 60);
        // The length is given because the text contains zero bytes. The header announces format 1,
        // one track and 0x01e0, that is 480, ticks to a beat.
        out.write ("MThd\0\0\0\6\0\1\0\1\1\xe0MTrk", 18);
        out.writeIntBigEndian (length);
        for (int i = 0; i < length; ++i)
        {
            // Meta events with short or absurd lengths are what damaged files are made of.
            const int pick = (int) (random() % 8);
            // One byte in eight is 0xff, the start of a meta event, and another one in eight lies
            // between 0x51 and 0x59, a range that takes in the tempo, time signature and key
            // signature types. The rest are arbitrary.
            out.writeByte ((char) (pick == 0 ? 0xff : pick == 1 ? (0x51 + random() % 9) : (random() & 0xff)));
        }
        const auto bytes = out.getMemoryBlock();
        Song song;
        juce::String error;
        const auto ok = readMidiData (bytes.getData(), bytes.getSize(), "x", song, error);
        EXPECT_TRUE (ok || error.isNotEmpty());
    }
}

// An event that cannot be used must neither stop the import nor change the defaults: tempo 90,
// four beats to the bar, no sharps or flats.
TEST_F (MidiImport, MetaEventsWithShortDataAreSkipped)
{
    // A tempo of no bytes, a time signature of one byte and a key signature of none.
    const auto metaOfLength = [] (int type, int length)
    {
        // The block is zero-filled, so the data bytes after status, type and length are 0; a
        // length of 0 leaves just the three leading bytes.
        juce::MemoryBlock data ((size_t) length + 3, true);
        data[0] = (char) 0xff;
        data[1] = (char) type;
        data[2] = (char) length;
        return juce::MidiMessage (data.getData(), (int) data.getSize());
    };
    const auto r = import ({ Track()
                                 .add (metaOfLength (0x51, 0), 0)
                                 .add (metaOfLength (0x58, 1), 0)
                                 .add (metaOfLength (0x59, 0), 0)
                                 .add (juce::MidiMessage (0xff, 0x58, 0x02, 3, 200), 0) // denominator 2^200
                                 .note (1, 60, 0, 1) });
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.song.tempo, 90.0);
    EXPECT_EQ (r.song.beatsPerBar(), 4.0);
    EXPECT_EQ (r.song.keyFifths, 0);
}

// Tracks are searched one after the other, not merged by time, and tempos outside the accepted
// range are passed over. So 10 gives way to the 120 after it, 500 alone leaves the default of 90,
// and 400 is still accepted.
TEST_F (MidiImport, FirstUsableTempoInTrackOrder)
{
    struct Case
    {
        std::vector<Track> tracks;
        double tempo;
    };
    const Case cases[] = {
        { { Track().add (tempo (10), 0).add (tempo (120), 10).note (1, 60, 0, 1) }, 120.0 },
        { { Track().add (tempo (500), 0).note (1, 60, 0, 1) }, 90.0 },
        { { Track().add (tempo (400), 0).note (1, 60, 0, 1) }, 400.0 },
        // The second track's tempo wins over an earlier one in the third track.
        { { Track(), Track().add (tempo (100), 960).note (1, 60, 0, 1), Track().add (tempo (70), 0) },
          100.0 },
    };
    for (const auto& c : cases)
    {
        const auto r = import (c.tracks);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_NEAR (r.song.tempo, c.tempo, 0.001);
    }
}

// Later signatures are ignored, hence the 2/4 at tick 100 in each file.
TEST_F (MidiImport, FirstTimeSignatureSetsTheMetre)
{
    // Numerator, denominator, whole beats in the bar, bar length in quarter notes. The length is
    // numerator * 4 / denominator, so 5/8 gives 2.5 and 7/8 gives 3.5; the whole counts expected
    // for these are 2 and 4.
    const std::tuple<int, int, int, double> cases[] = {
        { 6, 8, 3, 3.0 }, { 5, 8, 2, 2.5 }, { 3, 8, 2, 1.5 }, { 7, 8, 4, 3.5 }
    };
    for (auto [numerator, denominator, beatsInBar, barLength] : cases)
    {
        const auto r =
            import ({ Track()
                          .add (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0)
                          .add (juce::MidiMessage::timeSignatureMetaEvent (2, 4), 100)
                          .note (1, 60, 0, 1) });
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.song.beatsInBar, beatsInBar);
        EXPECT_EQ (r.song.beatsPerBar(), barLength);
        // The written numerator must survive although beatsInBar is a rounded count: 5/8 has 2
        // beats there but still answers 5.
        EXPECT_EQ (r.song.timeSignatureNumerator(), numerator);
    }
}

// The last signature at or before the first note decides. With the note at tick 480, one at 960
// comes too late and one at 480 still counts; of two at the same tick the later in the file wins.
// Nine sharps are not a valid key and leave 0.
TEST_F (MidiImport, KeyInForceAtTheFirstNote)
{
    using K = juce::MidiMessage;
    struct Case
    {
        Track track;
        int fifths;
    };
    const Case cases[] = {
        { Track()
              .add (K::keySignatureMetaEvent (-3, false), 0)
              .add (K::keySignatureMetaEvent (2, false), 960)
              .note (1, 60, 1, 1),
          -3 },
        { Track()
              .add (K::keySignatureMetaEvent (-3, false), 0)
              .add (K::keySignatureMetaEvent (2, false), 0)
              .note (1, 60, 0, 1),
          2 },
        { Track()
              .add (K::keySignatureMetaEvent (1, false), 0)
              .add (K::keySignatureMetaEvent (4, true), 480)
              .note (1, 60, 1, 1),
          4 },
        { Track().add (K (0xff, 0x59, 0x02, 9, 0), 0).note (1, 60, 0, 1), 0 }, // out of range
    };
    for (const auto& c : cases)
    {
        const auto r = import ({ c.track });
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.song.keyFifths, c.fifths);
    }
}

// A note that is never released lasts one beat, and a very short one is lengthened: three ticks
// are 0.00625 beats, raised to 0.125. The velocity-0 note-on has no sounding note to end and adds
// nothing, so two notes remain.
TEST_F (MidiImport, NoteLengths)
{
    const auto r =
        import ({ Track()
                      .add (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0) // never released
                      .note (1, 62, 2, 3.0 / ppq)                                   // three ticks
                      .add (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), 960) });
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.song.notes.size(), 2u);
    EXPECT_EQ (r.song.notes[0].length, 1.0);
    EXPECT_EQ (r.song.notes[1].length, 0.125);
}

// Runs the rules for sharing notes between hands, one file per rule, and compares the whole song
// at once, so that a dropped or added note fails as well.
TEST_F (MidiImport, HandRules)
{
    struct Case
    {
        const char* what;
        std::vector<Track> tracks;
        const char* hands;
    };
    // Track names decide first, and a track whose name says nothing is split at middle C, with 60
    // itself going to the right. When channels 3 and 4 both have notes, the higher-lying channel
    // is the right hand and other channels are left out; 62 on channel 3 therefore stays left.
    // Channel 3 alone is all left. Exactly two tracks with notes are right then left whatever
    // their pitches, and three unnamed ones are split at middle C.
    const Case cases[] = {
        { "trackNames",
          { Track().name ("Piano RH").note (1, 50, 0, 1), Track().name ("Main gauche").note (1, 70, 0, 1),
            Track().name ("Strings").note (1, 59, 1, 1).note (1, 60, 2, 1),
            Track().name ("Pédalier").note (1, 36, 3, 1) },
          "50:0 70:1 59:1 60:0 36:2" },
        { "channelFourAboveThree",
          { Track().note (4, 72, 0, 1).note (3, 48, 1, 1).note (3, 62, 2, 1) },
          "72:0 48:1 62:1" },
        { "channelFourBelowThree", { Track().note (4, 50, 0, 1).note (3, 70, 1, 1) }, "50:1 70:0" },
        { "otherChannelsDropped",
          { Track().note (4, 72, 0, 1).note (3, 48, 1, 1).note (1, 80, 2, 1) },
          "72:0 48:1" },
        { "channelFourAndOneSplit", { Track().note (4, 72, 0, 1).note (1, 48, 1, 1) }, "72:0 48:1" },
        { "channelThreeAlone", { Track().note (3, 72, 0, 1).note (3, 48, 1, 1) }, "72:1 48:1" },
        { "twoTracksWhateverPitches",
          { Track().add (tempo (100), 0), Track().note (1, 40, 0, 1), Track().note (2, 80, 0, 1) },
          "40:0 80:1" },
        { "threeTracksSplit",
          { Track().note (1, 40, 0, 1), Track().note (1, 80, 1, 1), Track().note (1, 60, 2, 1) },
          "40:1 80:0 60:0" },
    };
    for (const auto& c : cases)
    {
        const auto r = import (c.tracks);
        ASSERT_TRUE (r.ok) << c.what << ": " << r.error;
        EXPECT_EQ (hands (r.song), c.hands) << c.what;
    }
}

// Exactly 100,000 notes are accepted and one more is refused. The sequence goes straight to
// songFromMidi, without being written out and read back.
TEST_F (MidiImport, NoteLimitAndNormalisation)
{
    auto fileOf = [] (int count)
    {
        juce::MidiMessageSequence events;
        for (int i = 0; i < count; ++i)
        {
            // The integer division makes chords of four, one every half beat: note 5 is pitch 61
            // at beat 8.5. The full 100,000 notes thus take about 12,500 beats and stay clear of
            // the limit on length.
            const auto start = (i / 4) * 0.5 + 8.0; // starts in the third bar
            events.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 4, (juce::uint8) 90), start * ppq);
            events.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 4), (start + 0.5) * ppq);
        }
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ppq);
        midi.addTrack (events);
        return midi;
    };

    Song song;
    juce::String error;
    ASSERT_TRUE (songFromMidi (fileOf (100000), "big", song, error)) << error;
    EXPECT_EQ (song.notes.size(), 100000u);
    // No signature is given, so a bar has four beats and the first note at beat 8 leaves two empty
    // bars to remove.
    EXPECT_EQ (song.notes.front().start, 0.0); // shifted back by two bars

    // The same song is used again, now holding a good import, to show that the refusal leaves it
    // alone.
    song.title = "kept";
    EXPECT_FALSE (songFromMidi (fileOf (100001), "big", song, error));
    EXPECT_EQ (error, "Partition trop longue (plus de 100 000 notes).");
    EXPECT_EQ (song.title, "kept");
}

TEST_F (MidiImport, ReadsAFileByItsName)
{
    // The call only picks an unused name; the folder itself is made on the next line.
    const auto folder = juce::File::createTempFile ("midi-import");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Ma pièce.mid");
    const auto bytes = fileBytes ({ Track().note (1, 60, 0, 1) });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    Song song;
    juce::String error;
    EXPECT_TRUE (readMidiFile (file, song, error)) << error;
    // The title is the file name without its extension, accents kept, whereas the message for an
    // unreadable file names it with the extension.
    EXPECT_EQ (song.title, utf8 ("Ma pièce"));

    EXPECT_FALSE (readMidiFile (folder.getChildFile ("absent.mid"), song, error));
    EXPECT_EQ (error, "Impossible de lire absent.mid");
    folder.deleteRecursively();
}

namespace
{
/** A one-track file written byte by byte: its events, each after a delay of 0. */
juce::MemoryBlock rawFile (const std::string& events)
{
    // Closes the track with an end-of-track event after a delay of 0; the length is passed because
    // the text starts with a zero byte.
    const auto track = events + std::string ("\x00\xff\x2f\x00", 4);
    // Format 0, one track, 480 ticks to a beat.
    std::string bytes ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
    bytes += "MTrk";
    // Chunk lengths are stored with the highest byte first, and this one includes the end-of-track
    // event just added.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += (char) ((track.size() >> shift) & 0xff);
    bytes += track;
    return { bytes.data(), bytes.size() };
}
} // namespace

// Both files are large and put everything at time 0, where any search through the events of the
// same time becomes most expensive. They are refused, but only after their notes have been looked
// at.
TEST_F (MidiImport, HostileFilesAreReadInLinearTime)
{
    // Pairing notes used to search ahead from every note-on and insert into the event array.
    std::string pairs, drums;
    // Eight bytes a pair: note-on and note-off of key 60 on channel 1, each after a delay of 0.
    for (int i = 0; i < 200000; ++i)
        pairs += std::string ("\x00\x90\x3c\x40\x00\x80\x3c\x00", 8);
    // Status 0x99 is a note-on on channel 10. None of these is ever released, so a search for
    // their ends would run through the whole track.
    for (int i = 0; i < 1000000; ++i)
        drums += std::string ("\x00\x99\x24\x40", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error;
    };
    const Case cases[] = {
        { "200,000 note pairs at time 0", rawFile (pairs), "Partition trop longue (plus de 100 000 notes)." },
        { "1,000,000 drum note-ons", rawFile (drums), "Aucune note dans ce fichier MIDI." },
    };
    for (const auto& c : cases)
    {
        // The clock starts after the files have been built, so only the import is measured.
        const auto started = std::chrono::steady_clock::now();
        const auto r = import (c.bytes);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, utf8 (c.error)) << c.name;
        // A few seconds under the sanitizers; the quadratic pairing took one to several
        // minutes. The margin is for a loaded machine.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (40)) << c.name;
    }
}

TEST_F (MidiImport, NotesEndAsTheFrameworksPairingSays)
{
    // Random note-ons, note-offs and velocity-0 note-ons on few keys and channels: every note
    // ends where juce::MidiMessageSequence::updateMatchedPairs says.
    std::mt19937 random (7);
    // Three channels and three keys make only nine different notes for 3000 events, so repeated
    // note-ons, releases without a note and several events at one tick are all common.
    juce::MidiMessageSequence events;
    for (int i = 0; i < 3000; ++i)
    {
        const int channel = 1 + (int) (random() % 3), key = 60 + (int) (random() % 3);
        const double tick = (double) (random() % 4000);
        switch (random() % 3)
        {
            case 0:
                events.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), tick);
                break;
            case 1:
                events.addEvent (juce::MidiMessage::noteOff (channel, key), tick);
                break;
            default:
                events.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0), tick);
                break;
        }
    }
    Track track;
    track.events = events;
    // Both readers get these same bytes, so events at one tick reach them in the same order.
    const auto bytes = fileBytes ({ track });

    juce::MidiFile paired;
    juce::MemoryInputStream stream (bytes, false);
    // Passing true makes the framework link each note-on to its note-off while reading.
    ASSERT_TRUE (paired.readFrom (stream, true));
    std::vector<std::tuple<double, int, double>> expected; // start, pitch, length in beats
    for (const auto* holder : *paired.getTrack (0))
    {
        // A note-on of velocity 0 is not a note-on for isNoteOn, so releases of either kind are
        // skipped.
        if (!holder->message.isNoteOn())
            continue;
        const double start = holder->message.getTimeStamp() / ppq;
        // The import's own length rules are applied to the framework's pairs: one beat without a
        // release, and at least 0.125.
        const double end = holder->noteOffObject != nullptr
                               ? holder->noteOffObject->message.getTimeStamp() / ppq
                               : start + 1.0;
        expected.emplace_back (start, holder->message.getNoteNumber(), std::max (end - start, 0.125));
    }

    const auto r = import (bytes);
    ASSERT_TRUE (r.ok) << r.error;
    std::vector<std::tuple<double, int, double>> got;
    // The import may remove empty bars at the front, so its starts are moved until the earliest
    // notes of both lists coincide.
    const double shift =
        std::get<0> (*std::min_element (expected.begin(), expected.end())) - r.song.notes.front().start;
    for (const auto& n : r.song.notes)
        got.emplace_back (n.start + shift, n.pitch, n.length);
    // Song order and file order can differ for notes that start together; sorting makes the
    // comparison independent of that.
    std::sort (expected.begin(), expected.end());
    std::sort (got.begin(), got.end());
    EXPECT_EQ (got, expected);
}

// A spelling of -1 is a flat, 0 a natural and 1 a sharp.
TEST_F (MidiImport, BlackKeysAreSpeltAsTheKeyOfTheirPassageWritesThem)
{
    // A MIDI file gives keys, not letters. A C-minor and an E-flat-major passage, with and
    // without a key signature, once read A sharp, G sharp and D sharp; a passage in the
    // dominant's key reads its F sharp as one.
    const auto keySignature = [] (int fifths, bool minor)
    { return juce::MidiMessage::keySignatureMetaEvent (fifths, minor); };
    // Collects the different spellings given to a pitch. Comparing with a set of one value checks
    // that all notes of that pitch agree, and also fails if the pitch is missing, as the set is
    // then empty.
    const auto spellingOf = [] (const Song& song, int pitch)
    {
        std::set<int> spellings;
        for (const auto& n : song.notes)
            if (n.pitch == pitch)
                spellings.insert (n.spelling);
        return spellings;
    };
    // C minor: C Eb G, Ab C Eb, G B D, then Bb Ab G over a C, C Eb G.
    Track cMinor;
    // Each entry is a start beat and the pitches that begin there. Chords last a bar of four
    // beats, except those from beat 12 up to 16, which last one beat to form the descending line.
    for (auto [start, pitches] :
         std::vector<std::pair<double, std::vector<int>>>{ { 0, { 48, 60, 63, 67 } },
                                                           { 4, { 44, 60, 63, 68 } },
                                                           { 8, { 43, 59, 62, 67 } },
                                                           { 12, { 48, 58 } },
                                                           { 13, { 56 } },
                                                           { 14, { 55 } },
                                                           { 16, { 48, 60, 63, 67 } } })
        for (const auto pitch : pitches)
            cMinor.note (1, pitch, start, start < 12 || start >= 16 ? 4.0 : 1.0);
    // E-flat major: Eb G Bb, Ab C Eb, Bb D F, Eb G Bb.
    Track eFlat;
    for (auto [start, pitches] :
         std::vector<std::pair<double, std::vector<int>>>{ { 0, { 51, 63, 67, 70 } },
                                                           { 4, { 44, 60, 63, 68 } },
                                                           { 8, { 46, 62, 65, 70 } },
                                                           { 12, { 51, 63, 67, 70 } } })
        for (const auto pitch : pitches)
            eFlat.note (1, pitch, start, 4.0);

    for (const bool signature : { false, true })
    {
        SCOPED_TRACE (signature ? "with a key signature" : "without a key signature");
        // Copies, so that the signature is added to this round's files and not to the passages
        // themselves.
        auto minor = cMinor, major = eFlat;
        if (signature)
        {
            // C minor and E-flat major share three flats; only the minor flag differs.
            minor.add (keySignature (-3, true), 0);
            major.add (keySignature (-3, false), 0);
        }
        const auto c = import (fileBytes ({ minor }));
        ASSERT_TRUE (c.ok) << c.error;
        EXPECT_EQ (spellingOf (c.song, 63), std::set<int>{ -1 }) << "E flat";
        EXPECT_EQ (spellingOf (c.song, 68), std::set<int>{ -1 }) << "A flat";
        EXPECT_EQ (spellingOf (c.song, 56), std::set<int>{ -1 }) << "A flat";
        EXPECT_EQ (spellingOf (c.song, 58), std::set<int>{ -1 }) << "B flat";
        EXPECT_EQ (spellingOf (c.song, 59), std::set<int>{ 0 }) << "the leading tone B is a white key";

        const auto e = import (fileBytes ({ major }));
        ASSERT_TRUE (e.ok) << e.error;
        // Every E flat, A flat and B flat of the passage, in each octave where it occurs.
        for (const int pitch : { 51, 63, 70, 44, 68, 46 })
            EXPECT_EQ (spellingOf (e.song, pitch), std::set<int>{ -1 }) << pitch;
    }

    // G major with its signature: its F sharp stays a sharp.
    Track gMajor;
    // The opposite case: a rule that turned all black keys into flats would pass the passages
    // above and fail here.
    gMajor.add (keySignature (1, false), 0);
    for (const auto pitch : { 43, 59, 62, 67 })
        gMajor.note (1, pitch, 0, 4);
    // The D major chord from beat 4 brings in pitch 54, the F sharp under test.
    for (const auto pitch : { 50, 54, 57, 62 })
        gMajor.note (1, pitch, 4, 4);
    const auto g = import (fileBytes ({ gMajor }));
    ASSERT_TRUE (g.ok) << g.error;
    EXPECT_EQ (spellingOf (g.song, 54), std::set<int>{ 1 });
}
