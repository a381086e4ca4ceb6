// The direct reader of Standard MIDI Files against the framework's reader, which the import's
// rules were written for: on every MIDI file the tests have, on files the score editor exports
// and on random files, both must see the same events in the same order and give the same song
// or the same message, wherever the framework reads by the file format (system exclusive and
// escape events, and running status after them, are read by the format
// alone: SysexTest.cpp).
#include "song/midi/FileReader.h"
#include "formats/MidiFileWriter.h"
#include "i18n/Translation.h"
#include "song/BuiltInSongs.h"
#include "song/midi/Import.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** The events of every track as the framework reads the file, in the reader's form. */
std::optional<std::vector<std::vector<MidiTrackEvent>>> frameworkEvents (const Bytes& file,
                                                                         juce::MidiFile& midi)
{
    juce::MemoryInputStream stream (file.data(), file.size(), false);
    if (!midi.readFrom (stream, false))
        return std::nullopt;
    std::vector<std::vector<MidiTrackEvent>> tracks;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        auto& events = tracks.emplace_back();
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            const auto* raw = m.getRawData();
            const auto size = m.getRawDataSize();
            MidiTrackEvent e;
            e.ticks = m.getTimeStamp();
            e.status = raw[0];
            // Bytes a message lacks are compared as 0 (system exclusive data is not kept).
            if (raw[0] != 0xf0)
            {
                e.data1 = size > 1 ? raw[1] : 0;
                e.data2 = size > 2 ? raw[2] : 0;
            }
            if (raw[0] == 0xff)
            {
                e.bytes = raw;
                e.byteCount = size;
            }
            events.push_back (e);
        }
    }
    return tracks;
}

std::string describe (const MidiTrackEvent& e)
{
    std::string text = std::to_string (e.ticks) + " " + std::to_string (e.status);
    if (e.status == 0xff)
        text += " meta " + std::string (reinterpret_cast<const char*> (e.bytes), (size_t) e.byteCount);
    else if (e.status != 0xf0 && e.status != 0xf7)
        text += " " + std::to_string (e.data1) + " " + std::to_string (e.data2);
    return text;
}

/** Both readers on one file: the same tracks and events, the same song or message. False,
    with nothing compared, for a file the framework does not read by the format. */
bool expectSameReading (const Bytes& file, const std::string& what)
{
    SCOPED_TRACE (what);
    const auto layout = readMidiFileLayout (file);
    if (layout && !std::all_of (layout->tracks.begin(), layout->tracks.end(), readsAsTheFramework))
        return false;

    juce::MidiFile midi;
    const auto expected = frameworkEvents (file, midi);
    EXPECT_EQ (layout.has_value(), expected.has_value());
    if (layout.has_value() != expected.has_value())
        return true;
    if (layout.has_value())
    {
        EXPECT_EQ (layout->timeFormat, (int) midi.getTimeFormat());
        EXPECT_EQ (layout->tracks.size(), expected->size());
        if (layout->tracks.size() != expected->size())
            return true;
        std::vector<MidiTrackEvent> events;
        for (size_t t = 0; t < layout->tracks.size(); ++t)
        {
            readMidiTrack (layout->tracks[t], events);
            std::vector<std::string> got, want;
            for (const auto& e : events)
                got.push_back (describe (e));
            for (const auto& e : (*expected)[t])
                want.push_back (describe (e));
            EXPECT_EQ (got, want) << "track " << t;
        }
    }

    Song direct, framework;
    direct.title = framework.title = "kept";
    juce::String directError, frameworkError;
    const bool directOk = readMidiData (file.data(), file.size(), "piece", direct, directError);
    bool frameworkOk = false;
    if (expected.has_value())
        frameworkOk = songFromMidi (midi, "piece", framework, frameworkError);
    else
        frameworkError = i18n::translateWithArgs ("Impossible de lire %1", { "piece" });
    EXPECT_EQ (directOk, frameworkOk) << directError << " / " << frameworkError;
    EXPECT_EQ (directError, frameworkError);
    EXPECT_EQ (direct.title, framework.title);
    EXPECT_EQ (direct.tempo, framework.tempo);
    EXPECT_EQ (direct.timeNumerator, framework.timeNumerator);
    EXPECT_EQ (direct.timeDenominator, framework.timeDenominator);
    EXPECT_EQ (direct.beatsInBar, framework.beatsInBar);
    EXPECT_EQ (direct.keyFifths, framework.keyFifths);
    EXPECT_TRUE (direct.notes == framework.notes);
    return true;
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

void put32 (Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (v >> shift));
}

