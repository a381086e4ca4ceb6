/*
 * Lists the directories searched for sample banks, in order of priority, and answers two questions
 * from the disk. The availability test takes such a list from its caller, so one list can serve
 * many rows; the reduced-bank test takes the folder of a single bank and reads its text.
 */
#include "SampleBankFolders.h"

#include "SampleBankReader.h"
#include "core/BoundedFileRead.h"
#include "core/CheckedUtf8.h"

#include "platform/ProgramFolders.h"
#include "sound/InstrumentCatalogue.h"

#include <cstdlib>
#include <string_view>

namespace mv
{
juce::Array<juce::File> bankFolders()
{
    juce::Array<juce::File> found;
    const char* sounds = std::getenv ("MORIVANE_SOUNDS");
    // getChildFile returns an absolute path unchanged, so the variable may be absolute or relative
    // to the working directory.
    if (sounds != nullptr && *sounds != 0)
        found.add (juce::File::getCurrentWorkingDirectory().getChildFile (stringFromUtf8 (sounds)));

    found.add (folders::programDataFolder().getChildFile ("Sons").getChildFile ("piano"));

    const auto executableFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    found.add (executableFolder.getChildFile ("Sons").getChildFile ("piano-pro"));
    found.add (executableFolder.getChildFile ("Sons").getChildFile ("piano"));
    return found;
}

bool isBankAvailable (int row, const juce::Array<juce::File>& searchFolders)
{
    const auto* entry = instruments::rowAt (row);
    if (entry == nullptr)
        return false;
    if (entry->bankFolder == nullptr)
        return true;
    for (const auto& folder : searchFolders)
        if (folder.getChildFile (entry->bankFolder).getChildFile ("instrument.txt").existsAsFile())
            return true;
    return false;
}

bool isReducedBankFolder (const juce::String& loadedFolder)
{
    if (loadedFolder.isEmpty())
        return false;
    // Searched as bytes: the file comes from outside and need not be well-formed UTF-8, which
    // a juce::String must be.
    const auto file = juce::File (loadedFolder).getChildFile ("instrument.txt");
    const auto read = readBoundedFile (file, maxInstrumentTextBytes);
    if (!read.ok())
        return false;
    // The newline in the pattern ties the word to the start of a line, so "reduced " in the middle
    // of a credit does not count.
    return std::string_view (read.bytes).find ("\nreduced ") != std::string_view::npos;
}
} // namespace mv
