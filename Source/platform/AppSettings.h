#pragma once

/** The one settings store of the process, on the file folders::settingsFile().

    Made on the first call of appSettings() from the file then in place; a missing file leaves
    every key at its default, and a broken one is moved aside and logged (SettingsStore.h).
    Keys are read and written through SettingsKeys.h. deleteAppSettings() writes any pending
    change and drops the store; the next appSettings() makes a fresh one (the program's
    shutdown calls it; tests call it to start again with HOME and XDG_CONFIG_HOME in a scratch
    folder). Message thread only.
*/

#include "SettingsStore.h"

namespace mv
{
SettingsStore& appSettings();

void deleteAppSettings();
} // namespace mv
