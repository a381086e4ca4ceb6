/*
 * Translates two stored words for display and, when a form is confirmed, compares its text with
 * that same translation to recover the stored spelling.
 */
#include "ComposerNames.h"

#include "Translation.h"

namespace mv::i18n
{
juce::String shownComposer (const juce::String& written)
{
    if (written == "Anonyme")
        return translate (MV_TRANSLATABLE ("Anonyme"));
    if (written == "Traditionnel")
        return translate (MV_TRANSLATABLE ("Traditionnel"));
    return written;
}

juce::String writtenComposer (const juce::String& shown, const juce::String& written)
{
    return shown == shownComposer (written) ? written : shown;
}
} // namespace mv::i18n
