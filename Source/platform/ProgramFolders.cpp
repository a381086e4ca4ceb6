/*
 * Builds each path in two steps, a home folder from the environment or JUCE, then the product's
 * names below it; no result is cached.
 */
#include "ProgramFolders.h"

#include "i18n/ProductName.h"

#include <cstdlib>

namespace mv::folders
{
namespace
{
juce::File xdgHome (const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv (variable);
    // Unset, empty and relative values all take the fallback: "conf" is ignored, "/tmp/conf" is
    // used.
    if (value != nullptr && *value == '/')
        return juce::File (juce::String::fromUTF8 (value));
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}

juce::File productFolder (const juce::File& home) { return home.getChildFile (productName); }
} // namespace

juce::File configHome() { return xdgHome ("XDG_CONFIG_HOME", ".config"); }

juce::File dataHome() { return xdgHome ("XDG_DATA_HOME", ".local/share"); }

juce::File documentsHome() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

juce::File settingsFile (const juce::File& home)
{
    // The extension keeps this file apart from the program data folder when both homes are the
    // same folder.
    return productFolder (home).getChildFile (juce::String (productName) + ".settings");
}

juce::File programDataFolder (const juce::File& home)
{
    return productFolder (home).getChildFile (productName);
}

juce::File documentsFolder (const juce::File& home) { return productFolder (home); }
} // namespace mv::folders
