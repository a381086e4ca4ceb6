#pragma once

/** Where the program keeps its files on Linux, in one place for every subsystem.

    - Settings: configHome() / "Quenbrel Piano" / "Quenbrel Piano.settings".
    - Program data (sample banks, offline help): dataHome() / "Quenbrel Piano" / "Quenbrel Piano".
    - The learner's scores and takes: documentsHome() / "Quenbrel Piano".

    The homes follow the XDG base directory rules: $XDG_CONFIG_HOME and $XDG_DATA_HOME count
    only when they hold an absolute path, else ~/.config and ~/.local/share. The documents home
    is JUCE's user documents location. Each call reads the environment afresh (tests move HOME
    and the XDG variables to scratch folders). Any thread; nothing is created.
*/

#include <juce_core/juce_core.h>

namespace mv::folders
{
juce::File configHome();
juce::File dataHome();
juce::File documentsHome();

/** home / "Quenbrel Piano" / "Quenbrel Piano.settings" */
juce::File settingsFile (const juce::File& home = configHome());

/** home / "Quenbrel Piano" / "Quenbrel Piano" */
juce::File programDataFolder (const juce::File& home = dataHome());

/** home / "Quenbrel Piano" */
juce::File documentsFolder (const juce::File& home = documentsHome());
} // namespace mv::folders
