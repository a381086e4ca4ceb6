#pragma once

/** The editor's Standard MIDI File export: a song as a format 1 file at 6720 ticks per
    quarter note.

    A conductor track carries the title, the footer, the tempo, the time and key signatures
    and every mark of the song as a marker; then one track per hand that has notes: "Piano RH"
    on channel 1, "Piano LH" on channel 2, "Pedal" on channel 3 (channels counted from 1).
    Fingerings, foot marks, written accidentals and the kinds of the marks do not survive in
    a MIDI file: the builder counts what is lost and appends translated French lines to the
    loss list. It never refuses a song.

    No shared state: any thread.
*/

#include "song/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace mv::editor
{
/** The file's tracks; `losses` may be null. Write it with MidiFile::writeTo (..., 1). */
juce::MidiFile songToMidiFile (const Song& song, juce::StringArray* losses, const juce::String& footer);
} // namespace mv::editor