void putVariable (Bytes& out, std::uint32_t v)
{
    Bytes reversed{ (std::uint8_t) (v & 0x7f) };
    while ((v >>= 7) != 0)
        reversed.push_back ((std::uint8_t) ((v & 0x7f) | 0x80));
    out.insert (out.end(), reversed.rbegin(), reversed.rend());
}

/** A track body of events as damaged and unusual files have them: running status (after
    channel messages, as the format has it), note-ons and note-offs crowded on few keys and
    times (so that the order of one time matters), controllers, programs, meta events of every
    length (some longer than what follows), system exclusive messages mostly whole and now and
    then in packets, short system messages, and now and then a stray byte. */
Bytes randomTrack (std::mt19937& random, int events)
{
    Bytes t;
    const auto pick = [&] (int n) { return (int) (random() % (unsigned) n); };
    bool channelBefore = false;
    for (int i = 0; i < events; ++i)
    {
        putVariable (t, pick (4) == 0 ? (std::uint32_t) pick (500) : 0u);
        const int kind = pick (20);
        const auto channel = (std::uint8_t) (pick (3) == 0 ? 9 : pick (4));
        const bool runningAllowed = channelBefore;
        channelBefore = kind < 11 || kind >= 18;
        if (kind < 8)
        {
            const auto status = (std::uint8_t) ((pick (2) == 0 ? 0x90 : 0x80) | channel);
            if (!runningAllowed || pick (3) != 0)
                t.push_back (status); // else running status, whatever channel message came before
            t.push_back ((std::uint8_t) (58 + pick (5)));
            t.push_back ((std::uint8_t) (pick (3) == 0 ? 0 : 1 + pick (127)));
        }
        else if (kind < 10)
        {
            t.push_back ((std::uint8_t) (0xb0 | channel));
            t.push_back ((std::uint8_t) pick (128));
            t.push_back ((std::uint8_t) pick (128));
        }
        else if (kind < 11)
        {
            t.push_back ((std::uint8_t) (0xc0 | channel));
            t.push_back ((std::uint8_t) pick (128));
        }
        else if (kind < 15)
        {
            static const std::uint8_t types[] = { 0x03, 0x51, 0x58, 0x59, 0x01, 0x2f, 0x7f };
            t.push_back (0xff);
            t.push_back (types[pick (7)]);
            const int length = pick (6);
            putVariable (t, (std::uint32_t) (pick (8) == 0 ? 200 + pick (1000) : length));
            for (int k = 0; k < length; ++k)
                t.push_back ((std::uint8_t) pick (256));
        }
        else if (kind < 16)
        {
            const bool packet = pick (8) == 0;
            const int length = pick (6);
            t.push_back (0xf0);
            putVariable (t, (std::uint32_t) (length + (packet ? 0 : 1)));
            for (int k = length; k > 0; --k)
                t.push_back ((std::uint8_t) pick (128));
            if (!packet)
                t.push_back (0xf7);
        }
        else if (kind < 17)
        {
            // With their data bytes: a status alone would make the next events' bytes its data.
            static const std::uint8_t system[] = { 0xf1, 0xf2, 0xf3, 0xf6, 0xf8, 0xfe };
            const auto status = system[pick (6)];
            t.push_back (status);
            for (int k = status == 0xf2 ? 2 : status == 0xf1 || status == 0xf3 ? 1 : 0; k > 0; --k)
                t.push_back ((std::uint8_t) pick (128));
        }
        else if (kind < 18)
        {
            t.push_back ((std::uint8_t) pick (256)); // a stray byte
        }
        else
        {
            t.push_back ((std::uint8_t) (0x90 | channel)); // a chord, note-offs interleaved
            for (int k = pick (4); k >= 0; --k)
            {
                t.push_back ((std::uint8_t) (58 + pick (5)));
                t.push_back ((std::uint8_t) (pick (2) == 0 ? 0 : 64));
                t.push_back (0);
            }
            t.pop_back();
        }
    }
    if (pick (2) == 0)
        t.insert (t.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return t;
}

/** A file around random tracks, its header and chunk list now and then damaged too. */
Bytes randomFile (std::mt19937& random)
{
    const auto pick = [&] (int n) { return (int) (random() % (unsigned) n); };
    Bytes f;
    if (pick (10) == 0)
    {
        f.insert (f.end(), { 'R', 'I', 'F', 'F' });
        for (int k = pick (3) * 4; k > 0; --k)
            f.push_back ((std::uint8_t) pick (256));
    }
    f.insert (f.end(), { 'M', 'T', 'h', 'd' });
    put32 (f, pick (10) == 0 ? (std::uint32_t) pick (12) : 6u);
    const int trackCount = 1 + pick (3);
    f.push_back (0);
    f.push_back ((std::uint8_t) (pick (10) == 0 ? pick (4) : trackCount == 1 ? 0 : 1));
    f.push_back (0);
    f.push_back ((std::uint8_t) (pick (10) == 0 ? trackCount + pick (3) - 1 : trackCount));
    f.push_back ((std::uint8_t) (pick (12) == 0 ? 0xe7 : pick (3)));
    f.push_back ((std::uint8_t) pick (256));
    for (int t = 0; t < trackCount; ++t)
    {
        const auto body = randomTrack (random, 1 + pick (120));
        if (pick (12) == 0)
            f.insert (f.end(), { 'X', 'Y', 'Z', 'W' });
        else
            f.insert (f.end(), { 'M', 'T', 'r', 'k' });
        put32 (f, (std::uint32_t) body.size() + (pick (15) == 0 ? (std::uint32_t) pick (5) : 0u));
        f.insert (f.end(), body.begin(), body.end());
    }
    if (pick (15) == 0)
        f.resize (f.size() - (size_t) pick ((int) f.size()));
    else if (pick (15) == 0)
        f.push_back (0);
    return f;
}

class MidiFileReader : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
};
} // namespace

