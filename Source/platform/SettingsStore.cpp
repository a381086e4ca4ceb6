/*
 * Fills the property set once at construction, then lets one flag tie changes to saves.
 * propertyChanged() raises it and only a successful save() lowers it. A second flag, settled in
 * the constructor, can bar writing for the store's whole life.
 */
#include "SettingsStore.h"

#include "SettingsFile.h"
#include "i18n/Utf8.h"

namespace mv
{
SettingsStore::SettingsStore (const juce::File& settingsFile)
    : juce::PropertySet (false)
    , file (settingsFile)
{
    if (file.isDirectory())
        return;

    auto contents = settingsfile::read (file);
    if (contents.ok())
    {
        // Filled behind the setters, so propertyChanged() is not called and a freshly loaded store
        // has nothing to save.
        getAllProperties() = contents.values;
        return;
    }

    const auto aside = settingsfile::keepAside (file, juce::Time::getCurrentTime());
    mayWrite = aside != juce::File();
    const auto where = mayWrite
                           ? utf8 ("mis de côté sous « ") + aside.getFileName() + utf8 (" »")
                           : utf8 ("laissé en place, qui ne peut être mis de côté : rien ne sera enregistré");
    juce::Logger::writeToLog (utf8 ("Réglages illisibles dans ") + file.getFullPathName() + " ("
                              + contents.problem + utf8 (") : réglages par défaut, fichier ") + where + ".");
}

SettingsStore::~SettingsStore() { saveIfNeeded(); }

bool SettingsStore::saveIfNeeded()
{
    // save() takes this lock again on the same thread, which JUCE's re-entrant CriticalSection
    // allows.
    const juce::ScopedLock lock (getLock());
    return !needsWriting || save();
}

bool SettingsStore::save()
{
    const juce::ScopedLock lock (getLock());
    if (!mayWrite || file == juce::File() || file.isDirectory()
        || !file.getParentDirectory().createDirectory())
        return false;
    if (!settingsfile::write (file, getAllProperties()))
        return false;
    // Each earlier return leaves the flag as it was, so saveIfNeeded() tries again.
    needsWriting = false;
    return true;
}

bool SettingsStore::needsToBeSaved() const
{
    const juce::ScopedLock lock (getLock());
    return needsWriting;
}

void SettingsStore::propertyChanged() { needsWriting = true; }
} // namespace mv
