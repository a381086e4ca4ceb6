// A Standard MIDI File as anyone may send it. The program reads the bytes itself; wherever the
// framework reads by the file format (song/midi/FileReader.h: not system exclusive and escape events
// and what follows them), the same bytes through its reader must give the same song or the
// same message.

#include "i18n/Translation.h"
#include "song/midi/FileReader.h"
#include "song/midi/Import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    const bool ok = mv::readMidiData (data, size, "fuzz", song, error);

    if (const auto layout = mv::readMidiFileLayout ({ data, size });
        layout && !std::all_of (layout->tracks.begin(), layout->tracks.end(), mv::readsAsTheFramework))
        return 0;

    mv::Song framework;
    juce::String frameworkError;
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile midi;
    bool frameworkOk = false;
    if (size <= (size_t) mv::maxMidiFileBytes && midi.readFrom (stream, false))
        frameworkOk = mv::songFromMidi (midi, "fuzz", framework, frameworkError);
    else
        frameworkError = mv::i18n::translateWithArgs ("Impossible de lire %1", { "fuzz" });

    const bool same =
        ok == frameworkOk
        && (ok ? song.notes == framework.notes && song.tempo == framework.tempo
                     && song.keyFifths == framework.keyFifths && song.timeNumerator == framework.timeNumerator
                     && song.timeDenominator == framework.timeDenominator
               : error == frameworkError);
    if (!same)
    {
        std::fprintf (stderr, "the readers differ: %s / %s\n", error.toRawUTF8(), frameworkError.toRawUTF8());
        std::abort();
    }
    return 0;
}
