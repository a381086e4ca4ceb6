#pragma once

/** The program's command line and what start-up decides from it.

    The parameter text is split into words at blanks, tabs, carriage returns and line feeds; a
    stretch in double quotes stays inside one word with its quotes. Options are whole,
    case-sensitive words. Only the values that need it lose their quotes ("--lang", and
    "--snapshot" whose value is a file name), so a quoted word elsewhere reaches its reader as
    it was typed.

    The UI language: the code after "--lang", then the stored setting, each used only when the
    translation service accepts it; then the system language, applied as it comes (the
    service keeps English when it cannot load it). Letter note names: "--letters", else the
    stored setting, except in the snapshot mode, which ignores the settings.

    Pure functions apart from the language attempts, which go through the function given (the
    translation service's setLanguage at start). Message thread at start; any thread in tests.
*/

#include "platform/FolderMigration.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace mv::commandline
{
/** The words of the parameter text (without the program path). */
juce::StringArray splitWords (const juce::String& text);

/** The word with one leading double or single quote and one trailing quote removed. */
juce::String unquote (const juce::String& word);

/** The unquoted word after option; empty when the option is absent or the last word. */
juce::String valueAfter (const juce::StringArray& words, const char* option);

/** Tries the "--lang" code, then storedCode, through tryLanguage, and stops at the first it
    accepts; else applies systemCode through it regardless of the outcome. Returns the code
    that was taken (systemCode in the last case). */
juce::String chooseLanguage (const juce::StringArray& words, const juce::String& storedCode,
                             const juce::String& systemCode,
                             const std::function<bool (const juce::String&)>& tryLanguage);

/** Letter note names: on with "--letters"; otherwise the stored setting, asked only outside the
    snapshot mode (readStored is not called with "--snapshot"). */
bool chooseNoteLetters (const juce::StringArray& words, const std::function<bool()>& readStored);

/** The log lines of a migration: "Données reprises : " and each moved item, in order. Failed
    items are not logged. */
juce::StringArray migrationLogLines (const MigrationReport& report);
} // namespace mv::commandline
