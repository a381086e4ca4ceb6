#pragma once

/** The two words the shipped songs, the library's index and the built-in songs write in place
    of a composer's name: "Anonyme" for an unknown author and "Traditionnel" for a folk tune.
    They are French words of the program rather than names, so they are shown in the UI
    language; every other name is shown as written.

    Any thread (translation is). */

#include <juce_core/juce_core.h>

namespace mv::i18n
{
/** The composer as shown: "Anonyme" and "Traditionnel" translated, any other text as written. */
juce::String shownComposer (const juce::String& written);

/** The composer to store for what a form shows: `written` itself while the form still shows
    shownComposer (written), so that opening and confirming a form keeps the stored word; else
    the form's text. */
juce::String writtenComposer (const juce::String& shown, const juce::String& written);
} // namespace mv::i18n
