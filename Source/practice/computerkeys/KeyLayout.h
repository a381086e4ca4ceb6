#pragma once

/** Which computer keys play which notes: the layouts of the computer keyboard as a piano.

    Keys are named by their set-1 scan code (their position, whatever the keyboard layout), and
    a key's offset is its number of semitones above the lowest note of its row. Pure functions,
    any thread.
*/

#include <juce_core/juce_core.h>

#include <vector>

namespace mv::pckeys
{
enum Layout : int
{
    off = 0,     // no key plays
    oneRow = 1,  // 19 keys on the home row and the row above: one octave and a half
    twoRows = 2, // 37 keys on the four rows of letters and digits: two octaves and a half
};

/** "off" and "twoRows" give those layouts; anything else, also an empty text, gives oneRow. */
Layout layoutFromName (const juce::String& name);
juce::String layoutName (Layout layout);

/** Semitones above the row's lowest note, -1 when the key plays nothing in that layout. */
int noteOffset (Layout layout, int scanCode);

/** The layout's keys in table order (empty for off). */
std::vector<int> noteScanCodes (Layout layout);

/** The lowest note of a row (0 the first keyboard, 1 the second) when none is chosen. */
int defaultLowestNote (Layout layout, int row);

/** The key of offset 0: Z in the two-row layout, A otherwise. */
int firstScanCode (Layout layout);

/** In the one-row layout these two keys shift the row by an octave. */
constexpr int octaveDownScanCode = 44;
constexpr int octaveUpScanCode = 45;

/** The caption of the key at that position on a US keyboard, "" outside the four rows. */
juce::String scanCodeName (int scanCode);
} // namespace mv::pckeys
