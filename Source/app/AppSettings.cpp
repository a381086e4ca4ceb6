/*
 * Holds one properties file behind a function-local pointer, created on demand and emptied on
 * request. appSettings() hands out a plain reference, so one kept across deleteAppSettings()
 * dangles and must be fetched again.
 */
#include "AppSettings.h"

#include "ProgramFolders.h"
#include "i18n/ProductName.h"

namespace mv
{
namespace
{
std::unique_ptr<juce::PropertiesFile>& store()
{
    static std::unique_ptr<juce::PropertiesFile> instance;
    return instance;
}
} // namespace

juce::PropertiesFile::Options appSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.folderName = productName;
    options.filenameSuffix = ".settings";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Each change restarts this three-second timer, so a burst of changes ends in one write.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile& appSettings()
{
    auto& instance = store();
    // JUCE would put the file in ~/<folder name>: the file is given explicitly.
    if (instance == nullptr)
        instance = std::make_unique<juce::PropertiesFile> (folders::settingsFile(), appSettingsOptions());
    return *instance;
}

// Deleting the file object saves what the timer has not yet written.
void deleteAppSettings() { store().reset(); }
} // namespace mv
