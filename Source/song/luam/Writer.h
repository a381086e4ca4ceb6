#pragma once

/** Writes songs as Luam 0.5 text that the Luam reader reads back.

    One fixed layout: header comments, the song call, tempo, metre and key at 1:1, one track
    ("Piano", or "Orgue" for organ songs, naming the song's instrument when it has one), organ
    events, marks, then one block per bar with at most one notes statement per hand, every note
    an exact line { tick, "pitch", ticks } (a black key without a spelling by its number, "61",
    so that it reads back without one).
    Nothing fails: what the format cannot hold (an unknown metre, a tempo out of range, notes
    before the start, names the reader would refuse ...) is changed or dropped and reported in
    the warnings, translated and counted per kind.

    saveLuamFile writes a temporary file beside the target, checks every write, flushes it to
    the disk and only then renames it over the target, so a failed save (full disk, no
    permission) leaves the former file whole. No shared state: any thread.
*/

#include "song/Song.h"

namespace mv
{
/** The whole text. warnings may be null. */
juce::String writeLuam (const Song& song, const juce::StringArray& headerComments,
                        const juce::String& copyright, juce::StringArray* warnings);

/** Creates the target's folder, writes the text safely; false with a translated error. */
bool saveLuamFile (const Song& song, const juce::File& target, juce::String& error,
                   const juce::StringArray& headerComments = {}, const juce::String& copyright = {},
                   juce::StringArray* warnings = nullptr);

/** The shortest of %.15g, %.16g, %.17g that reads back exactly: 90, 90.5, 0.1. */
juce::String luamNumber (double value);

/** "bar:beat:tick" of a time in beats for the given bar and beat lengths in ticks; times that
    are not finite numbers or fall before the start give 1:1:0. */
juce::String luamPosition (double beats, int64_t barTicks, int64_t beatTicks);

/** A double-quoted Luam text: tab, line feed, carriage return, quote and backslash escaped,
    everything else as it is (UTF-8). */
juce::String luamString (const juce::String& text);
} // namespace mv