TEST_F (MidiFileReader, ReadsTheFixturesAsTheFrameworkDoes)
{
    const auto folder = juce::File (QP_SOURCE_DIR).getChildFile ("fuzz/corpus/Midi");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_FALSE (files.isEmpty());
    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        expectSameReading (bytesOf (block), file.getFileName().toStdString());
    }
}

TEST_F (MidiFileReader, ReadsExportedSongsAsTheFrameworkDoes)
{
    for (const auto& song : builtInSongs())
    {
        const auto midi = editor::songToMidiFile (song, nullptr, "Quenbrel Piano");
        juce::MemoryOutputStream out;
        ASSERT_TRUE (midi.writeTo (out, 1));
        expectSameReading (bytesOf (out.getMemoryBlock()), song.title.toStdString());
    }
}

TEST_F (MidiFileReader, ReadsRandomFilesAsTheFrameworkDoes)
{
    std::mt19937 random (80);
    int compared = 0;
    for (int round = 0; round < 2000 && !HasFailure(); ++round)
        compared += expectSameReading (randomFile (random), "random file " + std::to_string (round)) ? 1 : 0;
    EXPECT_GT (compared, 1000);
}

TEST_F (MidiFileReader, ReadsRandomBytesAsTheFrameworkDoes)
{
    // A valid header and track chunk around bytes of no structure at all.
    std::mt19937 random (81);
    int compared = 0;
    for (int round = 0; round < 2000 && !HasFailure(); ++round)
    {
        Bytes body ((size_t) (1 + random() % 200));
        for (auto& b : body)
            b = (std::uint8_t) random();
        Bytes f{ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0, 'M', 'T', 'r', 'k' };
        put32 (f, (std::uint32_t) body.size());
        f.insert (f.end(), body.begin(), body.end());
        compared += expectSameReading (f, "random bytes " + std::to_string (round)) ? 1 : 0;
    }
    EXPECT_GT (compared, 1000);
}
