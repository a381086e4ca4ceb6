#pragma once

/** Where sample banks are looked for, and the two file-system questions the sound engine asks
    about them on the message thread: is a row's bank there, and is the loaded bank a reduced one.
*/

#include <juce_core/juce_core.h>

namespace mv
{
/** The search folders in priority order: MORIVANE_SOUNDS when set and not empty; the program
    data folder's "Sons/piano" (under $XDG_DATA_HOME, else ~/.local/share, on Linux); then
    "Sons/piano-pro" and "Sons/piano" beside the executable. */
juce::Array<juce::File> bankFolders();

/** The availability test of a catalogue row: rows outside 0..32 are not available, rows without
    a bank always are, and a bank row is as soon as one search folder holds its "instrument.txt"
    as a file. Reads nothing but the file system's entries. */
bool isBankAvailable (int row, const juce::Array<juce::File>& searchFolders);

/** Whether the "instrument.txt" of a loaded bank folder marks a reduced bank (a line starting
    with "reduced "). False when the file cannot be read. */
bool isReducedBankFolder (const juce::String& loadedFolder);
} // namespace mv
