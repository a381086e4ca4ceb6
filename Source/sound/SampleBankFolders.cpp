/*
 * Works out where sample banks may lie on disk and answers questions about them from the files
 * themselves. One function builds the ordered search list, another checks a catalogue row against
 * such a list, and the last reads a loaded bank's instrument.txt. Nothing is cached, so each call
 * sees the disk as it is then.
 */
#include "SampleBankFolders.h"

#include "core/CheckedUtf8.h"

#include "InstrumentCatalogue.h"

#include <cstdlib>
#include <string_view>

namespace mv
{
namespace
{
juce::File userDataHome()
{
    const char* xdg = std::getenv ("XDG_DATA_HOME");
    // The XDG rules make a relative path invalid, so an unset, empty or relative value falls
    // through to ~/.local/share.
    if (xdg != nullptr && *xdg == '/')
        return juce::File (stringFromUtf8 (xdg));
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local")
        .getChildFile ("share");
}
} // namespace

juce::Array<juce::File> bankFolders()
{
    juce::Array<juce::File> folders;
    const char* sounds = std::getenv ("MORIVANE_SOUNDS");
    // getChildFile returns an absolute path as it is, so the variable may name a folder absolutely
    // or relative to the working directory.
    if (sounds != nullptr && *sounds != 0)
        folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (stringFromUtf8 (sounds)));

    folders.add (userDataHome()
                     .getChildFile ("Quenbrel Piano")
                     .getChildFile ("Quenbrel Piano")
                     .getChildFile ("Sons")
                     .getChildFile ("piano"));

    const auto executableFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    folders.add (executableFolder.getChildFile ("Sons").getChildFile ("piano-pro"));
    folders.add (executableFolder.getChildFile ("Sons").getChildFile ("piano"));
    return folders;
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
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return false;
    // The newline and the space pin the match to a line that begins with this key, not to the word
    // inside other text.
    return std::string_view ((const char*) bytes.getData(), bytes.getSize()).find ("\nreduced ")
           != std::string_view::npos;
}
} // namespace mv
