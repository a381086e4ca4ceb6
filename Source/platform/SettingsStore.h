#pragma once

/** The process's settings in memory, read from and written to one settings file.

    Keys and values are texts, read and written through the framework's property-set getters
    and setters (a boolean is "1" or "0", an integer its decimal text). The file is read once,
    at construction, by settingsfile::read(), which follows nothing the file names. A file it
    refuses is never lost and never read again: it is moved aside with the date in its name
    and a line in the log says so and why, and the store starts from the defaults. When it
    cannot be moved aside, the store still starts from the defaults but never writes, so the
    file stays as it was.

    Every writer calls saveIfNeeded() right after its change; a save that fails keeps the
    change pending for the next one, at the latest at destruction. A folder standing where the
    file belongs is left alone, and saves fail until it is gone.

    Message thread (the property set's own lock makes a read from another thread safe, but the
    program does not do that). */

#include <juce_core/juce_core.h>

namespace mv
{
class SettingsStore : public juce::PropertySet
{
public:
    explicit SettingsStore (const juce::File& file);

    /** Writes what is still pending. */
    ~SettingsStore() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes the file when a value changed since the last successful save; true when the
        file now holds every value. */
    bool saveIfNeeded();

    /** Writes the file; false, with the change still pending, when it could not be written. */
    bool save();

    bool needsToBeSaved() const;

protected:
    void propertyChanged() override;

private:
    juce::File file;
    bool needsWriting = false;
    bool mayWrite = true; // false once a refused file could not be moved out of the way

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};
} // namespace mv
