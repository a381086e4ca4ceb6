// A Standard MIDI File as anyone may send it. The program reads the bytes itself; the same
// bytes through the framework's reader must give the same song or the same message.

#include "i18n/Translation.h"
#include "song/MidiImport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    const bool ok = mv::readMidiData (data, size, "fuzz", song, error);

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
