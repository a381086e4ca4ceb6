/*
 * Gives typed access to the one settings store: a read passes the key's own fallback, a write sets
 * the value and then asks for a save at once. Choices are numbers in the program but texts in the
 * store, and choiceValue and choiceText convert between the two. Chord options are read and
 * written as a group.
 */
#include "SettingsKeys.h"

#include "AppSettings.h"

namespace mv::settings
{
namespace
{
void setAndSave (const char* name, const juce::var& value)
{
    auto& store = appSettings();
    store.setValue (name, value);
    // A failed save keeps the change pending; the next successful one writes it.
    store.saveIfNeeded();
}

int textCount (const ChoiceKey& key)
{
    // Unused places at the end of texts are null, and the first null ends the count; a full array
    // is stopped by its size.
    int count = 0;
    while (count < (int) key.texts.size() && key.texts[(size_t) count] != nullptr)
        ++count;
    return count;
}
} // namespace

bool read (const BoolKey& key) { return appSettings().getBoolValue (key.name, key.fallback); }

int read (const IntKey& key) { return appSettings().getIntValue (key.name, key.fallback); }

juce::String read (const TextKey& key) { return appSettings().getValue (key.name, key.fallback); }

int read (const ChoiceKey& key) { return choiceValue (key, appSettings().getValue (key.name)); }

// With first 1 and texts "a" and "b", "b" gives 1 + 1 = 2. The match is case-sensitive, and an
// unknown text gives the fallback.
int choiceValue (const ChoiceKey& key, const juce::String& text)
{
    for (int i = 0; i < textCount (key); ++i)
        if (text == key.texts[(size_t) i])
            return key.first + i;
    return key.fallback;
}

juce::String choiceText (const ChoiceKey& key, int value)
{
    const int count = textCount (key);
    int index = value - key.first;
    // A value out of range is stored as the fallback's text: with first 1, three texts and
    // fallback 2, value 7 gives index 6, then index 1. The fallback itself must lie in range, as
    // its index is not checked again.
    if (index < 0 || index >= count)
        index = key.fallback - key.first;
    return key.texts[(size_t) index];
}

ChordOptions chordOptions()
{
    ChordOptions options;
    options.writing = chordWritingFromName (read (chordWriting));
    options.source = chordSourceFromName (read (chordSource));
    options.step = chordStepFromName (read (chordStep));
    options.vocabulary = read (chordSimple) ? 1 : 0;
    options.bass = read (chordBass);
    // Limited on reading only, so a stored 20 comes back as 8 and a stored 0 as 2.
    options.gridPerLine = juce::jlimit (2, 8, read (chordGridPerLine));
    options.gridPercent = read (chordGridPercent);
    return options;
}

void write (const BoolKey& key, bool value) { setAndSave (key.name, value); }

void write (const IntKey& key, int value) { setAndSave (key.name, value); }

void write (const TextKey& key, const juce::String& value) { setAndSave (key.name, value); }

void write (const ChoiceKey& key, int value) { setAndSave (key.name, choiceText (key, value)); }

void write (const ChordOptions& options)
{
    // All the values are set before the single save, instead of one save per key through
    // setAndSave.
    auto& store = appSettings();
    store.setValue (chordWriting.name, chordWritingName (options.writing));
    store.setValue (chordSource.name, chordSourceName (options.source));
    store.setValue (chordStep.name, chordStepName (options.step));
    store.setValue (chordSimple.name, options.vocabulary == 1);
    store.setValue (chordBass.name, options.bass);
    store.setValue (chordGridPerLine.name, (int) options.gridPerLine);
    store.setValue (chordGridPercent.name, options.gridPercent);
    store.saveIfNeeded();
}

void remove (const TextKey& key)
{
    auto& store = appSettings();
    // With the key gone, read returns its fallback again.
    store.removeValue (key.name);
    store.saveIfNeeded();
}
} // namespace mv::settings
