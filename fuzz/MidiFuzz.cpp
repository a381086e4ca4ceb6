// A Standard MIDI File as anyone may send it.

#include "song/MidiImport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    mv::readMidiData (data, size, "fuzz", song, error);
    return 0;
}
