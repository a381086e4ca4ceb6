// The editor's exports of the largest song the model holds: 100,000 notes in two hands with
// chords, notes tied over bar lines, fingerings and a chord symbol per bar, to MusicXML text
// and to Standard MIDI File bytes.
#include "formats/MidiFileWriter.h"
#include "formats/MusicXmlWriter.h"

#include <benchmark/benchmark.h>

namespace
{
const mv::Song& largeSong()
{
    static const mv::Song song = []
    {
        mv::Song s;
        s.title = juce::String::fromUTF8 ("Grande étude");
        s.setTimeSignature (4, 4);
        juce::Random random (7);
        for (int bar = 0; (int) s.notes.size() < 100000; ++bar)
        {
            const double start = bar * 4.0;
            // Right hand: a three-note chord, eighths, a triplet and a note tied into the next bar.
            for (int pitch : { 60, 64, 67 })
                s.notes.push_back ({ start, 1.0, pitch + random.nextInt (5), 0, 1 + pitch % 5 });
            for (int i = 0; i < 2; ++i)
                s.notes.push_back ({ start + 1.0 + 0.5 * i, 0.5, 72 + random.nextInt (12), 0 });
            for (int i = 0; i < 3; ++i)
                s.notes.push_back ({ start + 2.0 + i / 3.0, 1.0 / 3.0, 70 + random.nextInt (12), 0 });
            s.notes.push_back ({ start + 3.0, 2.0, 74, 0, 3 });
            // Left hand: a whole-bar bass under a moving second voice.
            s.notes.push_back ({ start, 4.0, 36 + random.nextInt (12), 1, 5 });
            for (int i = 0; i < 4; ++i)
                s.notes.push_back ({ start + i, 1.0, 48 + random.nextInt (7), 1 });
            s.marks.push_back ({ start, bar % 2 == 0 ? "Cm7/Bb" : "F#7", mv::SongMark::chordSymbol });
            if (bar % 16 == 0)
                s.marks.push_back ({ start, juce::String (bar / 16 + 1), mv::SongMark::rehearsalMark });
        }
        s.notes.resize (100000);
        s.sort();
        return s;
    }();
    return song;
}

void songToMusicXmlText (benchmark::State& state)
{
    const auto& song = largeSong();
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::StringArray losses;
        const auto text = mv::editor::songToMusicXml (song, "CC0", &losses, "Pied de page");
        bytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (bytes);
    }
    state.counters["MiB"] = (double) bytes / (1024.0 * 1024.0);
}
BENCHMARK (songToMusicXmlText)->Unit (benchmark::kMillisecond);

void songToMidiBytes (benchmark::State& state)
{
    const auto& song = largeSong();
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::StringArray losses;
        const auto midi = mv::editor::songToMidiFile (song, &losses, "Pied de page");
        juce::MemoryOutputStream out;
        midi.writeTo (out, 1);
        bytes = out.getDataSize();
        benchmark::DoNotOptimize (bytes);
    }
    state.counters["MiB"] = (double) bytes / (1024.0 * 1024.0);
}
BENCHMARK (songToMidiBytes)->Unit (benchmark::kMillisecond);
} // namespace
