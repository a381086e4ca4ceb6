#pragma once

/** The one settings store of the process: an XML properties file at folders::settingsFile().

    Made on the first call of appSettings() from the file then in place; a missing or unreadable
    file leaves every key at its default. Keys are read and written through SettingsKeys.h.
    deleteAppSettings() writes any pending change and drops the store; the next appSettings()
    makes a fresh one (the program's shutdown calls it; tests call it to start again with HOME
    and XDG_CONFIG_HOME in a scratch folder). Message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace mv
{
juce::PropertiesFile& appSettings();

void deleteAppSettings();

/** The store's options: per user, case-sensitive keys, XML, no inter-process lock. */
juce::PropertiesFile::Options appSettingsOptions();
} // namespace mv
