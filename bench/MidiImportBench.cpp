// Opening a Standard MIDI File of 100,000 notes, the most a song may hold: a conductor track
// (tempo, metre, key) and one track per hand, written as sequencers write them (running status,
// note-offs as note-ons of velocity 0, a controller now and then). The file is read from memory,
// so the figure is the reader's alone, not the disk's. For reference, the framework's own parse
// of the same bytes, which the import used to go through.
#include "song/midi/Import.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void variableLength (std::string& out, unsigned value)
{
    unsigned buffer = value & 0x7f;
    while ((value >>= 7) != 0)
        buffer = (buffer << 8) | ((value & 0x7f) | 0x80);
    for (;;)
    {
        out += (char) (buffer & 0xff);
        if ((buffer & 0x80) == 0)
            break;
        buffer >>= 8;
    }
}

void chunk (std::string& file, const char* type, const std::string& body)
{
    file += type;
    for (int shift = 24; shift >= 0; shift -= 8)
        file += (char) ((body.size() >> shift) & 0xff);
    file += body;
}

/** One hand's track: eighth notes of `notes` notes in two-note chords, with running status. */
std::string handTrack (const char* name, int channel, int lowest, int notes)
{
    std::string t;
    t += std::string ("\x00\xff\x03", 3);
    t += (char) std::char_traits<char>::length (name);
    t += name;
    const char on = (char) (0x90 | channel);
    t += std::string ("\x00", 1) + (char) (0xb0 | channel) + std::string ("\x40\x00", 2); // pedal up
    t += std::string ("\x00", 1) + on;
    bool first = true;
    for (int i = 0; i < notes / 2; ++i)
    {
        const char low = (char) (lowest + (i * 5) % 12), high = (char) (low + 4);
        if (!first)
            t += (char) 0; // delay before the chord, running status from here on
        first = false;
        t += low;
        t += (char) 80;
        t += (char) 0;
        t += high;
        t += (char) 72;
        variableLength (t, 240); // an eighth at 480 ticks a quarter
        t += low;
        t += (char) 0;
        t += (char) 0;
        t += high;
        t += (char) 0;
    }
    t += std::string ("\x00\xff\x2f\x00", 4);
    return t;
}

const std::string& hundredThousandNoteFile()
{
    static const std::string file = []
    {
        std::string f;
        chunk (f, "MThd", std::string ("\x00\x01\x00\x03\x01\xe0", 6));
        chunk (f, "MTrk",
               std::string ("\x00\xff\x51\x03\x07\xa1\x20"     // 120 beats a minute
                            "\x00\xff\x58\x04\x04\x02\x18\x08" // 4/4
                            "\x00\xff\x59\x02\x01\x00"         // G major
                            "\x00\xff\x2f\x00",
                            25));
        chunk (f, "MTrk", handTrack ("Main droite", 0, 60, 50000));
        chunk (f, "MTrk", handTrack ("Main gauche", 1, 36, 50000));
        return f;
    }();
    return file;
}

void readHundredThousandNoteMidi (benchmark::State& state)
{
    const auto& file = hundredThousandNoteFile();
    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::readMidiData (file.data(), file.size(), "Grand", song, error) || song.notes.size() != 100000)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) file.size());
}
BENCHMARK (readHundredThousandNoteMidi)->Unit (benchmark::kMillisecond);

void frameworkParseOfTheSameFile (benchmark::State& state)
{
    const auto& file = hundredThousandNoteFile();
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (file.data(), file.size(), false);
        juce::MidiFile midi;
        if (!midi.readFrom (stream, false))
            state.SkipWithError ("unreadable");
        benchmark::DoNotOptimize (midi);
    }
}
BENCHMARK (frameworkParseOfTheSameFile)->Unit (benchmark::kMillisecond);
} // namespace
