// System exclusive messages and escapes in Standard MIDI Files, as keyboards record them: the
// program's reader against an independent reading of the same files (mido, through
// tools/midi/sysex-readings.py, which also wrote the fixtures into the fuzz corpus), and the
// songs the import makes of them.
#include "i18n/Translation.h"
#include "song/midi/FileReader.h"
#include "song/midi/Import.h"

#include <gtest/gtest.h>

#include <map>

using namespace mv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

juce::File sourceFile (const char* path) { return juce::File (QP_SOURCE_DIR).getChildFile (path); }

Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** Every track's events in the order of their bytes, written as the independent reading is. */
std::vector<std::string> readingOf (const Bytes& file)
{
    std::vector<std::string> lines;
    const auto layout = readMidiFileLayout (file);
    if (!layout)
        return { "unreadable" };
    for (size_t t = 0; t < layout->tracks.size(); ++t)
    {
        lines.push_back ("track " + std::to_string (t));
        MidiTrackCursor cursor (layout->tracks[t]);
        MidiTrackEvent e;
        while (cursor.next (e))
        {
            auto line = std::to_string ((long long) e.ticks) + " ";
            if (e.status == 0xff)
                line += "meta " + std::to_string (e.byteCount > 1 ? e.bytes[1] : -1);
            else if (e.status == 0xf0 || e.status == 0xf7)
                line += "sysex";
            else
                line += std::to_string (e.status) + " " + std::to_string (e.data1) + " "
                        + std::to_string (e.data2);
            lines.push_back (line);
        }
    }
    return lines;
}

std::vector<int> pitchesOf (const Bytes& file, juce::String& error)
{
    Song song;
    std::vector<int> pitches;
    if (readMidiData (file.data(), file.size(), "piece", song, error))
        for (const auto& note : song.notes)
            pitches.push_back (note.pitch);
    return pitches;
}

/** The independent reading of a readings file: its lines for each file it names. */
std::map<std::string, std::vector<std::string>> readingsIn (const char* path)
{
    juce::StringArray lines;
    lines.addLines (sourceFile (path).loadFileAsString());
    std::map<std::string, std::vector<std::string>> expected;
    std::string current;
    for (const auto& line : lines)
    {
        if (line.startsWith ("file "))
            current = line.substring (5).toStdString();
        else if (line.isNotEmpty())
            expected[current].push_back (line.toStdString());
    }
    return expected;
}

class MidiSysex : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
};
} // namespace

TEST_F (MidiSysex, ReadsTheFixturesAsTheIndependentReaderDoes)
{
    const auto expected = readingsIn ("tests/song/midi/fixtures/midi-sysex-readings.txt");
    ASSERT_EQ (expected.size(), 3u);

    for (const auto& [name, reading] : expected)
    {
        SCOPED_TRACE (name);
        const auto file = bytesOf (sourceFile ("fuzz/corpus/Midi").getChildFile (name));
        ASSERT_FALSE (file.empty());
        EXPECT_EQ (readingOf (file), reading);
    }
}

TEST_F (MidiSysex, EscapesAndPacketsLeaveTheNotesAsWritten)
{
    // The escape after a note once gave a phantom A4 (69); an escape first, or a message in
    // packets, once ended the track before its notes ("Aucune note dans ce fichier MIDI.").
    const struct
    {
        const char* file;
        std::vector<int> pitches;
    } cases[] = {
        { "seed-sysex-escape-after-note.mid", { 60, 64 } },
        { "seed-sysex-escape-first.mid", { 60, 62 } },
        { "seed-sysex-in-packets.mid", { 48, 52 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::String error;
        EXPECT_EQ (pitchesOf (bytesOf (sourceFile ("fuzz/corpus/Midi").getChildFile (c.file)), error),
                   c.pitches)
            << error;
    }
}

TEST_F (MidiSysex, RunningStatusGoesOnAfterMetaEventsAsTheIndependentReaderReadsIt)
{
    // tools/midi/running-status-readings.py: data bytes right after a meta event (the 45-byte
    // file once read 1 note of 2, the file with markers 4 of 101), and every other MIDI file of
    // the corpus that mido reads.
    const auto expected = readingsIn ("tests/song/midi/fixtures/midi-running-status-readings.txt");
    ASSERT_GE (expected.size(), 7u);
    for (const auto& [name, reading] : expected)
    {
        SCOPED_TRACE (name);
        const auto file = bytesOf (sourceFile ("fuzz/corpus/Midi").getChildFile (name));
        ASSERT_FALSE (file.empty());
        EXPECT_EQ (readingOf (file), reading);
    }

    juce::String error;
    const auto file = bytesOf (sourceFile ("fuzz/corpus/Midi/regression-running-status-after-meta.mid"));
    EXPECT_EQ (file.size(), 45u);
    EXPECT_EQ (pitchesOf (file, error), (std::vector<int>{ 60, 62 })) << error;
    EXPECT_EQ (
        pitchesOf (bytesOf (sourceFile ("fuzz/corpus/Midi/regression-running-status-across-markers.mid")),
                   error)
            .size(),
        101u)
        << error;
}

TEST_F (MidiSysex, RunningStatusEndsAtSystemExclusiveEvents)
{
    // C4 with its status, then an event that cancels running status, then two data bytes that
    // would be D4 under C4's status: the format makes them a damaged end of the track. A meta
    // event after the system exclusive one brings no status back.
    const struct
    {
        const char* what;
        Bytes cancelling;
    } cases[] = {
        { "system exclusive", { 0xf0, 0x03, 0x7e, 0x00, 0xf7 } },
        { "escape", { 0xf7, 0x01, 0xf8 } },
        { "system exclusive, then a meta event",
          { 0xf0, 0x03, 0x7e, 0x00, 0xf7, 0x00, 0xff, 0x01, 0x01, 'x' } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bytes body{ 0x00, 0x90, 0x3c, 0x50, 0x10 };
        body.insert (body.end(), c.cancelling.begin(), c.cancelling.end());
        body.insert (body.end(), { 0x10, 0x3e, 0x50, 0x10, 0x3e, 0x00 });
        Bytes file{ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0 };
        file.push_back ((std::uint8_t) body.size());
        file.insert (file.end(), body.begin(), body.end());

        juce::String error;
        EXPECT_EQ (pitchesOf (file, error), std::vector<int>{ 60 }) << error;
        const auto layout = readMidiFileLayout (file);
        ASSERT_TRUE (layout.has_value());
        MidiTrackCursor cursor (layout->tracks[0]);
        MidiTrackEvent e;
        while (cursor.next (e))
        {
        }
        EXPECT_EQ (cursor.unreadBytes(), 5);
    }
}

TEST_F (MidiSysex, LengthsBeyondTheTrackOrUnreadableEndIt)
{
    // A declared length past the track's end keeps the bytes there are; a length of more than
    // four bytes cannot be read: the track ends, the notes before stay.
    const Bytes longer{ 0x00, 0x90, 0x3c, 0x50, 0x10, 0xf0, 0x7f, 0x01, 0x02 };
    const Bytes unreadable{ 0x00, 0x90, 0x3c, 0x50, 0x10, 0xf7, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00 };
    for (const auto* body : { &longer, &unreadable })
    {
        Bytes file{ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0 };
        file.push_back ((std::uint8_t) body->size());
        file.insert (file.end(), body->begin(), body->end());
        juce::String error;
        EXPECT_EQ (pitchesOf (file, error), std::vector<int>{ 60 }) << error;
    }
}
