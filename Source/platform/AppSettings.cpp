/*
 * Keeps the store in a function-local static pointer, so that it can be dropped and then built
 * again on the next request.
 */
#include "AppSettings.h"

#include "ProgramFolders.h"

#include <memory>

namespace mv
{
namespace
{
std::unique_ptr<SettingsStore>& store()
{
    static std::unique_ptr<SettingsStore> instance;
    return instance;
}
} // namespace

SettingsStore& appSettings()
{
    auto& instance = store();
    if (instance == nullptr)
        instance = std::make_unique<SettingsStore> (folders::settingsFile());
    return *instance;
}

void deleteAppSettings() { store().reset(); }
} // namespace mv
