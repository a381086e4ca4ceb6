#pragma once

/** The Credits panel: the logo on its banner above one scrolling, read-only text holding the
    credits of the scores, of the score-reading models, of the recorded sounds and of the
    libraries this build is made of, and a button to close.

    The main screen shows it in its own dialog window ("Crédits") with the standard sections:
    the sound credits of the instrument catalogue and the bullet lines of the library's
    "CREDITS.txt" as the score credits. The owner sets onClose. Message thread only. */

#include "text/ScriptTextView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string_view>
#include <vector>

namespace mv
{
class CreditsPanel : public juce::Component
{
public:
    struct Section
    {
        juce::String title;
        juce::String text; ///< paragraphs separated by empty lines
    };

    /** "Partitions", "Zeus", "Sons" (only when there are sound credits) and "Application", in
        this order. Each credit line is its own paragraph. */
    static std::vector<Section> standardSections (const juce::String& soundCredits,
                                                  const juce::String& scoreCredits);

    /** The lines of the file that begin with "- ", each as "• " and the rest of the line trimmed,
        joined by line breaks; nothing for a missing or unreadable file, or one larger than
        maxCreditsBytes. Ill-formed UTF-8 is read with replacement characters. */
    static juce::String bulletText (const juce::File& file);
    /** The same for the bytes of such a file. */
    static juce::String bulletsOf (std::string_view bytes);
    static constexpr juce::int64 maxCreditsBytes = 1 << 20;

    /** The sections in one text, sized to the given width and height, shown from the start. */
    CreditsPanel (const std::vector<Section>& sections, int width, int height);

    std::function<void()> onClose;

    text::ScriptTextView text;
    juce::TextButton closeButton;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsPanel)
};
} // namespace mv
