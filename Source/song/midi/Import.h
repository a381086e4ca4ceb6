#pragma once

/** Standard MIDI File import ("mid;midi;kar"): tempo, metre, key signature and the notes of
    every track, each note given to the right hand, the left hand or the pedals by track
    names, by channels 4 and 3, or by track order and pitch.

    Only notes, the first usable tempo, the first time signature and the key in force at the
    first note are read; velocities, controllers, programs and other events are not. A file is
    outside input: a damaged one gives a message, and every failure leaves the caller's song as
    it was. Files are read straight from their bytes (FileReader.h), which is several times
    faster than the framework's reader and sees the same events. No state; runs on the
    caller's thread. */

#include "song/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace mv
{
/** The largest file read (16 MiB, as for song files). */
constexpr juce::int64 maxMidiFileBytes = 16 * 1024 * 1024;

/** Reads the file; "Impossible de lire %1" (the file's name) when it cannot be opened or parsed. */
bool readMidiFile (const juce::File& file, Song& song, juce::String& error);

/** The same from memory (read in place); `name` names the song and the error. */
bool readMidiData (const void* data, size_t size, const juce::String& name, Song& song, juce::String& error);

/** Converts a parsed file (read with or without matching note-offs: notes are paired here); on success the song is moved into `song`, else `error` says why. */
bool songFromMidi (const juce::MidiFile& midi, const juce::String& name, Song& song, juce::String& error);
} // namespace mv
